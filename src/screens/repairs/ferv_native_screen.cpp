/*
 * Shows one of three bodies, chosen once by the view number: 0 the dashboard, 1 the searchable
 * repair list, anything else a service order form. The home controller holds the rows, search
 * text, chosen state and sort order. Input on the list is passed to it, and its changed signal
 * brings _refresh, which copies its state back into the widgets. The members of a body that was
 * not built stay null, and the refresh code tests for that. Opening or creating a repair goes
 * through _openEditor, which loads the list again afterwards.
 */
#include "screens/repairs/ferv_native_screen.h"

#include "screens/repairs/ferv_dashboard.h"
#include "screens/repairs/repair_home_controller.h"
#include "screens/repairs/ferv_repair_screen.h"
#include "screens/repairs/service_order_screen.h"
#include "services/repair/repair_list.h"
#include "services/repair/repair_record.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/flow_layout.h"
#include "widgets/record_table.h"
#include "widgets/shipped_icon.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

FervNativeScreen::FervNativeScreen(RepairHomeController *home, std::shared_ptr<BrevantService> service,
                                   BrevantSession session, int view, std::function<void()> back, QWidget *parent)
    : QWidget(parent), _home(home), _back(std::move(back))
{
    setObjectName(QStringLiteral("ferv-native-screen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (view == 0) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        _dashboard = new FervDashboard;
        scroll->setWidget(_dashboard);
        layout->addWidget(scroll);
    } else if (view == 1) {
        _buildList();
    } else {
        // The service and session are passed without a move, because configure below still needs
        // them.
        auto *order = new ServiceOrderScreen(service, session, {}, {}, true, [this] {
            if (_back)
                _back();
        });
        layout->addWidget(order);
        order->start();
    }
    // Connected before configure and load, so that a change signalled by either one reaches
    // _refresh.
    connect(_home, &RepairHomeController::changed, this, &FervNativeScreen::_refresh);
    FervText::observe(this, [this] { _retranslate(); });
    _retranslate();
    // A new view (or a new session or server) starts clean; then it loads.
    _home->configure(std::move(service), std::move(session), view);
    TaskStarter::start(this, _home->load());
}

FervNativeScreen::~FervNativeScreen() = default;

// Takes no search text: each edit has already been stored in the home, so Return and the search
// button only start the load.
void FervNativeScreen::reload()
{
    TaskStarter::start(this, _home->load());
}

void FervNativeScreen::_buildList()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(BvLook::Space::paper, BvLook::Space::paper, BvLook::Space::paper, BvLook::Space::paper);

    auto *controls = new QWidget;
    auto *flow = new FlowLayout(controls, 10, 10);
    auto *searchBox = new QWidget;
    auto *searchColumn = new QVBoxLayout(searchBox);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    _searchLabel = new QLabel;
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("ferv-search"));
    _search->setMinimumWidth(260);
    _searchLabel->setBuddy(_search);
    searchColumn->addWidget(_searchLabel);
    searchColumn->addWidget(_search);
    flow->addWidget(searchBox);
    // textEdited reports typing but not setText, so the text that _refresh writes into the field
    // does not come back here as input.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) { _home->setSearchText(text); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { reload(); });

    _state = new BvValueList;
    _state->setObjectName(QStringLiteral("ferv-state"));
    _state->setMinimumWidth(220);
    // A null value, or the state the home already has, starts nothing. Without the comparison, a
    // value that merely echoes the home's own state could start another load.
    _state->setOnChanged([this](const QVariant &value) {
        if (!value.isNull() && value.toString() != _home->chosenState())
            TaskStarter::start(this, _home->chooseState(value.toString()));
    });
    flow->addWidget(_state);

    // White icons: these buttons are filled with the seed colour.
    _searchButton = new QPushButton(ShippedIcon::icon(QStringLiteral("search-white")), QString());
    _searchButton->setObjectName(QStringLiteral("ferv-search-button"));
    _searchButton->setStyleSheet(BvLook::buttonSheet());
    connect(_searchButton, &QPushButton::clicked, this, [this] { reload(); });
    _searchButton->setMinimumHeight(BvLook::Space::buttonHeight);
    flow->addWidget(_searchButton);
    _newButton = new QPushButton(ShippedIcon::icon(QStringLiteral("plus-white")), QString());
    _newButton->setObjectName(QStringLiteral("ferv-new"));
    _newButton->setStyleSheet(BvLook::buttonSheet());
    connect(_newButton, &QPushButton::clicked, this, [this] { createRepair(); });
    _newButton->setMinimumHeight(BvLook::Space::buttonHeight);
    flow->addWidget(_newButton);
    column->addWidget(controls);

    _progress = new QProgressBar;
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    column->addWidget(_progress);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("ferv-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    column->addWidget(_error);
    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("ferv-empty"));
    column->addWidget(_empty);

    _table = new RecordTable;
    _table->setObjectName(QStringLiteral("ferv-list"));
    // The column number given here is the one used in RepairList::columns, from which _retranslate
    // makes the headings; both must keep the same order.
    _table->setCellText([](const Row &row, int column) { return RepairList::cell(row, column); });
    _table->horizontalHeader()->setSectionsClickable(true);
    _table->horizontalHeader()->setSortIndicatorShown(true);
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // In a low window the page scrolls instead of squeezing the table below this height.
    _table->setMinimumHeight(360);
    // The table does not sort its own lines. The home is asked which direction a tap on this
    // column means and then sorts its rows, which keeps line numbers and row indexes equal for
    // openRow.
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { _home->sort(column, _home->ascendingForTap(column)); });
    connect(_table, &RecordTable::rowTapped, this, [this](int row) { openRow(row); });
    column->addWidget(_table, 1);
    scroll->setWidget(page);
    // Uses the layout that the constructor has set, so this method must run after it.
    layout()->addWidget(scroll);
}

