/*
 * Reads rows for the workspace through the client it shares with its copies. A module's own
 * settings pick the client call and the action name, and a listed row can be read again by its
 * number. Each read copies the client and session into its coroutine before the first await, so it
 * no longer depends on this object.
 */
#include "services/workspace/workspace_service.h"

#include "services/client/brevant_service.h"

namespace {

// A copy of `base` with every field of `over` laid on it.
Row _overlay(Row base, const Row &over)
{
    for (const auto &[name, value] : over)
        base.insert(name, value);
    return base;
}

} // namespace

WorkspaceService::WorkspaceService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

QCoro::Task<RowList> WorkspaceService::list(WorkspaceModule module, BrevantExecuteOptions options) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    if (module.request == WorkspaceRequest::execute) {
        // A module's list changes nothing.
        options.readOnly = true;
        RowList rows = co_await client->execute(session, module.action, std::move(options));
        co_return rows;
    }
    // A query module sends just the page, the search text and the abort handle; whatever else the
    // panel put in the options is dropped.
    RowList rows = co_await client->query(session, module.action, options.page, options.query, options.abort);
    co_return rows;
}

QCoro::Task<Row> WorkspaceService::readRecord(WorkspaceModule module, Row row) const
{
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    const QString key = row.firstNonBlank({u"Documento", u"Numero", u"Codigo", u"Pedido", u"Recibo"});
    if (module.readAction.isEmpty() || key.trimmed().isEmpty())
        co_return row;
    const RowList read = co_await client->query(session, module.readAction, 0, key);
    if (read.isEmpty())
        co_return row;
    // Fields present in both take the fresh value and the list row's other fields stay: {A:1, B:2}
    // under {B:3, C:4} gives {A:1, B:3, C:4}.
    co_return _overlay(std::move(row), read.first());
}
