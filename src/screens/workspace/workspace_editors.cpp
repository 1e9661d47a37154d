#include "screens/workspace/workspace_editors.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_record.h"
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

QCoro::Task<RowList> WorkspaceEditors::documentExecuteCallback(QString action, QString query, Row fields)
{
    // Closing and updating a document must also clear fields on the server.
    const bool includeEmptyFields = action == u"Document.Close" || action == u"Document.Update";
    return _execute(action, query, fields, includeEmptyFields);
}

QCoro::Task<Row> WorkspaceEditors::saveDocument(Row fields)
{
    using Kind = WorkspaceRecords::Kind;
    const QPointer<WorkspaceController> workspace(&_workspace);
    const std::shared_ptr<BrevantService> service = _workspace.service();
    const BrevantSession session = _workspace.session();
    const bool isNew = _workspace.records().isNew(Kind::document);
    QString key = fields.firstNonBlank({u"Documento", u"Numero"});

    BrevantExecuteOptions options;
    options.fields = fields;
    options.query = key;
    options.includeEmptyFields = !isNew;
    const QString action = isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update");
    const RowList saved = co_await service->execute(session, action, options);
    if (!saved.isEmpty()) {
        const QString reported = saved.first().firstNonBlank({u"Documento", u"Numero", u"Codigo"});
        if (!reported.isEmpty())
            key = reported;
    }
    const Row fallback = saved.isEmpty() ? fields : saved.first();
    if (key.trimmed().isEmpty())
        co_return Row(fallback);

    const RowList read = co_await service->query(session, QStringLiteral("Document.Read"), 0, key);
    // The re-read header keeps the name the fields had when it brings none.
    const Row header = read.isEmpty() ? fallback : DocumentRecord::mergeHeader(fields, read.first());
    if (workspace) {
        workspace->records().open(Kind::document, header);
        co_await workspace->load();
    }
    co_return Row(header);
}

QCoro::Task<> WorkspaceEditors::entitySaved(bool isNew)
{
    using Kind = WorkspaceRecords::Kind;
    _workspace.records().close(Kind::entity);
    Q_EMIT _workspace.notice(
        FervText::tr(isNew ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.")));
    co_await _workspace.load();
}
