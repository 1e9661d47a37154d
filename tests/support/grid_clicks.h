#pragma once

// A user's clicks on the grids whose ticks and buttons are drawn, not
// widgets: a tick's box and a button are clicked where they are drawn, so
// the view and its delegates take the click as they take a user's.
#include "widgets/cell_buttons_delegate.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace GridClicks {

// Brings a line on screen first, as a user scrolls to it; the cell where
// the view paints it.
inline QRect shownCell(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    return CellButtonsDelegate::paintedCell(view, index);
}

// Where the tick's box of a checkable cell is drawn, in the viewport.
inline QRect tickRect(QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = shownCell(view, index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = text;
    }
    option.widget = view;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
}

// Clicks the tick's box of a cell.
inline void tick(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, tickRect(view, index).center());
}

// The buttons drawn in a cell.
inline CellButtons buttons(const QModelIndex &index)
{
    return CellButtonsDelegate::buttons(index);
}

// The place of the button of a cell with the given name, or -1.
inline int buttonNamed(const QModelIndex &index, const QString &name)
{
    const CellButtons shown = buttons(index);
    for (int at = 0; at < shown.size(); ++at) {
        if (shown[at].name == name)
            return at;
    }
    return -1;
}

// Where a drawn button stands, in the viewport.
inline QRect buttonRect(QAbstractItemView *view, const QModelIndex &index, int button)
{
    const QRect cell = shownCell(view, index);
    auto *delegate = qobject_cast<CellButtonsDelegate *>(view->itemDelegateForIndex(index));
    return delegate ? delegate->buttonRect(cell, index, button) : QRect();
}

// Clicks a drawn button of a cell; false when the cell has no such button.
inline bool press(QAbstractItemView *view, const QModelIndex &index, int button)
{
    const QRect rect = buttonRect(view, index, button);
    if (!rect.isValid())
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}

inline bool press(QAbstractItemView *view, const QModelIndex &index, const QString &name)
{
    return press(view, index, buttonNamed(index, name));
}

} // namespace GridClicks
