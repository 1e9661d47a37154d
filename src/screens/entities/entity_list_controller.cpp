/*
 * Holds the rows of the last search and works out which to show and in what order. Changes to
 * rows, filter or sort drop the cached display rows and emit changed(), after which displayRows()
 * builds them again on demand. For large sets a coroutine has a worker prepare one sort order per
 * column and adopts each into the index. Request tickets discard results that a newer set or a
 * newer open has overtaken, and a shared flag tells the worker to stop early.
 */
#include "screens/entities/entity_list_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/entities/entity_display_values.h"
#include "services/entities/entity_service.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "support/worker.h"

#include <QPointer>

EntityListController::EntityListController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                           ContextProbe context, QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)), _contextProbe(std::move(context))
{ }

EntityListController::~EntityListController()
{
    // The worker holds its own share of the flag, so it can still read it after the controller is
    // gone.
    if (_ordersStale)
        _ordersStale->store(true);
}

void EntityListController::setRows(RowList rows, int total)
{
    // The workspace hands the rows over on every change of its own; the
    // same rows keep their display order.
    if (total == _total && rows == _rows)
        return;
    _rows = std::move(rows);
    _total = total;
    // The keys of the new set are built as the list needs them, once: for
    // a large set on a worker, each sort column's as it arrives.
    _index = EntityResultIndex(_rows);
    // A new ticket makes a build for the previous set give up at its next check, even when that
    // build has already finished sorting.
    const LatestRequest::Ticket set = _orderSets.next();
    if (_ordersStale)
        _ordersStale->store(true);
    _ordersStale.reset();
    // With 4999 rows nothing is prepared and displayRows() sorts when asked; with 5000 the worker
    // takes over. The index and this flag must be set before the build starts, as both are read
    // while it runs.
    _ordersBuilding = _rows.size() >= ordersOnWorkerFrom;
    if (_ordersBuilding) {
        _ordersStale = std::make_shared<std::atomic<bool>>(false);
        TaskStarter::start(this, _buildOrders(set, _rows, _ordersStale));
    }
    _invalidate();
    Q_EMIT changed();
}

// Asked again before each column, so a sort chosen during the build moves to the front. Sorting by
// "tax" from the start gives the order tax, code, name, address.
std::optional<QString> EntityListController::_nextOrder() const
{
    if (_sortKey && sortKeys().contains(*_sortKey) && !_index.hasOrder(*_sortKey))
        return _sortKey;
    for (const QString &column : sortKeys()) {
        if (!_index.hasOrder(column))
            return column;
    }
    return std::nullopt;
}

QCoro::Task<> EntityListController::_buildOrders(LatestRequest::Ticket set, RowList rows,
                                                 std::shared_ptr<std::atomic<bool>> stale)
{
    while (const std::optional<QString> column = _nextOrder()) {
        const EntitySortFields fields = sortFields(*column);
        // The task captures copies and no controller pointer, so the worker thread touches no
        // member that the interface may change meanwhile.
        const auto sort = [rows, fields, stale]() -> EntityResultIndex::Order {
            if (stale->load())
                return {};
            return EntityResultIndex::order(rows, fields, stale.get());
        };
        EntityResultIndex::Order order = co_await whileAlive(this, Worker::run(sort));
        // The set may have been replaced during the wait. The return leaves _ordersBuilding alone,
        // because by now that flag belongs to the newer set.
        if (!_orderSets.isCurrent(set))
            co_return;
        _index.adopt(*column, std::move(order));
        // Without the break, _nextOrder() would name the same column again and the loop would not
        // end.
        if (!_index.hasOrder(*column))
            break; // never expected: the order was not of this set
        // Orders for the other columns do not alter what is shown, so they land without a signal.
        if (_sortKey == *column) {
            _invalidate();
            Q_EMIT changed();
        }
    }
    // Past an order that did not fit the set, the sort is made where it is asked.
    const bool pending = sortPending();
    // sortPending() turns false once this is cleared, so it has to be read beforehand.
    _ordersBuilding = false;
    if (pending) {
        _invalidate();
        Q_EMIT changed();
    }
}

bool EntityListController::sortPending() const
{
    // A column outside sortKeys() is not reported as pending, since no order will be built for it.
    return _ordersBuilding && _sortKey && sortKeys().contains(*_sortKey) && !_index.hasOrder(*_sortKey);
}

