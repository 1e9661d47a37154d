/*
 * Passes requests on to the shared client with a session attached; execute and read fill in
 * options and hand over to one free coroutine, while query is a coroutine itself.
 */
#include "services/client/session_client.h"

#include "services/client/brevant_service.h"

namespace {

// Takes everything by value, so the coroutine's own frame keeps client and session alive until the
// reply comes.
QCoro::Task<RowList> _execute(std::shared_ptr<BrevantService> client, BrevantSession session, QString action,
                              BrevantExecuteOptions options)
{
    const RowList rows = co_await client->execute(std::move(session), std::move(action), std::move(options));
    co_return rows;
}

} // namespace

QCoro::Task<RowList> SessionClient::execute(QString action, Row fields, QString query, bool includeEmptyFields) const
{
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(query);
    options.includeEmptyFields = includeEmptyFields;
    return _execute(_client, _session, std::move(action), std::move(options));
}

QCoro::Task<RowList> SessionClient::read(QString action, Row fields, QString query) const
{
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(query);
    options.readOnly = true;
    return _execute(_client, _session, std::move(action), std::move(options));
}

QCoro::Task<RowList> SessionClient::query(QString action, QString search) const
{
    // After the wait this object may be gone, so the code below uses these locals and not the
    // members.
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    const RowList rows = co_await client->query(session, std::move(action), 0, std::move(search));
    co_return rows;
}
