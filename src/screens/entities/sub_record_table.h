#pragma once

#include "models/row.h"
#include "widgets/action_grid_view.h"

#include <QList>

class CellButtonsDelegate;
class RowTableModel;

// A table of an entity's sub-records (tables 1 to 8 of the editor's tabs, or
// the contact methods): one line per row, each cell on one line cut with an
// ellipsis, and a last column with the line's buttons, painted on the line:
// edit on most tables, open and delete on the files. Every line is laid out
// (the page around the table scrolls), but only those on screen are drawn.
class SubRecordTable : public ActionGridView {
    Q_OBJECT
public:
    enum class Action { edit, open, remove };

    explicit SubRecordTable(const QString &name, QWidget *parent = nullptr);

    // Shows the rows of a table with its columns and buttons, tall enough
    // for every line. The same rows again change nothing.
    void showRows(int table, RowList rows);
    int tableNumber() const;
    const RowList &rows() const;
    RowTableModel *rowModel() const { return _model; }

    // A line's buttons, from the leading edge.
    static QList<Action> actions(int table);
    // A system file is never deleted: its delete button is disabled.
    static bool enabled(const Row &row, Action action);
    // "Alterar registo", "Abrir ficheiro", "Eliminar ficheiro", translated.
    static QString toolTip(Action action);
    // Where a line's button is drawn, in the viewport; empty when the line
    // has no such button.
    QRect actionRect(int row, Action action) const;
    // The size of one button, as the style draws a flat tool button.
    QSize buttonSize() const;

Q_SIGNALS:
    // A tap on a text cell of a line, or Enter on it.
    void rowTapped(const Row &row);
    // A line's enabled button clicked, or used from the keyboard.
    void actionTriggered(const Row &row, SubRecordTable::Action action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int _dataColumns() const;
    int _rowHeight() const;
    void _fitHeight();
    void _trigger(int row, Action action);

    RowTableModel *_model;
    CellButtonsDelegate *_buttons;
};