void FervNativeScreen::_retranslate()
{
    if (_table) {
        QStringList headings;
        for (const RepairList::Column &column : RepairList::columns())
            headings.append(FervText::tr(column.heading));
        _table->setHeadings(headings);
        _searchLabel->setText(FervText::tr(QStringLiteral("Pesquisar reparação")));
        _searchButton->setText(FervText::tr(QStringLiteral("Pesquisar")));
        _newButton->setText(FervText::tr(QStringLiteral("Nova reparação")));
        _empty->setText(FervText::tr(QStringLiteral("Sem resultados.")));
    }
    // Runs for every view, as the dashboard is filled here too. The columns are measured only
    // after it, so that the widths fit the new headings and the current rows; _refreshTable does
    // not measure when the rows are unchanged.
    _refresh();
    if (_table)
        _table->resizeColumnsToContents();
}

void FervNativeScreen::_refresh()
{
    if (!_home)
        return;
    if (_dashboard) {
        _dashboard->setData(_home->session(), _home->summary(), _home->activities(), _home->loading(),
                            _home->error());
        return;
    }
    // The service order view has neither a dashboard nor a table, so nothing is left to update.
    if (!_table)
        return;
    const bool loading = _home->loading();
    QList<BvValueListEntry> entries;
    for (const auto &[value, label] : _home->stateEntries())
        entries.append({value, label});
    _state->setDecoration({FervText::tr(QStringLiteral("Estado")), {}, {}});
    _state->setEntries(entries);
    // Written only when the two differ, so a refresh for another reason leaves the box alone.
    if (_state->value().toString() != _home->chosenState())
        _state->setInitialValue(_home->chosenState());
    _state->setEnabled(!loading);
    // setText moves the cursor to the end and clears the undo history, so an equal text is not
    // written again while someone types.
    if (_search->text() != _home->searchText())
        _search->setText(_home->searchText());
    _searchButton->setEnabled(!loading);
    _newButton->setEnabled(!loading);
    _progress->setVisible(loading);
    _error->setVisible(_home->error().has_value());
    _error->setText(FervText::tr(_home->error().value_or(QString())));
    // Shown only when no load is running, there is no error and the list is empty, so it does not
    // appear beside the progress bar or an error.
    _empty->setVisible(!loading && !_home->error() && _home->rows().isEmpty());
    _refreshTable();
}

void FervNativeScreen::_refreshTable()
{
    // New rows (a load, a re-sort) are one reset; any other change leaves
    // the lines as they are.
    const RowList &rows = _home->rows();
    if (!_table->shows(rows)) {
        _table->setRows(rows);
        _table->resizeColumnsToContents();
    }
    // Set on every refresh, even when the rows are unchanged, so the arrow follows the home's
    // order and not the last click.
    _table->horizontalHeader()->setSortIndicator(_home->sortColumn(),
                                                 _home->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void FervNativeScreen::openRow(int index)
{
    // The index comes from the table but is used on the home's rows, so it is checked against
    // their current size.
    if (index < 0 || index >= _home->rows().size())
        return;
    const QString identifier = RepairRecord::identifier(_home->rows().at(index));
    // A row without an identifier must stop here: createRepair passes an empty one to mean a new
    // repair.
    if (identifier.isEmpty())
        return;
    _openEditor(identifier, index);
}

void FervNativeScreen::createRepair()
{
    // The index -1 stands for no existing row; _openEditor then starts from an empty one.
    _openEditor(QString(), -1);
}

void FervNativeScreen::_openEditor(const QString &identifier, int index)
{
    // A copy, not a reference: the home's rows can be replaced by a load while the editor is open.
    const Row row = index >= 0 ? _home->rows().at(index) : Row();
    // The callback runs after the editor's task, when the home may be gone; QPointer turns null
    // once the object is deleted, and then no load starts.
    QPointer<RepairHomeController> home = _home;
    TaskStarter::start(this,
                       openRepairEditor(this, _home->repairs().editor(identifier), row),
                       [home](const QVariant &) {
                           // The load is started on the home, not on this screen, so the callback
                           // does not touch the screen. It ignores the editor's result and loads
                           // whatever that was.
                           if (home)
                               TaskStarter::start(home.data(), home->load());
                       });
}
