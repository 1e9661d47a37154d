/*
 * Wraps widgets into lines the way words wrap in a paragraph. One routine does both the measuring
 * and the placing: heightForWidth() runs _arrange() without touching the items, and setGeometry()
 * runs it again to move them, so the height asked for and the height used follow from the same
 * wrapping. The layout owns the items in _items until takeAt() hands one out; hidden or empty
 * items stay in the list but take no room.
 */
#include "widgets/flow_layout.h"

#include <QStyle>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing goes before each shown item but the first: widths 30, 40 and 50 with spacing 8
        // make 30 + 48 + 58 = 136.
        width += hint.width() + (shown++ > 0 ? _horizontalSpacing : 0);
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width, height).grownBy(margins);
}

QSize FlowLayout::minimumSize() const
{
    // One item per line.
    QSize size;
    for (QLayoutItem *item : _items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    return size.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int FlowLayout::_arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rightToLeft = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    QList<std::pair<QLayoutItem *, QRect>> line;
    // Places the finished line, moved to the middle when centred.
    const auto place = [&] {
        if (!apply || line.isEmpty())
            return;
        // right() is the last pixel inside the rectangle, hence the + 1. In an area 100 wide
        // starting at 0, a line whose last item ends at 79 uses 80, so centring shifts it by 10.
        const int used = line.last().second.right() + 1 - area.x();
        const int shift = _centred ? qMax(0, area.width() - used) / 2 : 0;
        for (auto &[item, placed] : line) {
            placed.translate(shift, 0);
            // Mirrors the item within the area, after the centring shift: in an area from 0 to 99,
            // an item at 0 to 29 moves to 70 to 99.
            if (rightToLeft)
                placed.moveLeft(area.x() + area.right() - placed.right());
            item->setGeometry(placed);
        }
        line.clear();
    };
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The minimum size is applied last, so it wins over the area's width and a wide item may
        // stick out.
        size = size.expandedTo(item->minimumSize());
        // The first test keeps an item too wide for the area from leaving an empty line before it.
        // An item that ends exactly at the edge still fits.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            place();
            x = area.x();
            y += lineHeight + _verticalSpacing;
            lineHeight = 0;
        }
        if (apply)
            line.append({item, QRect(QPoint(x, y), size)});
        x += size.width() + _horizontalSpacing;
        lineHeight = qMax(lineHeight, size.height());
    }
    place();
    // y already counts the top margin, since the area starts below it; only the bottom one is
    // added.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