void EntityListController::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    _loading = loading;
    Q_EMIT changed();
}

void EntityListController::requestMore()
{
    if (_loading || !canLoadMore())
        return;
    Q_EMIT loadMoreRequested();
}

void EntityListController::setFilter(EntityResultFilter filter)
{
    if (filter == _filter)
        return;
    // The index stays, since the orders cover the whole set and still hold under another filter.
    _filter = filter;
    _openRequest.invalidate();
    _invalidate();
    Q_EMIT changed();
}

void EntityListController::sortBy(const QString &key)
{
    // Compared before the key is replaced. Choosing "name", "name", "code" gives ascending,
    // descending, ascending.
    _sortAscending = _sortKey == key ? !_sortAscending : true;
    _sortKey = key;
    _invalidate();
    Q_EMIT changed();
}

const QStringList &EntityListController::sortKeys()
{
    static const QStringList keys{QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("tax"),
                                  QStringLiteral("address")};
    return keys;
}

QString EntityListController::sortValue(const Row &row, const QString &key)
{
    QString text;
    sortFields(key).append(row, text);
    return text;
}

// The one source of a column's fields for sortValue(), the worker and displayRows(), so that they
// agree on what a column sorts by.
EntitySortFields EntityListController::sortFields(const QString &key)
{
    using namespace EntityDisplayValues;
    if (key == u"code")
        return {{{QString(), {codeNames()}}}};
    if (key == u"name")
        return {{{QString(), {nameNames()}}}};
    if (key == u"tax")
        return {{{QString(), {taxNumberNames()}}}};
    if (key == u"address") // the address line and the locality, a space between them
        return {{{QStringLiteral(", "), addressLineNames()}, {QStringLiteral(" "), localityNames()}}};
    return {}; // an unknown column keeps the search order
}

// Built on first use and kept until _invalidate(). The reference must not be held across a
// changed(), as the rows behind it may have been dropped.
const EntityRows &EntityListController::displayRows() const
{
    if (!_display) {
        // A set whose order is still being built shows as it came until
        // the order lands; a column not built ahead sorts here.
        const QString column = sortPending() ? QString() : _sortKey.value_or(QString());
        _display = _index.shown(_filter, column, _sortAscending, sortFields(column));
    }
    return *_display;
}

// Has to run before changed() is emitted whenever rows, filter, sort or a shown order change, or
// listeners would read the old rows.
void EntityListController::_invalidate()
{
    _display.reset();
}

EntityListController::Context EntityListController::_context() const
{
    // Without a probe both numbers stay 0, so the context compares equal every time.
    return _contextProbe ? _contextProbe() : Context{};
}

bool EntityListController::_isCurrent(LatestRequest::Ticket request, const Context &context) const
{
    return _openRequest.isCurrent(request) && context == _context();
}

QCoro::Task<> EntityListController::openEntity(Row row)
{
    // The coroutine can resume after the controller is deleted, so the failure path tests this
    // pointer before using any member.
    QPointer<EntityListController> self = this;
    const QString code = EntityDisplayValues::code(row);
    // Opening B before A has been read makes A's ticket outdated: A's answer or failure is then
    // dropped and B alone can ask for the editor.
    const LatestRequest::Ticket request = _openRequest.next();
    const Context context = _context();
    const EntityService service(_service, _session);

    std::exception_ptr failure;
    try {
        const Row record = co_await whileAlive(self, service.read(code));
        if (!_isCurrent(request, context))
            co_return;
        Q_EMIT editorRequested(record, false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->_isCurrent(request, context))
        Q_EMIT self->notice(BrevantErrorText::forDisplay(failure));
}

void EntityListController::newEntity()
{
    Q_EMIT editorRequested(newEntityTemplate(), true);
}

// Values are kept as text, like the codes the editor's lists offer; "C" is the customer type
// there. No Entidade is given, and the form for a new record shows no field for it.
Row EntityListController::newEntityTemplate()
{
    return Row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
               {QStringLiteral("Activo"), QStringLiteral("1")},
               {QStringLiteral("Privado"), QStringLiteral("0")},
               {QStringLiteral("Pais"), QStringLiteral("PT")},
               {QStringLiteral("Actividade"), QStringLiteral("00")}};
}
