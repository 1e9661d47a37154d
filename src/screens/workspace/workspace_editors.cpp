#include "screens/workspace/workspace_editors.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_service.h"
#include "texts/ferv_text.h"

WorkspaceEditors::WorkspaceEditors(WorkspaceController &workspace) : _workspace(workspace)
{ }

QCoro::Task<RowList> WorkspaceEditors::_execute(QString action, QString query, Row fields, bool includeEmptyFields)
{
    const std::shared_ptr<BrevantService> service = _workspace.service();
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(query);
    options.includeEmptyFields = includeEmptyFields;
    const RowList rows = co_await service->execute(_workspace.session(), action, options);
    co_return RowList(rows);
}

QCoro::Task<RowList> WorkspaceEditors::_query(QString action, QString search)
{
    const std::shared_ptr<BrevantService> service = _workspace.service();
    const RowList rows = co_await service->query(_workspace.session(), action, 0, search);
    co_return RowList(rows);
}

QCoro::Task<RowList> WorkspaceEditors::queryCallback(QString action, QString filter)
{
    // Category pickers ask for at most 100 rows.
    if (action == u"Category.Query")
        return _execute(action, filter, Row{{QStringLiteral("Limite"), QStringLiteral("100")}});
    return _query(action, filter);
}

QCoro::Task<RowList> WorkspaceEditors::executeCallback(QString action, QString query, Row fields)
{
    return _execute(action, query, fields);
}

QCoro::Task<> WorkspaceEditors::entitySaved(bool isNew)
{
    using Kind = WorkspaceRecords::Kind;
    _workspace.records().close(Kind::entity);
    Q_EMIT _workspace.notice(
        FervText::tr(isNew ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.")));
    co_await _workspace.load();
}
