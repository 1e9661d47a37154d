#pragma once

#include "models/row.h"
#include "widgets/bv_column.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <functional>

// Reply rows as a read-only table: one column per BvColumn, then as many
// empty columns as the view paints buttons in. A cell's text is worked out
// when the view asks for it, so only the lines on screen cost anything.
class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CellText = std::function<QString(const Row &, const BvColumn &)>;
    using Title = std::function<QString(const QString &)>;

    // Without a cell-text function a cell shows its column's value; without
    // a title function a header shows its title as written.
    explicit RowTableModel(CellText cellText = {}, Title title = {}, QObject *parent = nullptr);

    // Cells answer their text as their tool tip too.
    void setToolTips(bool toolTips) { _toolTips = toolTips; }
    // Lines may be selected (they may not at start).
    void setSelectable(bool selectable) { _selectable = selectable; }

    // The rows of a table; `table` names its columns. Resets only when the
    // table or the rows differ from those shown; true when it did.
    bool show(int table, QList<BvColumn> columns, RowList rows, int buttonColumns = 0);
    // The same rows read again (the language changed): headers and the
    // lines on screen repaint.
    void textsChanged();

    int table() const { return _table; }
    const RowList &rows() const { return _rows; }
    const QList<BvColumn> &columns() const { return _columns; }
    // The text a cell shows; empty for a button column or outside the rows.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    CellText _cellText;
    Title _title;
    bool _toolTips = false;
    bool _selectable = false;
    int _table = -1;
    QList<BvColumn> _columns;
    RowList _rows;
    int _buttonColumns = 0;
};
