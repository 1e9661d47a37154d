#pragma once

#include <QTableView>
#include <optional>

class CellButtonsDelegate;

// A table whose cells hold ticks (check states), inputs edited in place and
// buttons drawn by a CellButtonsDelegate, none of them a widget. Tab and
// Backtab visit what a user can act on, line by line and in the columns'
// order: a tick that can change, an editable cell, each button that can be
// pressed; past the last one the focus goes on to the next control. Space
// ticks (the item delegate does), Space or Enter presses the button in
// focus.
class ActionGridView : public QTableView {
    Q_OBJECT
public:
    // How many lines a column fitted to its contents reads: about two
    // screens, so that fitting costs the same for 50 lines as for 50,000.
    static constexpr int fitLines = 50;
    // A cell Tab stops at that cannot take a tick or an edit now: an input
    // shown read only.
    static constexpr int tabStopRole = Qt::UserRole + 0x4201;

    explicit ActionGridView(QWidget *parent = nullptr);

    // The button of the current cell that holds the keyboard's focus.
    int focusedButton() const { return _button; }
    // The delegate that draws a cell's buttons, when the cell has buttons.
    CellButtonsDelegate *buttonsDelegate(const QModelIndex &index) const;
    // Off, Tab walks every cell as in any table (on at start).
    void setTabWalksActions(bool on) { _tabWalksActions = on; }
    // On, Left and Right go from button to button of the current cell
    // before they leave it (off at start).
    void setArrowsWalkButtons(bool on) { _arrowsWalkButtons = on; }

Q_SIGNALS:
    // A click on a cell anywhere but on a button that can be pressed.
    void cellTapped(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // A place Tab stops at: a cell, and within a cell of buttons one of them.
    struct Stop {
        int row = -1;
        int column = -1; // visual
        int button = 0;
    };
    // The stops of a cell: its pressable buttons, or the cell itself.
    QList<int> _stopsOf(int row, int visualColumn) const;
    std::optional<Stop> _nextStop(Stop from, bool forward) const;
    void _setButton(int button);
    bool _walkButtons(QKeyEvent *event);

    int _button = 0;
    bool _tabWalksActions = true;
    bool _arrowsWalkButtons = false;
    // A mouse button let go over a button that acts: no tap.
    bool _releasedOnButton = false;
    // The button a Tab or Backtab moves to, taken up by currentChanged().
    std::optional<int> _arrivingButton;
};
