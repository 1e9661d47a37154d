#pragma once

#include "models/row.h"
#include "widgets/bv_column.h"
#include "widgets/cell_buttons_delegate.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Reply rows as a read-only table: one column per BvColumn, then as many
// columns as the view draws buttons in, the first holding each line's
// buttons (CellButtonsDelegate::buttonsRole) when a buttons function is
// given. A cell's text is worked out when the view asks for it, so only the
// lines on screen cost anything.
class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellText = std::function<QString(const Row &, int column)>;
    using ColumnText = std::function<QString(const Row &, const BvColumn &)>;
    using Title = std::function<QString(const QString &)>;
    using Buttons = std::function<CellButtons(const Row &)>;

    // Without a cell-text function a cell shows its column's value; without
    // a title function a header shows its title as written.
    explicit RowTableModel(ColumnText cellText = {}, Title title = {}, QObject *parent = nullptr);

    // Cells answer their text as their tool tip too, as plain text.
    void setToolTips(bool toolTips) { _toolTips = toolTips; }
    // Lines may be selected (they may not at start).
    void setSelectable(bool selectable) { _selectable = selectable; }
    // A cell's text by its column's place; one reset.
    void setCellText(CellText cellText);
    // With no rows, one line with this text in its first cell; empty, no
    // line. One reset.
    void setEmptyText(const QString &text);
    // Each line's buttons, asked whenever they are drawn; with a function,
    // at least one button column (one reset).
    void setButtons(Buttons buttons);

    // The rows of a table; `table` names its columns. Resets only when the
    // table or the rows differ from those shown; true when it did.
    bool show(int table, QList<BvColumn> columns, RowList rows, int buttonColumns = 0);
    // The columns' titles: headers repaint, or one reset when their number
    // changes.
    void setColumns(QList<BvColumn> columns);
    // These rows, whatever was shown: one reset.
    void setRows(RowList rows);
    // The same rows read again (the language changed): headers and the
    // lines on screen repaint.
    void textsChanged();
    // The buttons asked again (a write started or ended): only their
    // column repaints.
    void buttonsChanged();

    int table() const { return _table; }
    const RowList &rows() const { return _rows; }
    const QList<BvColumn> &columns() const { return _columns; }
    // The column of the buttons, or -1.
    int buttonColumn() const { return _buttonColumnCount() > 0 ? int(_columns.size()) : -1; }
    // The text a cell shows (the empty line's included); empty for a button
    // column or outside the rows.
    QString text(int row, int column) const;
    CellButtons buttons(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // Those shown, at least the one of the buttons when there are buttons.
    int _buttonColumnCount() const { return qMax(_buttonColumns, _buttons ? 1 : 0); }

    CellText _cellText;
    Title _title;
    Buttons _buttons;
    QString _emptyText;
    bool _toolTips = false;
    bool _selectable = false;
    int _table = -1;
    QList<BvColumn> _columns;
    RowList _rows;
    int _buttonColumns = 0;
};
