/*
 * Finishes a save in the entity editor: the record is closed first, the notice for a new or
 * changed entity follows, and the list reloads last.
 */
#include "screens/workspace/workspace_editors.h"

#include "screens/workspace/workspace_controller.h"
#include "texts/ferv_text.h"

WorkspaceEditors::WorkspaceEditors(WorkspaceController &workspace) : _workspace(workspace)
{ }

QCoro::Task<> WorkspaceEditors::entitySaved(bool isNew)
{
    using Kind = WorkspaceRecords::Kind;
    _workspace.records().close(Kind::entity);
    Q_EMIT _workspace.notice(
        FervText::tr(isNew ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.")));
    co_await _workspace.load();
}
