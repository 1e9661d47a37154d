#include "screens/workspace/workspace_editors.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_exception.h"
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
    // Entity and category pickers ask for at most 100 rows.
    if (action == u"Entity.Query" || action == u"Category.Query")
        return _execute(action, filter, Row{{QStringLiteral("Limite"), QStringLiteral("100")}});
    return _query(action, filter);
}

QCoro::Task<RowList> WorkspaceEditors::executeCallback(QString action, QString query, Row fields)
{
    return _execute(action, query, fields);
}

QCoro::Task<RowList> WorkspaceEditors::articleLookup(QString action, QString filter)
{
    return _query(action, filter);
}

QCoro::Task<RowList> WorkspaceEditors::categoryLookup(QString action, QString filter)
{
    return _execute(action, filter, {});
}

QCoro::Task<> WorkspaceEditors::saveEntity(Row fields, bool isNew)
{
    using Kind = WorkspaceRecords::Kind;
    const QPointer<WorkspaceController> workspace(&_workspace);
    const std::shared_ptr<BrevantService> service = _workspace.service();
    co_await service->saveEntity(_workspace.session(), fields, isNew);
    if (!workspace)
        co_return;
    workspace->records().close(Kind::entity);
    Q_EMIT workspace->notice(
        FervText::tr(isNew ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.")));
    co_await workspace->load();
}

QCoro::Task<RowList> WorkspaceEditors::queryFiscalPrint(QString action, QString document)
{
    if (action == u"Fiscal.Document.Print.Query")
        return _execute(action, document, Row{{QStringLiteral("Documento"), document}});
    return _query(action, document);
}

QCoro::Task<Row> WorkspaceEditors::fiscalPreviewRow(Row row)
{
    const QString document = row.value(u"Documento", QString(""));
    const RowList rows = co_await queryFiscalPrint(QStringLiteral("Fiscal.Document.Print.Query"), document);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não respondeu."), BrevantException::serviceError);
    co_return Row(rows.first());
}
