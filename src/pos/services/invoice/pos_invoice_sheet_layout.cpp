/*
 * Lays blocks out from top to bottom in a fixed width and draws the result on request. The
 * constructor does all the measuring: each block is placed at the current height and then adds its
 * own, so its position depends on those before it. Placing fills two lists, one that describes the
 * items to callers and one that holds what paint() draws, and the two have to be kept in step.
 * paint() only shifts the stored positions by the origin, so it can be repeated without a new
 * layout.
 */
#include "pos/services/invoice/pos_invoice_sheet_layout.h"

#include "pos/services/invoice/invoice_qr_code.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

using namespace PosInvoiceSheet;

namespace {

// Space between a row's label and its value.
constexpr double _rowSpacing = 8;

} // namespace

// kind tells which other members are in use: text for a text, rect for a rule, rect and qr for a
// code.
struct PosInvoiceSheetLayout::Placed {
    Item::Kind kind = Item::Kind::text;
    std::unique_ptr<QTextLayout> text;
    QRectF rect;
    std::optional<InvoiceQrCode> qr;
};

PosInvoiceSheetLayout::PosInvoiceSheetLayout(const QList<Block> &blocks, double width, const FontFor &fonts,
                                             QPaintDevice *device)
    : _width(width), _fonts(fonts), _device(device)
{
    for (const Block &block : blocks)
        _placeBlock(block);
}

// Defined here because destroying the unique_ptr members needs the complete Placed, which the
// header only declares.
PosInvoiceSheetLayout::~PosInvoiceSheetLayout() = default;

double PosInvoiceSheetLayout::_natural(const QString &text, const QFont &font) const
{
    return QFontMetricsF(font, _device).horizontalAdvance(text);
}

double PosInvoiceSheetLayout::_placeText(const Text &text, double x, double y, double width, const Font &font)
{
    auto layout = std::make_unique<QTextLayout>(text.text, font.font, _device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    const QFontMetricsF metrics(font.font, _device);
    // The font's own height is the lower limit, so a small factor cannot make lines overlap. Size
    // 10 with factor 1.4 gives 14, unless the font is taller.
    const double spacing = font.lineHeight > 0 ? std::max(font.size * font.lineHeight, metrics.height())
                                               : metrics.height();
    double top = y;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width must be set before the next createLine(), since it decides how much of the
        // text this line takes.
        line.setLineWidth(std::max(1.0, width));
        const double used = std::min(line.naturalTextWidth(), width);
        double left = x;
        if (text.align == Align::center)
            left += (width - used) / 2;
        else if (text.align == Align::right)
            left += width - used;
        const double lineTop = top + (spacing - line.height()) / 2;
        line.setPosition(QPointF(left, lineTop));
        const QString shown = text.text.mid(line.textStart(), line.textLength()).trimmed();
        _items.append({Item::Kind::text, QRectF(left, top, used, spacing), shown});
        top += spacing;
    }
    layout->endLayout();
    auto placed = std::make_unique<Placed>();
    placed->text = std::move(layout);
    _placed.push_back(std::move(placed));
    return top - y;
}

