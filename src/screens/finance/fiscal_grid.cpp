/*
 * Shows the controller's submissions in a table and sends ticks and print presses back to it. The
 * model holds no rows, only their count and the generation they belong to, and reads each cell
 * from the controller on demand. A tick travels through setData() to the controller, whose
 * changed() signal comes back to _follow(); that either resets the model or repaints the lines in
 * place. The grid fits its columns again after a reset or a change of language.
 */
#include "screens/finance/fiscal_grid.h"

#include "screens/finance/fiscal_view_controller.h"
#include "services/finance/fiscal_rows.h"
#include "support/task_starter.h"
#include "widgets/bv_look.h"
#include "widgets/cell_buttons_delegate.h"
#include "widgets/shipped_icon.h"

#include <QHeaderView>

namespace {

// The fields of the plain text columns.
QString _key(int column)
{
    // The columns missing here, tick, print, error and mail, are dealt with in data() or _text()
    // before a key is asked for.
    switch (column) {
    case FiscalGridModel::number:
        return QStringLiteral("Numero_Documento");
    case FiscalGridModel::name:
        return QStringLiteral("Nome");
    case FiscalGridModel::state:
        return QStringLiteral("Descricao");
    case FiscalGridModel::registered:
        return QStringLiteral("Data_Registo");
    case FiscalGridModel::sent:
        return QStringLiteral("Data_Envio");
    case FiscalGridModel::nfe:
        return QStringLiteral("Nfe");
    default:
        return {};
    }
}

// Side in pixels of the mail mark; the grid's icon size and the mail column's size hint both come
// from it.
constexpr int _markSide = 18;

const QIcon &_printIcon()
{
    static const QIcon icon = ShippedIcon::icon(QStringLiteral("printer"));
    return icon;
}

const QIcon &_mailIcon()
{
    static const QIcon icon = ShippedIcon::icon(QStringLiteral("mail"));
    return icon;
}

} // namespace

// Starts from the controller's present generation and count, so a first changed() without new
// results repaints and does not reset.
FiscalGridModel::FiscalGridModel(FiscalViewController *controller, QObject *parent)
    : QAbstractTableModel(parent), _controller(controller), _generation(controller->generation()),
      _rows(int(controller->rows().size()))
{
    connect(_controller, &FiscalViewController::changed, this, &FiscalGridModel::_follow);
    retranslate();
}

void FiscalGridModel::retranslate()
{
    const auto text = [this](const char *portuguese) { return _controller->text(QString::fromUtf8(portuguese)); };
    // The order must match the Column enum, since headerData() looks a heading up by column
    // number. The blanks belong to tick, mail and nfe.
    _headers = QStringList{QString(),
                           text("Imprimir"),
                           text("Documento"),
                           text("Nome"),
                           text("Estado"),
                           text("Data Registo"),
                           text("Data Envio"),
                           text("Erro"),
                           QString(),
                           QString()};
    _yes = text("Sim");
    _no = text("Não");
    _printTip = text("Imprimir");
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // With no rows the last index would be at row -1, so the signal is sent only when there are
    // lines.
    if (_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(_rows - 1, columnCount() - 1));
}

// A new result set, a tick, or a request started or ended.
void FiscalGridModel::_follow()
{
    const int rows = int(_controller->rows().size());
    // The generation alone is not enough: a search raises it when it clears the old rows, and the
    // answer then arrives under the same number. Going from 0 to 12 rows is caught by the count;
    // 12 rows replaced by 12 others are caught by the generation.
    if (_generation != _controller->generation() || _rows != rows) {
        beginResetModel();
        _generation = _controller->generation();
        _rows = rows;
        endResetModel();
        // Sent after the reset has ended, so that the column fitting measures the new rows.
        Q_EMIT rowsReplaced();
        return;
    }
    if (_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(_rows - 1, columnCount() - 1));
}

int FiscalGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _rows;
}

int FiscalGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columns);
}

// Gives the cell text or its tooltip, depending on the role. In the error column they differ: the
// cell says yes or no, the tooltip carries the error text itself.
QVariant FiscalGridModel::_text(const Row &row, int column, int role) const
{
    QString shown;
    QString tip;
    switch (column) {
    case error:
        shown = fiscalErrorFlag(row) ? _yes : _no;
        tip = row.value(u"Erro_", QString());
        break;
    case mail:
        return {};
    default:
        shown = row.value(_key(column), QString());
        tip = shown;
        break;
    }
    if (role == Qt::DisplayRole)
        return shown;
    // An empty tip becomes an invalid value, which Qt takes as no tooltip.
    return tip.isEmpty() ? QVariant() : QVariant(BvLook::plainToolTip(tip));
}

