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

QStringList ElidedLabel::_lines(int width) const
{
    if (_text.isEmpty() || width <= 0)
        return {};
    const QFontMetrics metrics = fontMetrics();
    // Line breaks in the text are laid out as spaces: a cell shows flowing text.
    QString flat = _text;
    flat.replace(u'\n', u' ');
    if (_maxLines == 1)
        return {metrics.elidedText(flat, Qt::ElideRight, width)};

    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == _maxLines - 1) {
            lines.append(metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(_text) + 2;
    return {width, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {qMin(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("…"))), metrics.height()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const int lines = qMax<qsizetype>(1, _lines(width).size());
    const QFontMetrics metrics = fontMetrics();
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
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
