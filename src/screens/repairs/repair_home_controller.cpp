/*
 * Loads and holds what the repair dashboard and list show. load() takes a ticket, raises the
 * loading flag and runs the loader of the current view. The loader checks its ticket after each
 * wait before it stores anything, and load() checks it once more before it ends the loading state.
 * An older load is thus silenced by a newer one and leaves the flag and the error to it.
 * configure() only resets and signals, so a load has to be started separately.
 */
#include "screens/repairs/repair_home_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/repair/repair_list.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"

#include <QPointer>

RepairHomeController::RepairHomeController(std::shared_ptr<BrevantService> service, BrevantSession session, int view,
                                       QObject *parent)
    : QObject(parent), _repairs(std::move(service), std::move(session)), _view(view)
{ }

RepairHomeController::~RepairHomeController() = default;

bool RepairHomeController::configure(std::shared_ptr<BrevantService> service, BrevantSession session, int view)
{
    RepairService repairs(std::move(service), std::move(session));
    // With all four alike nothing is reset, so the search text, filter and order survive a
    // repeated call.
    if (view == _view && repairs.session().sessao == this->session().sessao
        && repairs.session().empresa == this->session().empresa && repairs.api() == _repairs.api())
        return false;
    _repairs = std::move(repairs);
    _view = view;
    _searchText.clear();
    _rows.clear();
    _sortColumn = 0;
    _ascending = false;
    _stateRows.reset();
    _stateRowsKey.clear();
    _chosenState = QStringLiteral("%");
    _summary = Row();
    _activities.clear();
    Q_EMIT changed();
    return true;
}

QList<std::pair<QString, QString>> RepairHomeController::stateEntries() const
{
    QList<std::pair<QString, QString>> out{{QStringLiteral("%"), FervText::tr(QStringLiteral("<Todos>"))}};
    for (const Row &row : _stateRows.value_or(RowList())) {
        QString value = row.value(u"Codigo");
        // Codigo goes before Estado, and Descricao before Description; a row with neither label
        // still gets an entry.
        if (value.isEmpty())
            value = row.value(u"Estado");
        QString label = row.value(u"Descricao");
        if (label.isEmpty())
            label = row.value(u"Description");
        if (label.isEmpty())
            label = FervText::tr(QStringLiteral("Sem descrição"));
        out.append({value, label});
    }
    return out;
}

QString RepairHomeController::_stateKey() const
{
    // Cached states fit only while all four parts match: another lingua alone gives a new key and
    // so a new read.
    const BrevantSession &session = _repairs.session();
    return session.sessao + u'|' + session.empresa + u'|' + session.lingua + u'|' + _repairs.api();
}

QCoro::Task<> RepairHomeController::load()
{
    const LatestRequest::Ticket ticket = _loads.next();
    QPointer<RepairHomeController> self(this);
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        // View 2 matches neither branch: nothing is read and the loading state simply ends.
        if (_view == 0)
            co_await _loadDashboard(ticket);
        else if (_view == 1)
            co_await _loadList(ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !_loads.isCurrent(ticket))
        co_return;
    if (failure)
        _error = BrevantErrorText::forDisplay(failure);
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> RepairHomeController::_loadDashboard(LatestRequest::Ticket ticket)
{
    RepairDashboard dashboard = co_await whileAlive(this, _repairs.dashboard());
    if (!_loads.isCurrent(ticket))
        co_return;
    _summary = std::move(dashboard.summary);
    _activities = std::move(dashboard.activities);
}

QCoro::Task<> RepairHomeController::_loadList(LatestRequest::Ticket ticket)
{
    // Copied before the first wait, so both reads use the same service, filter and search even if
    // the members change meanwhile.
    const RepairService repairs = _repairs;
    const QString state = _chosenState;
    const QString search = _searchText;
    const QString key = _stateKey();
    if (!_stateRows || _stateRowsKey != key) {
        RowList states = co_await whileAlive(this, repairs.states());
        if (!_loads.isCurrent(ticket))
            co_return;
        _stateRows = std::move(states);
        _stateRowsKey = key;
    }
    RowList rows = co_await whileAlive(this, repairs.list(search, state));
    if (!_loads.isCurrent(ticket))
        co_return;
    // The order is not among the copies above: a header tapped during the wait still counts here.
    _rows = RepairList::capped(std::move(rows), _sortColumn, _ascending);
}

void RepairHomeController::sort(int column, bool ascending)
{
    // A column out of range goes to the nearest end: -1 becomes 0.
    _sortColumn = qBound(0, column, RepairList::columnCount - 1);
    _ascending = ascending;
    RepairList::sort(_rows, _sortColumn, _ascending);
    Q_EMIT changed();
}

QCoro::Task<> RepairHomeController::chooseState(QString state)
{
    if (state == _chosenState)
        co_return;
    _chosenState = state;
    // Emptied before load(), whose first changed() then shows no rows of the former state.
    _rows.clear();
    co_await load();
}
