/*
 * Serves rows to a view as read-only text columns followed by button columns, working out each
 * cell on request. Changes to the number of lines or columns go through a model reset, while
 * changes of wording or buttons send narrower signals that keep the view's state. With no rows and
 * an empty text set, one line that belongs to no row is reported, so the methods test _rows itself
 * and not rowCount where a real row is needed.
 */
#include "widgets/row_table_model.h"

#include "widgets/bv_look.h"

RowTableModel::RowTableModel(ColumnText cellText, Title title, QObject *parent)
    : QAbstractTableModel(parent), _title(std::move(title))
{
    // Adapts a function that takes the column itself to the stored form, which takes its place.
    // The column is looked up at each call, so columns set later are seen.
    if (cellText) {
        _cellText = [this, columnText = std::move(cellText)](const Row &row, int column) {
            return columnText(row, _columns[column]);
        };
    }
}

void RowTableModel::setCellText(CellText cellText)
{
    beginResetModel();
    _cellText = std::move(cellText);
    endResetModel();
}

void RowTableModel::setEmptyText(const QString &text)
{
    // A reset, because with no rows this text decides whether there is one line or none.
    beginResetModel();
    _emptyText = text;
    endResetModel();
}

void RowTableModel::setButtons(Buttons buttons)
{
    // A buttons function can add a column or take one away, hence a reset.
    beginResetModel();
    _buttons = std::move(buttons);
    endResetModel();
}

// The columns are not compared: new columns under the same table number with equal rows and button
// columns are dropped, so a change of columns needs another number.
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

void RowTableModel::setColumns(QList<BvColumn> columns)
{
    if (columns.size() != _columns.size()) {
        // Columns come or go: the views learn it from one reset.
        beginResetModel();
        _columns = std::move(columns);
        endResetModel();
        return;
    }
    _columns = std::move(columns);
    // With no columns the last section would be -1, which is no valid range.
    if (!_columns.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(_columns.size()) - 1);
}

void RowTableModel::setRows(RowList rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

// Repaints without a reset, so the view keeps its scroll position. The empty line is left out, as
// its text changes only through setEmptyText.
void RowTableModel::textsChanged()
{
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!_rows.isEmpty() && !_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, int(_columns.size()) - 1),
                           {Qt::DisplayRole, Qt::ToolTipRole});
}

void RowTableModel::buttonsChanged()
{
    // Still -1 when there are neither button columns nor a buttons function; nothing is sent then.
    const int column = buttonColumn();
    if (column >= 0 && !_rows.isEmpty())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {CellButtonsDelegate::buttonsRole});
}

QString RowTableModel::text(int row, int column) const
{
    if (_rows.isEmpty())
        return row == 0 && column == 0 ? _emptyText : QString();
    if (row < 0 || row >= _rows.size() || column < 0 || column >= _columns.size())
        return {};
    return _cellText ? _cellText(_rows[row], column) : _columns[column].value(_rows[row]);
}

CellButtons RowTableModel::buttons(int row) const
{
    if (!_buttons || row < 0 || row >= _rows.size())
        return {};
    return _buttons(_rows[row]);
}

int RowTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children; a table answers 0 for any valid parent.
    if (parent.isValid())
        return 0;
    return _rows.isEmpty() && !_emptyText.isEmpty() ? 1 : int(_rows.size());
}

int RowTableModel::columnCount(const QModelIndex &parent) const
{
    // Three text columns and a buttons function give 4, even with _buttonColumns at 0.
    return parent.isValid() ? 0 : int(_columns.size()) + _buttonColumnCount();
}

QVariant RowTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.column() >= _columns.size()) {
        // The first button column carries the whole set of buttons; further ones answer nothing.
        if (role == CellButtonsDelegate::buttonsRole && index.column() == buttonColumn())
            return QVariant::fromValue(buttons(index.row()));
        return {};
    }
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    // The empty line has no tool tip.
    if (role == Qt::ToolTipRole && _toolTips && !_rows.isEmpty()) {
        const QString shown = text(index.row(), index.column());
        return shown.isEmpty() ? QVariant() : QVariant(BvLook::plainToolTip(shown));
    }
    return {};
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Line headers and other roles get Qt's default, which numbers sections from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // An empty heading, since the default would show a number over the buttons.
    if (section >= _columns.size())
        return QString();
    const QString &title = _columns[section].title;
    return _title ? _title(title) : title;
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Never editable, whether or not lines may be selected.
    return _selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
