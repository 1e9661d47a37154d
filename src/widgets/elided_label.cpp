/*
 * Lays text out into at most a set number of lines and paints them from the top down. The static
 * lines() does the wrapping and eliding; painting, shownLines() and heightForWidth() go through
 * it, so the height asked for matches what is drawn. Setters that change the text or its wrapping
 * call updateGeometry() as well as update(), because the layout's size hints depend on them.
 */
#include "widgets/elided_label.h"

#include "widgets/bv_look.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), _maxLines(qMax(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void ElidedLabel::setText(const QString &text)
{
    // A null text passes even when equal, so the constructor's call with the default text still
    // sets the tooltip and accessible name.
    if (text == _text && !text.isNull())
        return;
    _text = text;
    setToolTip(BvLook::plainToolTip(text));
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void ElidedLabel::setKeepsLineBreaks(bool keeps)
{
    if (keeps == _keepsLineBreaks)
        return;
    _keepsLineBreaks = keeps;
    updateGeometry();
    update();
}

QStringList ElidedLabel::_lines(int width) const
{
    return lines(_text, font(), width, _maxLines, _keepsLineBreaks);
}

QStringList ElidedLabel::lines(const QString &text, const QFont &font, int width, int maxLines, bool keepsLineBreaks)
{
    if (text.isEmpty() || width <= 0)
        return {};
    maxLines = qMax(1, maxLines);
    const QFontMetrics metrics(font);
    // Unless asked to keep them, line breaks are laid out as spaces: a cell
    // shows flowing text.
    QStringList paragraphs = keepsLineBreaks ? text.split(u'\n') : QStringList{text};
    if (!keepsLineBreaks)
        paragraphs.first().replace(u'\n', u' ');
    if (maxLines == 1)
        return {metrics.elidedText(paragraphs.join(u' '), Qt::ElideRight, width)};

    QStringList lines;
    for (qsizetype p = 0; p < paragraphs.size() && lines.size() < maxLines; ++p) {
        const QString &paragraph = paragraphs.at(p);
        // Blank paragraphs take up no line of the cap.
        if (paragraph.trimmed().isEmpty())
            continue;
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line's length is known only once its width is set, so this precedes any use of
            // textLength().
            line.setLineWidth(width);
            // With breaks kept and a cap of 2, "a\nb\nc" gives "a" and then "b c": the second line
            // joins what is left and elides it if too wide.
            if (lines.size() == maxLines - 1) {
                // The last line takes the rest, the later paragraphs too.
                const QString rest = (QStringList{paragraph.mid(line.textStart())} + paragraphs.mid(p + 1)).join(u' ');
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                break;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return lines;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Asks for the whole text on one line; heightForWidth() covers the wrapped case when more
    // lines are allowed.
    const int width = metrics.horizontalAdvance(_text) + 2;
    return {width, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A text narrower than the ellipsis keeps its own smaller width.
    return {qMin(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("…"))), metrics.height()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const int lines = qMax<qsizetype>(1, _lines(width).size());
    const QFontMetrics metrics = fontMetrics();
    // Line spacing counts between lines only: with height 16 and spacing 18, three lines need 16 +
    // 2 * 18 = 52. paintEvent() steps by the same spacing.
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    // In a right-to-left layout this turns left into right, so the stored alignment means start
    // rather than a fixed side.
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), _alignment) | Qt::AlignTop;
    int y = 0;
    for (const QString &line : _lines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.height()), int(alignment) | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
