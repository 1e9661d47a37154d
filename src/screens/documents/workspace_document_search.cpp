/*
 * Runs the flows of the document search: filling the choices, starting a search and bringing in
 * further rows. prepare() reads the lookups and settles the currency, search() turns the filter
 * fields into criteria for the workspace controller and loads, and requireRows() keeps loading
 * against that same search. The filters and result rows live in the controller, while this object
 * holds only the lists, the header and two progress flags. Server reads suspend, so prepare() and
 * requireRows() check that their objects and the module are still there before using what came
 * back.
 */
#include "screens/documents/workspace_document_search.h"

#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_filters.h"
#include "services/workspace/workspace_modules.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/documents/document_lookups.h"
#include "support/format_exception.h"
#include "texts/ferv_text.h"

#include <QPointer>
#include <exception>

namespace {

QString _currencyCode(const Row &row)
{
    return row.firstPresent({u"Moeda", u"Codigo", u"Code"}, QString("")).trimmed();
}

} // namespace

WorkspaceDocumentSearch::WorkspaceDocumentSearch(WorkspaceController &workspace, QObject *parent)
    : QObject(parent), _workspace(workspace)
{ }

// With EUR flagged as default and USD also offered, a current USD becomes EUR the first time but
// stays USD on later preparations.
QString WorkspaceDocumentSearch::chooseCurrency(const RowList &rows, const QString &current, bool firstTime)
{
    QStringList known;
    QStringList defaults;
    for (const Row &row : rows) {
        const QString code = _currencyCode(row);
        if (code.isEmpty())
            continue;
        known << code;
        // Only "1" and "true" count, in either case and with surrounding blanks. Flagged codes go
        // into a list, not a set, so two flagged rows conflict even when they carry the same code.
        const QString flag = row.value(u"Predefinida").trimmed().toLower();
        if (flag == u"1" || flag == u"true")
            defaults << code;
    }
    // "%" is no row's code, so it needs its own test to survive a later preparation.
    if (!firstTime && (current == u"%" || known.contains(current)))
        return current;
    if (defaults.size() == 1)
        return defaults.first();
    if (defaults.size() > 1)
        throw BrevantException(QStringLiteral("Erro ao processar resposta do servidor"),
                               BrevantException::serviceError);
    if (known.contains(current))
        return current;
    return known.contains(u"EUR") ? QStringLiteral("EUR") : QStringLiteral("%");
}

QCoro::Task<> WorkspaceDocumentSearch::prepare()
{
    // A second call returns at once; it does not wait for the read under way.
    if (_preparing)
        co_return;
    QPointer<WorkspaceDocumentSearch> self = this;
    QPointer<WorkspaceController> workspace = &_workspace;
    _preparing = true;
    Q_EMIT changed();
    const BrevantSession session = _workspace.session();
    const DocumentLookups lookups(_workspace.service(), session);
    std::optional<DocumentSearchChoices> choices;
    // The failure is held rather than shown at once, because the flag must be reset and the module
    // checked first. An error that arrives after the user has left the module is dropped.
    std::exception_ptr failure;
    try {
        choices = co_await lookups.searchChoices();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _preparing = false;
    // Results for a module no longer shown are discarded. _prepared is left as it was, so a first
    // preparation abandoned here is still the first next time.
    if (!workspace || workspace->moduleIndex() != WorkspaceModules::documentSearch) {
        Q_EMIT changed();
        co_return;
    }
    try {
        if (failure)
            std::rethrow_exception(failure);
        WorkspaceFilters::DocumentSearchFilters filters = workspace->filters().documentSearchFilters();
        // This can throw, so it runs before the members are assigned: two defaults leave the
        // earlier lists and header in place.
        filters.currency = chooseCurrency(choices->currencyRows, filters.currency, !_prepared);
        QString html = choices->header;
        if (html.trimmed().isEmpty())
            html = QStringLiteral("<strong>") + session.descricao.toHtmlEscaped() + QStringLiteral("</strong>");
        _header = html;
        _currencies = choices->currencies;
        _types = choices->types;
        _customers = choices->customers;
        _prepared = true;
        workspace->filters().setDocumentSearchFilters(filters);
    } catch (const BrevantException &e) {
        workspace->showError(BrevantErrorText::localize(e.rawMessage(), e.code(), e.fromServer()));
    } catch (...) {
        workspace->showError(BrevantErrorText::forDisplay(std::current_exception()));
    }
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceDocumentSearch::search()
{
    WorkspaceFilters &filters = _workspace.filters();
    Row fields;
    try {
        fields = filters.documentSearchCriteria(_workspace.searchText());
    } catch (const FormatException &e) {
        _workspace.showError(FervText::tr(e.message()));
        co_return;
    }
    // The dates are written back only when the search text is blank; otherwise the date fields
    // keep what was entered. This must come before the criteria are moved away below.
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
    QPointer<WorkspaceController> workspace = &_workspace;
    const int search = _workspace.filters().documentSearchId();
    const QString session = _workspace.session().sessao;
    const QString company = _workspace.session().empresa;
    // Each load may suspend while the user starts another search, switches module or changes
    // company. Comparing with the values taken at the start stops this loop from paging a
    // different result.
    const auto current = [&] {
        return workspace && workspace->moduleIndex() == WorkspaceModules::documentSearch
            && workspace->filters().documentSearchId() == search && workspace->session().sessao == session
            && workspace->session().empresa == company;
    };
    // With 100 rows held, pages of 100 and a count of 250, two loads end at 300. If the total is
    // only 180, loading stops there and the answer is still true.
    while (current() && workspace->rows().size() < workspace->total()
           && (count == 0 || count > workspace->rows().size())) {
        const qsizetype held = workspace->rows().size();
        co_await workspace->load(true);
        if (!current() || workspace->error())
            co_return false;
        // A page that adds no rows would repeat this loop forever, so it is treated as a bad
        // server response.
        if (workspace->rows().size() == held) {
            workspace->showError(FervText::tr(QStringLiteral("Erro ao processar resposta do servidor")));
            co_return false;
        }
    }
    co_return current();
}
