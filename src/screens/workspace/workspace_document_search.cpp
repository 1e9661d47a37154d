/*
 * Runs a document search and fetches its further pages through the workspace controller, from
 * which the rows, the total and the error are read. search() takes the criteria from the filters,
 * hands them to the controller and awaits the first load. requireRows() notes the search it began
 * under and loads one page at a time, giving up once that search is no longer the current one.
 */
#include "screens/workspace/workspace_document_search.h"

#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_filters.h"
#include "screens/workspace/workspace_modules.h"
#include "support/format_exception.h"
#include "texts/ferv_text.h"

#include <QPointer>

WorkspaceDocumentSearch::WorkspaceDocumentSearch(WorkspaceController &workspace, QObject *parent)
    : QObject(parent), _workspace(workspace)
{ }

QCoro::Task<> WorkspaceDocumentSearch::search()
{
    WorkspaceFilters &filters = _workspace.filters();
    const WorkspaceModule &module = WorkspaceModules::module(WorkspaceModules::documentSearch);
    Row fields;
    try {
        fields = filters.fields(module, _workspace.searchText());
    } catch (const FormatException &e) {
        // Returns before beginDocumentSearch, so criteria that do not read start no new search.
        _workspace.showError(FervText::tr(e.message()));
        co_return;
    }
    if (_workspace.searchText().trimmed().isEmpty()) {
        WorkspaceFilters::DocumentSearchFilters dates = filters.documentSearchFilters();
        dates.startDate = fields.value(u"Inicio");
        dates.endDate = fields.value(u"Fim");
        filters.setDocumentSearchFilters(dates);
    }
    _workspace.beginDocumentSearch(std::move(fields));
    co_await _workspace.load();
}

QCoro::Task<bool> WorkspaceDocumentSearch::requireRows(int count)
{
    // The controller can be destroyed while a page is awaited, so current() tests this pointer
    // before reading anything through it.
    QPointer<WorkspaceController> workspace = &_workspace;
    const int search = _workspace.filters().documentSearchId();
    const QString session = _workspace.session().sessao;
    const QString company = _workspace.session().empresa;
    const auto current = [&] {
        return workspace && workspace->moduleIndex() == WorkspaceModules::documentSearch
               && workspace->filters().documentSearchId() == search && workspace->session().sessao == session
               && workspace->session().empresa == company;
    };
    // Stops at the smaller of count and total: with 20 rows held of 45, asking for 60 ends at 45
    // and still gives true.
    while (current() && workspace->rows().size() < workspace->total()
           && (count == 0 || count > workspace->rows().size())) {
        const qsizetype held = workspace->rows().size();
        co_await workspace->load(true);
        if (!current() || workspace->error())
            co_return false;
        // Without this check a page that adds nothing would keep the loop asking forever.
        if (workspace->rows().size() == held) {
            workspace->showError(FervText::tr(QStringLiteral("Erro ao processar resposta do servidor")));
            co_return false;
        }
    }
    co_return current();
}
