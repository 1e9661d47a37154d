#include "widgets/row_table_model.h"

RowTableModel::RowTableModel(CellText cellText, Title title, QObject *parent)
    : QAbstractTableModel(parent), _cellText(std::move(cellText)), _title(std::move(title))
{
}

bool RowTableModel::show(int table, QList<BvColumn> columns, RowList rows, int buttonColumns)
{
    // Lists that share their data compare at once; a reply read again
    // compares line by line and keeps the view as it is when nothing changed.
    if (table == _table && buttonColumns == _buttonColumns && rows == _rows)
        return false;
    beginResetModel();
    _table = table;
    _columns = std::move(columns);
    _rows = std::move(rows);
    _buttonColumns = buttonColumns;
    endResetModel();
    return true;
}

void RowTableModel::textsChanged()
{
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!_rows.isEmpty() && !_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, int(_columns.size()) - 1),
                           {Qt::DisplayRole, Qt::ToolTipRole});
}

QString RowTableModel::text(int row, int column) const
{
    if (row < 0 || row >= _rows.size() || column < 0 || column >= _columns.size())
        return {};
    return _cellText ? _cellText(_rows[row], _columns[column]) : _columns[column].value(_rows[row]);
}

int RowTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int RowTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_columns.size()) + _buttonColumns;
}

QVariant RowTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= _columns.size())
        return {};
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && _toolTips))
        return text(index.row(), index.column());
    return {};
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section >= _columns.size())
        return QString();
    const QString &title = _columns[section].title;
    return _title ? _title(title) : title;
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return _selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
