#pragma once

#include "models/row.h"
#include "widgets/action_grid_view.h"
#include "widgets/cell_buttons_delegate.h"

#include <QString>
#include <QStringList>
#include <functional>

class RowTableModel;

// A table of rows drawn by one view over one model: each cell's text comes
// from the caller's function, and when the caller gives buttons, a last
// column with an empty heading holds each line's buttons, drawn by the view
// and tapped there (an icon alone unless a button asks for another look).
// No widget per line or cell, so a list of thousands of rows costs what its
// visible lines cost. Nothing in it is selected or edited. The keyboard
// reaches the buttons too: on a button cell, Left and Right move between
// them and Space or Enter presses one.
class RecordTable : public ActionGridView {
    Q_OBJECT
public:
    using CellText = std::function<QString(const Row &row, int column)>;
    using Buttons = std::function<CellButtons(const Row &row)>;

    explicit RecordTable(QWidget *parent = nullptr);
    ~RecordTable() override;

    // The text columns' headings, shown as given.
    void setHeadings(const QStringList &headings);
    void setCellText(CellText cellText);
    // Adds the button column; asked per line each time a line is drawn.
    void setButtons(Buttons buttons);
    // With no rows, one line with this text in its first cell; empty, no line.
    void setEmptyText(const QString &text);
    // Each cell's whole text also as its tooltip.
    void setTextToolTips(bool on);
    // The rows shown, in order: one reset of the model.
    void setRows(RowList rows);
    const RowList &rows() const;
    // Whether `rows` is the list shown, shared rather than equal: telling a
    // new reply from the one shown without comparing them.
    bool shows(const RowList &rows) const;
    // Every line as high as the tallest of the first lines' contents, as
    // the header's minimum allows.
    void fitLines();
    // Asks the buttons again (a write started or ended): only their column
    // is drawn again.
    void refreshButtons();

    // What a cell shows, a line's buttons, and where one is drawn (viewport
    // coordinates; empty when the line has no button of that name).
    QString text(int line, int column) const;
    CellButtons buttons(int line) const;
    int buttonColumn() const;
    QRect buttonRect(int line, const QString &name) const;

Q_SIGNALS:
    // A tap on a line of a row, outside its buttons.
    void rowTapped(int row);
    void buttonPressed(int row, const QString &name);

private:
    // The buttons' delegate follows their column.
    void _placeButtons();

    RowTableModel *_model;
    CellButtonsDelegate *_buttons;
    int _buttonsAt = -1;
};
