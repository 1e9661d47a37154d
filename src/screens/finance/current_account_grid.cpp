/*
 * Shows the workspace's current-account rows as a table split into a strip that scrolls sideways
 * and a fixed band, two views on one model that hide each other's columns. The model copies no
 * rows: it remembers which result set it announced and reads cells from the workspace on request,
 * so its _follow must run when the workspace changes. The printer's signal updates the running
 * document's number, which decides the buttons' state and where the grid lays its spinners. A
 * press in the band goes through FinanceRowActions, which either starts a print or leads to
 * statusRequested.
 */
#include "screens/finance/current_account_grid.h"

#include "screens/finance/finance_document_printer.h"
#include "screens/workspace/workspace_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/action_grid_view.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>

namespace {

// The model and the grid both take their columns from here, so a column index means the same in
// either.
const QList<WorkspaceColumn> &_columns()
{
    return WorkspaceModules::columns(WorkspaceModules::currentAccount);
}

constexpr int _spinnerSize = 18;

} // namespace

CurrentAccountModel::CurrentAccountModel(WorkspaceController *workspace, FinanceDocumentPrinter *printer,
                                         QObject *parent)
    : QAbstractTableModel(parent), _workspace(workspace), _printer(printer),
      _generation(workspace->loadGeneration()), _rowsData(workspace->rows().constData()),
      _rows(int(workspace->rows().size())), _printing(printer ? printer->printingDocument() : std::nullopt)
{
    // The initial rows were read in the initialiser list, so the signals matter for later changes
    // only.
    connect(_workspace, &WorkspaceController::changed, this, &CurrentAccountModel::_follow);
    if (_printer)
        connect(_printer, &FinanceDocumentPrinter::printingChanged, this, &CurrentAccountModel::_followPrinter);
    retranslate();
}

int CurrentAccountModel::actionsColumn() const
{
    // With 8 module columns, numbered 0 to 7, the actions are column 8 and columnCount() gives 9.
    return int(_columns().size());
}

void CurrentAccountModel::retranslate()
{
    _headers.clear();
    for (const WorkspaceColumn &column : _columns())
        _headers << FervText::tr(column.title);
    _headers << FervText::tr(QStringLiteral("Estado / imprimir"));
    // The constructor calls this too, before a view is attached; later calls make attached views
    // read the headers again.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Numbers are written in the language's form.
    if (_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(_rows - 1, columnCount() - 1));
}

// A new result set: the rows of another load, or other rows.
void CurrentAccountModel::_follow()
{
    // Load number, row count and buffer address together identify a result set. The address is
    // compared, never read through. When the three match, returning early spares the views a
    // reset, which would lose their scroll position.
    const RowList &rows = _workspace->rows();
    if (_generation == _workspace->loadGeneration() && _rows == rows.size() && _rowsData == rows.constData())
        return;
    beginResetModel();
    _generation = _workspace->loadGeneration();
    _rows = int(rows.size());
    _rowsData = rows.constData();
    endResetModel();
}

// A print started or ended: every line's PDF button changes.
void CurrentAccountModel::_followPrinter()
{
    // Copied from the printer before the signal below, because views answer dataChanged by asking
    // for the buttons again, and those depend on _printing.
    _printing = _printer->printingDocument();
    if (_rows > 0)
        Q_EMIT dataChanged(index(0, actionsColumn()), index(_rows - 1, actionsColumn()));
}

bool CurrentAccountModel::_holds(int row) const
{
    // Tests both counts: the workspace may already hold fewer rows than the model last announced,
    // until _follow has run, and a view may ask in between.
    return row >= 0 && row < _rows && row < _workspace->rows().size();
}

const Row &CurrentAccountModel::line(int row) const
{
    // at() requires a valid index: callers check the row first, with _holds or against rowCount().
    return _workspace->rows().at(row);
}

bool CurrentAccountModel::printingLine(int row) const
{
    // Matches by document number, not by row, so two lines of the same document would both count
    // as printing. Spaces around the row's value are ignored.
    return _printing && _holds(row) && *_printing == line(row).value(u"Documento").trimmed();
}

FinanceRowActions CurrentAccountModel::actions(int row, FinanceRowActions::Action print,
                                               FinanceRowActions::Action status) const
{
    // The print action is given only while no document print runs.
    if (!_printer || _printing)
        print = {};
    return FinanceRowActions(line(row), true, printingLine(row), std::move(print), std::move(status));
}

int CurrentAccountModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : _rows;
}

int CurrentAccountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : actionsColumn() + 1;
}

