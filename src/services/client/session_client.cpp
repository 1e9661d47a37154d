#include "services/client/session_client.h"

#include "services/client/brevant_service.h"

QCoro::Task<RowList> SessionClient::execute(QString action, Row fields, QString query, bool includeEmptyFields) const
{
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(query);
    options.includeEmptyFields = includeEmptyFields;
    const RowList rows = co_await client->execute(session, std::move(action), std::move(options));
    co_return rows;
}

QCoro::Task<RowList> SessionClient::query(QString action, QString search) const
{
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    const RowList rows = co_await client->query(session, std::move(action), 0, std::move(search));
    co_return rows;
}
