/*
 * Lets the keyboard and mouse reach single buttons inside the cells of a table. A stop is a row, a
 * visual column and a button number; _stopsOf lists those of one cell and _nextStop finds the
 * following one in reading order. The focused cell is the view's current index and the focused
 * button is _button, which is also published as a property. On the way to another cell, moveCursor
 * leaves the button in _arrivingButton and currentChanged takes it up; within one cell the index
 * does not change, so keyPressEvent sets the button itself.
 */
#include "widgets/action_grid_view.h"

#include "widgets/cell_buttons_delegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <limits>

ActionGridView::ActionGridView(QWidget *parent) : QTableView(parent)
{
    setProperty(CellButtonsDelegate::focusedButtonProperty, 0);
    setMouseTracking(true); // the buttons light up under the mouse
    // The base class emits clicked from inside its mouse release handling, while _releasedOnButton
    // still holds the answer for that release. A press on a button is thus not reported as a tap
    // on the cell as well.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!_releasedOnButton)
            Q_EMIT cellTapped(index);
    });
}

// Non-null only if the cell has both the right delegate and at least one button, so callers use it
// as the test for a button cell.
CellButtonsDelegate *ActionGridView::buttonsDelegate(const QModelIndex &index) const
{
    auto *delegate = qobject_cast<CellButtonsDelegate *>(itemDelegateForIndex(index));
    return delegate && !CellButtonsDelegate::buttons(index).isEmpty() ? delegate : nullptr;
}

// Returns button numbers in ascending order, which the walks over them rely on. Of three buttons
// with the middle one not pressable, the result is 0 and 2. A cell whose buttons are all
// unpressable gives no stop.
QList<int> ActionGridView::_stopsOf(int row, int visualColumn) const
{
    const int column = horizontalHeader()->logicalIndex(visualColumn);
    if (column < 0 || isColumnHidden(column) || !model())
        return {};
    const QModelIndex cell = model()->index(row, column, rootIndex());
    if (buttonsDelegate(cell)) {
        QList<int> stops;
        const qsizetype count = CellButtonsDelegate::buttons(cell).size();
        for (int button = 0; button < count; ++button) {
            if (CellButtonsDelegate::pressable(cell, button))
                stops.append(button);
        }
        return stops;
    }
    // A cell without buttons is one stop, number 0, if it is enabled and can be checked, can be
    // edited in this view or is marked by tabStopRole.
    const Qt::ItemFlags flags = cell.flags();
    const bool editable = (flags & Qt::ItemIsEditable) && editTriggers() != NoEditTriggers;
    if ((flags & Qt::ItemIsEnabled) && ((flags & Qt::ItemIsUserCheckable) || editable || cell.data(tabStopRole).toBool()))
        return {0};
    return {};
}

// Cells are numbered row * columns + visual column: with 4 columns, row 1 and column 2 make cell
// 6, and 6 / 4 and 6 % 4 give them back. Each round moves one cell in the same direction, so the
// search ends at the edge of the grid at the latest.
std::optional<ActionGridView::Stop> ActionGridView::_nextStop(Stop from, bool forward) const
{
    if (!model())
        return std::nullopt;
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    if (rows == 0 || columns == 0)
        return std::nullopt;
    // Cells are taken in reading order; before the first and after the last
    // there is nothing.
    int cell = from.row >= 0 && from.row < rows ? from.row * columns + from.column : (forward ? -1 : rows * columns);
    int button = from.button;
    // Without a valid starting row the cell number lies just outside the grid, so the first round
    // must step before it looks.
    bool sameCell = from.row >= 0 && from.row < rows;
    for (;;) {
        if (sameCell) {
            const QList<int> stops = _stopsOf(cell / columns, cell % columns);
            if (forward) {
                for (int stop : stops) {
                    if (stop > button)
                        return Stop{cell / columns, cell % columns, stop};
                }
            } else {
                for (auto at = stops.crbegin(); at != stops.crend(); ++at) {
                    if (*at < button)
                        return Stop{cell / columns, cell % columns, *at};
                }
            }
        }
        cell += forward ? 1 : -1;
        if (cell < 0 || cell >= rows * columns)
            return std::nullopt;
        sameCell = true;
        // Beyond any button number on the side being entered from, so that every stop of the new
        // cell qualifies.
        button = forward ? -1 : std::numeric_limits<int>::max();
    }
}