QVariant CurrentAccountModel::data(const QModelIndex &index, int role) const
{
    // A row that is gone from the workspace yields an empty value instead of reaching line().
    if (!index.isValid() || !_holds(index.row()))
        return {};
    const int column = index.column();
    // Must come before the lookup below: the actions column lies one past the end of _columns().
    if (column == actionsColumn()) {
        if (role != CellButtonsDelegate::buttonsRole)
            return {};
        // Drawn as a click would find it: a print can start unless one runs.
        return QVariant::fromValue(actions(index.row(), [] {}).buttons());
    }
    const WorkspaceColumn &shown = _columns().at(column);
    switch (role) {
    case Qt::DisplayRole:
        return _workspace->cells().tableValue(line(index.row()), shown);
    case Qt::TextAlignmentRole:
        return int((shown.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CurrentAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // value() gives an empty string for a section outside the list.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return _headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CurrentAccountModel::flags(const QModelIndex &index) const
{
    // Enabled but not selectable or editable: enough for the buttons to be pressed.
    return index.isValid() && _holds(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

CurrentAccountGrid::CurrentAccountGrid(WorkspaceController *workspace, FinanceDocumentPrinter *printer,
                                       QWidget *parent)
    : QFrame(parent), _printer(printer), _model(new CurrentAccountModel(workspace, printer, this)),
      _strip(new ActionGridView(this)), _band(new ActionGridView(this)), _scroll(new QScrollBar(Qt::Vertical, this))
{
    setFrameShape(QFrame::StyledPanel);
    const int actions = _model->actionsColumn();
    // The last module column sits just before the actions; these two make up the band.
    const int subtotal = actions - 1;
    for (ActionGridView *view : {_strip, _band}) {
        view->setModel(_model);
        view->setFrameShape(QFrame::NoFrame);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setWordWrap(false);
        view->setTextElideMode(Qt::ElideRight);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QHeaderView *lines = view->verticalHeader();
        lines->setVisible(false);
        lines->setSectionResizeMode(QHeaderView::Fixed);
        lines->setDefaultSectionSize(lineHeight);
        QHeaderView *header = view->horizontalHeader();
        header->setFixedHeight(headerHeight);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setStretchLastSection(false);
        header->setHighlightSections(false);
        // The first band grey, the next white.
        view->setAlternatingRowColors(true);
        QPalette bands = view->palette();
        // Base paints rows 0, 2, 4 and AlternateBase rows 1, 3, 5, which puts the grey first.
        bands.setColor(QPalette::Base, BvLook::Colour::rowShade);
        bands.setColor(QPalette::AlternateBase, BvLook::Colour::base);
        view->setPalette(bands);
    }
    _strip->setObjectName(QStringLiteral("strip"));
    _strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Both views keep the full model and differ in what they hide, so a row or column number is
    // valid in either.
    _strip->setColumnHidden(subtotal, true);
    _strip->setColumnHidden(actions, true);
    _band->setObjectName(QStringLiteral("band"));
    _band->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int column = 0; column < subtotal; ++column)
        _band->setColumnHidden(column, true);
    _band->setColumnWidth(subtotal, _columns().at(subtotal).pixelWidth());
    _band->setColumnWidth(actions, actionsWidth);
    // Exactly as wide as its two columns, so the band needs no sideways scrolling and the strip
    // gets the remaining room.
    _band->setFixedWidth(_columns().at(subtotal).pixelWidth() + actionsWidth);
    _actions = new CellButtonsDelegate(FinanceRowActions::layout(), _band);
    _band->setItemDelegateForColumn(actions, _actions);
    connect(_actions, &CellButtonsDelegate::pressed, this,
            [this](const QModelIndex &index, int button) { _pressed(index.row(), button); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_strip, 1);
    layout->addWidget(_band);
    layout->addWidget(_scroll);

    // One vertical scroll for both parts, shown beside the band.
    QScrollBar *left = _strip->verticalScrollBar();
    QScrollBar *right = _band->verticalScrollBar();
    // Both parts have the same rows and heights, so the band's range serves for the shared bar,
    // which hides when there is nothing to scroll.
    connect(right, &QScrollBar::rangeChanged, this, [this, right](int minimum, int maximum) {
        _scroll->setRange(minimum, maximum);
        _scroll->setPageStep(right->pageStep());
        _scroll->setSingleStep(right->singleStep());
        _scroll->setVisible(maximum > minimum);
    });
    // The band's bar is the hub: strip and shared bar each exchange values with it. The circle
    // ends by itself, since setValue emits nothing when the value is unchanged.
    connect(left, &QScrollBar::valueChanged, right, &QScrollBar::setValue);
    connect(right, &QScrollBar::valueChanged, left, &QScrollBar::setValue);
    connect(right, &QScrollBar::valueChanged, _scroll, &QScrollBar::setValue);
    connect(_scroll, &QScrollBar::valueChanged, right, &QScrollBar::setValue);
    connect(right, &QScrollBar::valueChanged, this, &CurrentAccountGrid::_placeSpinners);
    _scroll->setVisible(false);
    // While the strip scrolls sideways its scroll bar takes room under its
    // lines: the band leaves the same room, so that the lines stay level.
    connect(_strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        _band->setHorizontalScrollBarPolicy(maximum > minimum ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    });

    // The viewports are watched, not the views: their size is what the column widths and the
    // spinners depend on.
    _strip->viewport()->installEventFilter(this);
    _band->viewport()->installEventFilter(this);
    connect(_model, &QAbstractItemModel::modelReset, this, &CurrentAccountGrid::_placeSpinners);
    // A print starting or ending arrives here as dataChanged from the model, which is how spinners
    // appear and go.
    connect(_model, &QAbstractItemModel::dataChanged, this, &CurrentAccountGrid::_placeSpinners);
    _fitStrip();
}

void CurrentAccountGrid::retranslate()
{
    _model->retranslate();
}

bool CurrentAccountGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == _strip->viewport())
            _fitStrip();
        else if (watched == _band->viewport())
            _placeSpinners();
    }
    return QFrame::eventFilter(watched, event);
}

// Columns with a width keep it; the flexible ones share what is left of the
// room beyond the columns' natural widths, by their weights.
void CurrentAccountGrid::_fitStrip()
{
    const QList<WorkspaceColumn> &columns = _columns();
    const int shown = int(columns.size()) - 1; // all but the last
    int natural = 0;
    int weights = 0;
    for (int column = 0; column < shown; ++column) {
        natural += columns[column].pixelWidth();
        weights += columns[column].width ? 0 : columns[column].flex;
    }
    // Never negative: when the columns need more than the room, they keep their natural widths and
    // the strip scrolls.
    int extra = qMax(0, _strip->viewport()->width() - natural);
    for (int column = 0; column < shown; ++column) {
        const WorkspaceColumn &fitted = columns[column];
        int width = fitted.pixelWidth();
        if (!fitted.width && weights > 0) {
            // Each share is taken from what remains, so rounding loses no pixel. With 100 extra
            // and weights 1 and 2, the first gets 100 * 1 / 3 = 33, and the second the remaining
            // 67 * 2 / 2 = 67.
            const int share = extra * fitted.flex / weights;
            width += share;
            extra -= share;
            weights -= fitted.flex;
        }
        if (_strip->columnWidth(column) != width)
            _strip->setColumnWidth(column, width);
    }
}

void CurrentAccountGrid::_placeSpinners()
{
    int used = 0;
    const int rows = _model->rowCount();
    if (_model->printing() && rows > 0) {
        // Just the lines on screen are looked at. rowAt gives -1 where there is no line: at the
        // bottom this means the rows end above the edge, so the last row is used.
        const int first = qMax(0, _band->rowAt(0));
        int last = _band->rowAt(_band->viewport()->height() - 1);
        if (last < 0)
            last = rows - 1;
        for (int row = first; row <= last; ++row) {
            if (!_model->printingLine(row))
                continue;
            const QModelIndex cell = _model->index(row, _model->actionsColumn());
            const QRect place = _actions->buttonRect(_band->visualRect(cell), cell, FinanceRowActions::pdf);
            // Spinners are kept and reused: one is created when more lines need one than before,
            // and those left over are hidden below.
            if (used == _spinners.size()) {
                auto *spinner = new BusyIndicator(BvLook::seed, _spinnerSize, _band->viewport());
                spinner->setObjectName(QStringLiteral("printingSpinner"));
                _spinners.append(spinner);
            }
            BusyIndicator *spinner = _spinners[used++];
            // Centres the 18 wide spinner on the PDF button: its corner lies 9 up and left of the
            // centre. Both are in the viewport's coordinates, as it is the spinner's parent.
            spinner->move(place.center() - QPoint(_spinnerSize / 2, _spinnerSize / 2));
            spinner->show();
        }
    }
    for (qsizetype at = used; at < _spinners.size(); ++at)
        _spinners[at]->hide();
}

void CurrentAccountGrid::_pressed(int row, int button)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    const Row line = _model->line(row); // a copy: a search may replace the rows
    const QPointer<FinanceDocumentPrinter> printer = _printer;
    // Holds the line by value and the printer by a guarded pointer, so that it depends neither on
    // the workspace's rows nor on the printer still existing.
    const FinanceRowActions::Action print = [printer, line] {
        if (printer)
            TaskStarter::start(printer, printer->printFinanceDocument(line));
    };
    // actions() drops the print action while a print runs, so the rule that governs the drawn
    // button also governs the press.
    _model->actions(row, print, [this, row] { Q_EMIT statusRequested(row); }).press(button);
}
