#pragma once

#include "models/brevant_session.h"
#include "services/entities/entity_results.h"
#include "models/row.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BrevantService;

// The data side of the customers and suppliers list: the filter chip, the
// sort column and direction, the rows in display order, and opening an
// entity (read again from the server) or a new one. The workspace feeds it
// the rows of its entity search and tells it where the workspace stands, so
// that an open overtaken by a reload or a module change is dropped.
class EntityListController : public QObject {
    Q_OBJECT
public:
    // Where the workspace stands: an open is current only while this and
    // the open counter are unchanged.
    struct Context {
        int module = 0;
        int loadGeneration = 0;

        bool operator==(const Context &other) const = default;
    };
    using ContextProbe = std::function<Context()>;

    // Without a probe the context never changes.
    EntityListController(std::shared_ptr<BrevantService> service, BrevantSession session, ContextProbe context = {},
                         QObject *parent = nullptr);
    ~EntityListController() override;

    void setSession(BrevantSession session) { _session = std::move(session); }
    const BrevantSession &session() const { return _session; }

    // The rows of the last search and how many the server holds; the same
    // rows again change nothing.
    void setRows(RowList rows, int total);
    void setLoading(bool loading);
    const RowList &rows() const { return _rows; }
    int total() const { return _total; }
    bool loading() const { return _loading; }
    bool canLoadMore() const { return _rows.size() < _total; }
    // Asks the workspace for the next page (loadMoreRequested), unless a
    // load runs or every row is shown.
    void requestMore();

    // Filter chip: a change drops any open still running; no request.
    EntityResultFilter filter() const { return _filter; }
    void setFilter(EntityResultFilter filter);

    // Sort columns "code", "name", "tax" and "address"; none keeps the
    // search order. The sorted column again flips the direction, another
    // one sorts ascending.
    const std::optional<QString> &sortKey() const { return _sortKey; }
    bool sortAscending() const { return _sortAscending; }
    void sortBy(const QString &key);
    static const QStringList &sortKeys();
    // The text a row sorts by for a column; empty for an unknown one.
    static QString sortValue(const Row &row, const QString &key);
    // The fields that text is read from; none for an unknown column.
    static EntitySortFields sortFields(const QString &key);

    // Filtered, then sorted when a column is chosen: rows of the last
    // search, none copied. A set of many rows gets the orders of the sort
    // columns built on a worker thread as it arrives, so that a header tap
    // only walks a ready order; a sort asked before its order is ready
    // shows the rows as they came (sortPending) and changed() tells when
    // it lands.
    const EntityRows &displayRows() const;
    bool sortPending() const;
    // Whether the orders of the current set are still being built.
    bool buildingOrders() const { return _ordersBuilding; }
    // From this many rows on, orders are built away from the interface.
    static constexpr qsizetype ordersOnWorkerFrom = 5000;

    int openRequest() const { return int(_openRequest.latest()); }
    // Reads the row's entity again and asks for its editor. A
    // failure shows as a notice while the open is current; an open that is
    // overtaken ends silently. Never throws.
    QCoro::Task<> openEntity(Row row);
    // Asks for the editor on the new-customer template.
    void newEntity();
    static Row newEntityTemplate();

Q_SIGNALS:
    void changed();
    // The record editor should open on this record.
    void editorRequested(const Row &record, bool isNew);
    void notice(const QString &text);
    void loadMoreRequested();

private:
    Context _context() const;
    bool _isCurrent(LatestRequest::Ticket request, const Context &context) const;
    void _invalidate();
    // The orders of the current set, one column at a time: the sorted
    // column first, then the others.
    QCoro::Task<> _buildOrders(LatestRequest::Ticket set, RowList rows, std::shared_ptr<std::atomic<bool>> stale);
    std::optional<QString> _nextOrder() const;

    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    ContextProbe _contextProbe;

    RowList _rows;
    int _total = 0;
    bool _loading = false;
    EntityResultFilter _filter = EntityResultFilter::all;
    std::optional<QString> _sortKey;
    bool _sortAscending = true;
    LatestRequest _openRequest;
    mutable EntityResultIndex _index;
    mutable std::optional<EntityRows> _display;
    LatestRequest _orderSets;
    bool _ordersBuilding = false;
    // Tells a worker still busy with an earlier set to stop.
    std::shared_ptr<std::atomic<bool>> _ordersStale;
};
