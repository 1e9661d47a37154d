/*
 * Lays out tabs and buttons in one row or in two, depending on the width. Resizing feeds
 * _arrange(), which changes the direction, spacing and stretch of one box layout, so the widgets
 * keep their parents.
 */
#include "screens/documents/document_action_bar.h"

#include "widgets/flow_layout.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

constexpr int _buttonGap = 8;
constexpr int _rowGap = 12;
constexpr int _columnGap = 8;

} // namespace

DocumentActionBar::DocumentActionBar(QWidget *parent)
    : QWidget(parent), _layout(new QBoxLayout(QBoxLayout::LeftToRight, this)), _tabs(new QWidget(this)),
      _tabRow(new QHBoxLayout(_tabs)), _buttons(new QWidget(this)),
      _buttonFlow(new FlowLayout(_buttons, _buttonGap, _buttonGap))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _tabRow->setContentsMargins(0, 0, 0, 0);
    _tabRow->setSpacing(_buttonGap);
    _tabRow->addStretch();
    _layout->addWidget(_tabs);
    _layout->addWidget(_buttons);
    // _oneRow starts false, so this width passes the early return and applies the row settings; a
    // narrower one would leave them unset.
    _arrange(oneRowWidth);
}

void DocumentActionBar::addTab(QWidget *tab)
{
    // Before the stretch that fills the rest of the row.
    _tabRow->insertWidget(_tabRow->count() - 1, tab);
}

void DocumentActionBar::addButton(QWidget *button)
{
    _buttonFlow->addWidget(button);
}

void DocumentActionBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange(event->size().width());
}

void DocumentActionBar::_arrange(int width)
{
    // At 1100 the bar is one row, at 1099 it is two. Resizes that stay on one side return below
    // without a new layout request.
    const bool oneRow = width >= oneRowWidth;
    if (oneRow == _oneRow)
        return;
    _oneRow = oneRow;
    _layout->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _layout->setSpacing(oneRow ? _rowGap : _columnGap);
    _layout->setStretchFactor(_tabs, oneRow ? 1 : 0);
    _layout->setAlignment(_buttons, oneRow ? Qt::Alignment() : Qt::AlignTrailing);
    // Its height for the width changed: the editor lays it out again.
    updateGeometry();
}