void PosInvoiceSheetLayout::_placeBlock(const Block &block)
{
    const double y = _height;
    switch (block.kind) {
    case Block::Kind::text:
        _height += _placeText(block.cells.value(0), 0, y, _width, _fonts(block.cells.value(0).style));
        return;
    case Block::Kind::columns: {
        // Four cells in a width of 280 start at 0, 70, 140 and 210. The lower limit of 1 avoids a
        // division by zero when there are no cells.
        const double column = _width / std::max<qsizetype>(1, block.cells.size());
        double tallest = 0;
        for (qsizetype i = 0; i < block.cells.size(); ++i)
            tallest = std::max(tallest,
                               _placeText(block.cells[i], i * column, y, column, _fonts(block.cells[i].style)));
        _height += tallest;
        return;
    }
    case Block::Kind::row: {
        const Text label = block.cells.value(0);
        const Text value = block.cells.value(1);
        const Font valueFont = _fonts(value.style);
        // The value keeps its own width, up to most of the row.
        const double valueWidth = std::min(_natural(value.text, valueFont.font), _width * 0.6);
        // In a width of 200, a value 50 wide starts at 150 and leaves the label 200 - 50 - 8 =
        // 142. A value 150 wide is held to 120 and wraps there, and the label gets 72.
        const double labelWidth = std::max(1.0, _width - valueWidth - _rowSpacing);
        const double labelHeight = _placeText(label, 0, y, labelWidth, _fonts(label.style));
        const double valueHeight = _placeText(value, _width - valueWidth, y, valueWidth, valueFont);
        _height += std::max(labelHeight, valueHeight);
        return;
    }
    case Block::Kind::totalRow: {
        const Text label = block.cells.value(0);
        const Text value = block.cells.value(1);
        const Font valueFont = _fonts(value.style);
        Font labelFont = _fonts(label.style);
        const double valueWidth = std::min(_natural(value.text, valueFont.font), _width * 0.7);
        const double free = std::max(1.0, _width - valueWidth - block.spacing);
        const double natural = _natural(label.text, labelFont.font);
        if (natural > free) {
            // Shrunk onto one line rather than wrapped.
            const double factor = free / natural * 0.98;
            // With 94 free and a label 120 wide the factor is about 0.77; the 0.98 in it leaves a
            // margin for widths that do not scale exactly. The size shrinks too because _placeText
            // derives the line spacing from it.
            labelFont.size *= factor;
            labelFont.font.setPointSizeF(labelFont.font.pointSizeF() * factor);
        }
        const QFontMetricsF valueMetrics(valueFont.font, _device);
        // Measured after any shrinking, so the offsets fit the font really used; a label 15 high
        // beside a value 24 high starts 9 lower.
        const QFontMetricsF labelMetrics(labelFont.font, _device);
        const double rowHeight = std::max(valueMetrics.height(), labelMetrics.height());
        // Aligned at the bottom: the smaller text sits on the larger one's line.
        _placeText(label, 0, y + rowHeight - labelMetrics.height(), free, labelFont);
        _placeText(value, _width - valueWidth, y + rowHeight - valueMetrics.height(), valueWidth, valueFont);
        _height += rowHeight;
        return;
    }
    case Block::Kind::rule: {
        auto placed = std::make_unique<Placed>();
        placed->kind = Item::Kind::rule;
        placed->rect = QRectF(0, y, _width, block.size);
        _items.append({Item::Kind::rule, placed->rect, QString()});
        _placed.push_back(std::move(placed));
        _height += block.size;
        return;
    }
    case Block::Kind::separator: {
        // In a width of 300 with length 70 and gap 22, the left rule runs from 0 to 208 and the
        // right one from 230 to 300. Both are 1 unit thick.
        const double length = std::min(block.length, _width / 2);
        const QRectF left(0, y, std::max(0.0, _width - length - block.size), 1);
        const QRectF right(_width - length, y, length, 1);
        for (const QRectF &rect : {left, right}) {
            auto placed = std::make_unique<Placed>();
            placed->kind = Item::Kind::rule;
            placed->rect = rect;
            _items.append({Item::Kind::rule, rect, QString()});
            _placed.push_back(std::move(placed));
        }
        _height += 1;
        return;
    }
    case Block::Kind::gap:
        _height += block.size;
        return;
    case Block::Kind::qr: {
        const QString data = block.cells.value(0).text;
        const double side = std::min(block.size, _width);
        auto placed = std::make_unique<Placed>();
        placed->kind = Item::Kind::qr;
        placed->rect = QRectF((_width - side) / 2, y, side, side);
        // The square keeps its height even when there is no code to draw; paint() then leaves it
        // blank.
        placed->qr = InvoiceQrCode::encode(data);
        _items.append({Item::Kind::qr, placed->rect, data});
        _placed.push_back(std::move(placed));
        _height += side;
        return;
    }
    }
}

void PosInvoiceSheetLayout::paint(QPainter *painter, const QPointF &origin) const
{
    // The pen colours the text, while the rules name their own black. save() and restore() hand
    // the painter back with the caller's settings.
    painter->save();
    painter->setPen(Qt::black);
    for (const std::unique_ptr<Placed> &placed : _placed) {
        switch (placed->kind) {
        case Item::Kind::text:
            placed->text->draw(painter, origin);
            break;
        case Item::Kind::rule:
            painter->fillRect(placed->rect.translated(origin), Qt::black);
            break;
        case Item::Kind::qr:
            if (placed->qr)
                placed->qr->paint(painter, placed->rect.translated(origin));
            break;
        }
    }
    painter->restore();
}
