/*
 * Runs one supplier search at a time as a coroutine and publishes its progress through a single
 * state and the changed signal.
 */
#include "screens/pos/stock/pos_supplier_search_controller.h"

#include "pos/services/stock/stock_replies.h"
#include "pos/services/customers/pos_customer_service.h"

#include <QPointer>

PosSupplierSearchController::PosSupplierSearchController(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session))
{ }

QCoro::Task<> PosSupplierSearchController::search(QString text)
{
    const QString query = text.trimmed();
    if (_state.busy || query.isEmpty())
        co_return;
    QPointer<PosSupplierSearchController> self(this);
    _state.busy = true;
    _state.failed = false;
    _state.results.clear();
    Q_EMIT changed();
    // Stays empty when the request or the parsing throws, which keeps a failed search apart from
    // one that found no supplier.
    std::optional<QList<PosEntitySearchResult>> found;
    try {
        const RowList rows = co_await PosCustomerService::searchSuppliers(_session, query);
        found = StockReplies::suppliers(rows);
    } catch (...) {
        // An expired session or any other error: the search failed.
    }
    // The controller can be deleted during the wait; its members must not be touched then.
    if (!self)
        co_return;
    _state.results = found.value_or(QList<PosEntitySearchResult>());
    _state.failed = !found;
    _state.busy = false;
    _state.searched = true;
    Q_EMIT changed();
}