QModelIndex ActionGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Only the two Tab moves are replaced; arrows, paging and the rest keep the table's usual
    // behaviour.
    if ((cursorAction != MoveNext && cursorAction != MovePrevious) || !_tabWalksActions)
        return QTableView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    const Stop from = current.isValid()
        ? Stop{current.row(), horizontalHeader()->visualIndex(current.column()), _button}
        : Stop{};
    const std::optional<Stop> next = _nextStop(from, cursorAction == MoveNext);
    if (!next)
        return {};
    // The return value can name only a cell, so the button travels in this member. Whoever calls
    // this must see that it is used or reset.
    _arrivingButton = next->button;
    return model()->index(next->row, horizontalHeader()->logicalIndex(next->column), rootIndex());
}

void ActionGridView::keyPressEvent(QKeyEvent *event)
{
    // Keys on the numeric pad carry an extra modifier; without the mask its Enter would not count
    // as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool tab = event->key() == Qt::Key_Tab && modifiers == Qt::NoModifier;
    // Shift+Tab can arrive as a key of its own or as Tab with Shift held.
    const bool backtab =
        event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && modifiers == Qt::ShiftModifier);
    if ((tab || backtab) && tabKeyNavigation() && _tabWalksActions) {
        const QModelIndex current = currentIndex();
        const QModelIndex next = moveCursor(tab ? MoveNext : MovePrevious, modifiers);
        if (!next.isValid()) {
            // Past the last stop: the focus goes on to the next control.
            _arrivingButton.reset();
            event->ignore();
            return;
        }
        if (next == current) {
            // Another button of the same cell.
            _setButton(_arrivingButton.value_or(0));
            _arrivingButton.reset();
            viewport()->update(visualRect(current));
        } else {
            // This leads to currentChanged, which takes up _arrivingButton and clears it.
            setCurrentIndex(next);
        }
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    // In a button cell these keys press the focused button and do not reach the base class, which
    // could otherwise start editing or change the selection.
    if (current.isValid() && modifiers == Qt::NoModifier) {
        if (CellButtonsDelegate *buttons = buttonsDelegate(current)) {
            switch (event->key()) {
            case Qt::Key_Space:
            case Qt::Key_Select:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                buttons->press(current, _button);
                event->accept();
                return;
            default:
                break;
            }
        }
    }
    // Comes before the base class, which would move to the neighbouring cell. When no button is
    // left that way, the base class gets the key and does just that.
    if (_arrowsWalkButtons && _walkButtons(event))
        return;
    QTableView::keyPressEvent(event);
}

// Left or Right to another button of the current cell, mirrored right to
// left; false when there is none that way.
bool ActionGridView::_walkButtons(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    if (!current.isValid() || !buttonsDelegate(current) || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier
        || (key != Qt::Key_Left && key != Qt::Key_Right))
        return false;
    // Button numbers rise from right to left in a mirrored layout, so Left is the forward key
    // there.
    const bool forward = key == (layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right);
    const QList<int> stops = _stopsOf(current.row(), horizontalHeader()->visualIndex(current.column()));
    std::optional<int> next;
    for (int stop : stops) {
        // Forward keeps the first stop above _button; backward keeps overwriting, so the last one
        // below it remains. With stops 0, 2 and 3 and button 3 focused, Left passes 0 and settles
        // on 2.
        if (forward ? stop > _button && !next : stop < _button)
            next = stop;
    }
    if (!next)
        return false;
    _setButton(*next);
    viewport()->update(visualRect(current));
    event->accept();
    return true;
}

void ActionGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const CellButtonsDelegate *buttons = buttonsDelegate(index);
    // Must be settled before the base call, during which clicked is emitted, and is cleared after
    // it. A release on an unpressable button still counts as a tap on the cell.
    _releasedOnButton = buttons
        && CellButtonsDelegate::pressable(
                            index, buttons->buttonAt(CellButtonsDelegate::paintedCell(this, index), index, at));
    QTableView::mouseReleaseEvent(event);
    _releasedOnButton = false;
}

void ActionGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    int button = 0;
    if (_arrivingButton) {
        button = *_arrivingButton;
    } else if (current.isValid() && buttonsDelegate(current)) {
        // Reached otherwise (a click, an arrow): the first button that acts.
        const QList<int> stops = _stopsOf(current.row(), horizontalHeader()->visualIndex(current.column()));
        // Falls back to 0 when none of the buttons can be pressed.
        button = stops.value(0, 0);
    }
    // Cleared so that a later click or arrow does not inherit the button of an earlier Tab move.
    _arrivingButton.reset();
    _setButton(button);
    QTableView::currentChanged(current, previous);
}

// The member and the property must change together, so changes of button go through here.
void ActionGridView::_setButton(int button)
{
    _button = button;
    setProperty(CellButtonsDelegate::focusedButtonProperty, button);
}
