/*
 * Draws a list item in two passes: the style paints everything except the text, then the title and
 * an optional second line are drawn on top. Both methods work out the text height in the same way,
 * so the row that sizeHint reserves fits what paint centres in it. A change to one must be made in
 * the other.
 */
#include "widgets/two_line_tile.h"

#include "widgets/bv_look.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

void TwoLineTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The item's own text: the display text has its line breaks turned
    // into line separators.
    const QStringList lines = index.data(Qt::DisplayRole).toString().split(u'\n');
    // Left in place, the text would be drawn by the style beneath the two lines.
    item.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The background, the selection and the mark.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    QRect area = option.rect.adjusted(_padX, _padY, -_padX, -_padY);
    // With a 24 wide icon in a row starting at 0, the text begins at 12 + 24 + 12 = 48.
    if (!item.icon.isNull())
        area.setLeft(area.left() + item.decorationSize.width() + _padX);
    const bool selected = option.state & QStyle::State_Selected;
    const QFontMetrics titleMetrics(option.font);
    const QFont small = BvLook::scaled(option.font, BvLook::FontSize::small);
    const QFontMetrics smallMetrics(small);
    // Lines after the second are not drawn.
    const bool twoLines = lines.size() > 1;
    const int height = titleMetrics.height() + (twoLines ? _between + smallMetrics.height() : 0);
    const int top = area.top() + (area.height() - height) / 2;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(area.left(), top, area.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      titleMetrics.elidedText(lines.value(0), Qt::ElideRight, area.width()));
    if (twoLines) {
        painter->setFont(small);
        // On a selected row the muted colour gives way to the highlight's text colour.
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : BvLook::Colour::mutedText);
        painter->drawText(QRect(area.left(), top + titleMetrics.height() + _between, area.width(),
                                smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          smallMetrics.elidedText(lines.value(1), Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize TwoLineTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics titleMetrics(option.font);
    const QFontMetrics smallMetrics(BvLook::scaled(option.font, BvLook::FontSize::small));
    const bool twoLines = index.data(Qt::DisplayRole).toString().contains(u'\n');
    const int height = titleMetrics.height() + (twoLines ? _between + smallMetrics.height() : 0);
    // The taller of text and icon decides: with a padding of 6, text of 31 and an icon of 24 give
    // max(43, 36) = 43.
    return {QStyledItemDelegate::sizeHint(option, index).width(),
            std::max(2 * _padY + height, option.decorationSize.height() + 2 * _padY)};
}