QVariant FiscalGridModel::data(const QModelIndex &index, int role) const
{
    const int line = index.row();
    // Both counts are tested because the controller can empty its rows before changed() reaches
    // the model; until then _rows still holds the old number.
    if (!index.isValid() || line >= _rows || line >= _controller->rows().size())
        return {};
    const Row &row = _controller->rows()[line];
    switch (index.column()) {
    case tick:
        if (role == Qt::CheckStateRole)
            return _controller->isTicked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case print:
        if (role == CellButtonsDelegate::buttonsRole) {
            CellButton button{.name = QStringLiteral("printRow"), .icon = _printIcon(), .toolTip = _printTip};
            // Greyed out while a request runs, and on a row without a document.
            button.enabled = _controller->canOpenRow(row);
            return QVariant::fromValue(CellButtons{button});
        }
        return {};
    case mail:
        // The envelope, or the same room left empty.
        if (role == Qt::DecorationRole && fiscalMailMark(row))
            return _mailIcon();
        // The same size with or without a mark, 30 by 18 pixels, so the column width does not
        // depend on which rows carry one.
        if (role == Qt::SizeHintRole)
            return QSize(_markSide + 12, _markSide);
        if (role == Qt::BackgroundRole && _controller->isTicked(row))
            return QBrush(BvLook::Colour::chipChecked);
        return {};
    default:
        break;
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return _text(row, index.column(), role);
    case Qt::BackgroundRole:
        // A ticked line shows as selected.
        if (_controller->isTicked(row))
            return QBrush(BvLook::Colour::chipChecked);
        return {};
    default:
        return {};
    }
}

QVariant FiscalGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return _headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FiscalGridModel::flags(const QModelIndex &index) const
{
    const int line = index.row();
    if (!index.isValid() || line >= _rows || line >= _controller->rows().size())
        return Qt::NoItemFlags;
    if (index.column() == tick) {
        // A tick that cannot change is drawn as such.
        const bool usable = _controller->canOpenRow(_controller->rows()[line]);
        return Qt::ItemIsUserCheckable | (usable ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    }
    // Enabled but not selectable: the tick is the only choice a line offers.
    return Qt::ItemIsEnabled;
}

bool FiscalGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int line = index.row();
    if (!index.isValid() || index.column() != tick || role != Qt::CheckStateRole || line >= _rows
        || line >= _controller->rows().size())
        return false;
    // A copy: the controller's changed() may replace its rows.
    const Row row = _controller->rows()[line];
    // Returning false tells the view that nothing changed.
    if (!_controller->canOpenRow(row))
        return false;
    // No dataChanged is sent from here; the controller's changed() leads to it through _follow().
    _controller->setTicked(row, value.toInt() == Qt::Checked);
    return true;
}

FiscalGrid::FiscalGrid(FiscalViewController *controller, QWidget *parent)
    : ActionGridView(parent), _controller(controller), _model(new FiscalGridModel(controller, this))
{
    setModel(_model);
    auto *buttons = new CellButtonsDelegate({}, this);
    setItemDelegateForColumn(FiscalGridModel::print, buttons);
    connect(buttons, &CellButtonsDelegate::pressed, this, [this](const QModelIndex &index) {
        // The row number is checked against the current rows. preview() takes its row by value, so
        // the coroutine keeps its own copy if the results are replaced meanwhile.
        if (index.row() < _controller->rows().size())
            TaskStarter::start(this, _controller->preview(_controller->rows()[index.row()]));
    });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(_markSide, _markSide));
    verticalHeader()->setVisible(false);
    // One height for every line: no line is measured, however many there are.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    // Columns fit the lines a screen or two shows, not every line.
    horizontalHeader()->setResizeContentsPrecision(fitLines);
    // Fitted on new results only: a tick or a request starting does not shift the columns.
    connect(_model, &FiscalGridModel::rowsReplaced, this, [this] { resizeColumnsToContents(); });
}

void FiscalGrid::retranslate()
{
    // The model goes first, so that the columns are fitted to the new words.
    _model->retranslate();
    resizeColumnsToContents();
}
