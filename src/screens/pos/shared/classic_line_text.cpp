/*
 * Lays text out line by line in boxes of a chosen height and either measures or paints the result.
 * Both size and draw go through _layout, so a measured text takes the same room when drawn with
 * the same font, width and options.
 */
#include "screens/pos/shared/classic_line_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The lines of one text laid out at `width`, each with the top of its line
// box; the whole block's size.
struct Laid {
    // QTextLayout can't be copied or moved, hence the pointers.
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    QSizeF size;
};

qreal _lineBox(const QFont &font, const QFontMetricsF &metrics, double lineHeight)
{
    if (lineHeight <= 0)
        return metrics.height();
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    return size * lineHeight;
}

Laid _layout(const QString &text, const QFont &font, qreal width, const ClassicLineText::Options &options)
{
    Laid laid;
    const QFontMetricsF metrics(font);
    const qreal box = _lineBox(font, metrics, options.lineHeight);
    // Horizontal alignment is left to the layout; draw handles the vertical part, which needs the
    // height of the whole block.
    QTextOption textOption(options.alignment & Qt::AlignHorizontal_Mask);
    textOption.setWrapMode(options.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    qreal top = 0;
    qreal widest = 0;
    // An empty paragraph still yields one line, so a blank line in the text keeps its height.
    for (const QString &paragraph : text.split(u'\n')) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(textOption);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max<qreal>(1, width));
            // The glyphs in the middle of the line box.
            line.setPosition(QPointF(0, top + (box - (line.ascent() + line.descent())) / 2));
            widest = std::max(widest, line.naturalTextWidth());
            top += box;
        }
        layout->endLayout();
        laid.paragraphs.push_back(std::move(layout));
    }
    laid.size = QSizeF(widest, top);
    return laid;
}

} // namespace

QSizeF ClassicLineText::size(const QString &text, const QFont &font, qreal width, const Options &options)
{
    return _layout(text, font, width, options).size;
}

void ClassicLineText::draw(QPainter &painter, const QRectF &area, const QString &text, const Options &options)
{
    const Laid laid = _layout(text, painter.font(), area.width(), options);
    qreal top = area.top();
    // A block taller than the area gets a negative offset here and sticks out equally above and
    // below.
    if (options.alignment & Qt::AlignVCenter)
        top += (area.height() - laid.size.height()) / 2;
    else if (options.alignment & Qt::AlignBottom)
        top += area.height() - laid.size.height();
    for (const std::unique_ptr<QTextLayout> &layout : laid.paragraphs)
        layout->draw(&painter, QPointF(area.left(), top));
}
