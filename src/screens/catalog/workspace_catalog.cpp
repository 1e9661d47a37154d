/*
 * Opens articles and categories for editing and keeps the category filter and the list up to date
 * with the server. An opening ends in the workspace's records, with _openCount raised just before;
 * existing entries are read again by their code first. After an await the module may have changed
 * or the object may be gone, so the longer coroutines hold QPointers, and article openings also
 * compare a request number. Filters, records and session belong to the workspace, while this class
 * keeps the loading flag and the counter.
 */
#include "screens/catalog/workspace_catalog.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

const QString _unconfirmed = QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.");

} // namespace

WorkspaceCatalog::WorkspaceCatalog(WorkspaceController &workspace, QObject *parent)
    : QObject(parent), _workspace(workspace)
{ }

CatalogService WorkspaceCatalog::articleService() const
{
    // Built anew on each call, so the service works with the session the workspace holds at that
    // moment.
    return CatalogService(_workspace.service(), _workspace.session());
}

CategoryService WorkspaceCatalog::categoryService() const
{
    return CategoryService(_workspace.service(), _workspace.session());
}

QString WorkspaceCatalog::defaultCountry() const
{
    return _workspace.session().raw.firstPresent({u"Pais", u"Country"}, QString(""));
}

QCoro::Task<> WorkspaceCatalog::loadCatalogCategories()
{
    // A second call during a load returns at once instead of sending the request twice; it does
    // not wait for the first.
    if (_loadingCategories)
        co_return;
    const QPointer<WorkspaceCatalog> self(this);
    const CategoryService service = categoryService();
    _loadingCategories = true;
    // Emitted after the flag is set, because the filter card reads loadingCategories() when the
    // signal arrives.
    Q_EMIT changed();
    QList<LookupEntry> categories;
    try {
        categories = co_await service.activeCategories();
    } catch (...) {
        // No categories: the filter offers "Todas" only.
        categories.clear();
    }
    // The object may have been destroyed during the request, and the lines below write to its
    // members.
    if (!self)
        co_return;
    _loadingCategories = false;
    _workspace.filters().setCatalogCategories(categories);
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceCatalog::prepareCatalog()
{
    if (_workspace.filters().catalogCategories().isEmpty())
        co_await whileAlive(this, loadCatalogCategories());
    // The user may have moved to another module during the load, whose list must not be reloaded
    // from here.
    if (_workspace.module().panel != WorkspacePanel::catalog)
        co_return;
    const QString wanted = _workspace.filters().categoryFilter().trimmed();
    const QList<LookupEntry> &categories = _workspace.filters().catalogCategories();
    const bool known = std::any_of(categories.cbegin(), categories.cend(),
                                   [&wanted](const LookupEntry &category) { return category.code == wanted; });
    // With "A1" and "B2" loaded, a filter of "C3" is cleared, so the list is not narrowed by a
    // category the choice cannot show. An empty category list clears a set filter too.
    if (!wanted.isEmpty() && !known)
        _workspace.filters().setCategoryFilter(QString());
    co_await _workspace.load();
}

void WorkspaceCatalog::chooseCategory(const QString &code)
{
    _workspace.filters().setCategoryFilter(code);
    _workspace.cancelPendingSearch();
    TaskStarter::start(&_workspace, _workspace.load());
}

void WorkspaceCatalog::newCatalog()
{
    // Taking a new number makes an openCatalog() that still awaits its article find a different
    // one and drop its answer, so it cannot replace this new record.
    _workspace.nextCatalogOpenRequest();
    const Row record{{QStringLiteral("Activo"), QStringLiteral("1")},
                     {QStringLiteral("Vendedor"), QStringLiteral("1")},
                     {QStringLiteral("Servico"), QStringLiteral("0")},
                     {QStringLiteral("POS"), QStringLiteral("0")},
                     {QStringLiteral("Categoria"), _workspace.filters().categoryFilter().trimmed()}};
    // Raised before the record opens, so code that reacts to the opening already reads the new
    // count.
    ++_openCount;
    _workspace.records().open(WorkspaceRecord::catalog, record, true);
}

QCoro::Task<> WorkspaceCatalog::openCatalog(Row row)
{
    // A key present but blank names nothing: the first filled key decides,
    // so an existing article never opens as a new one.
    const QString reference = row.firstNonBlank({u"Referencia", u"Codigo", u"Artigo"});
    // Without a reference there is nothing to read from the server, so the row itself opens as a
    // new article.
    if (reference.isEmpty()) {
        _workspace.nextCatalogOpenRequest();
        ++_openCount;
        _workspace.records().open(WorkspaceRecord::catalog, row, true);
        co_return;
    }
    const QPointer<WorkspaceController> workspace(&_workspace);
    const QPointer<WorkspaceCatalog> self(this);
    const CatalogService service = articleService();
    // Taken before the await: if article A gets 5 and article B then gets 6, the answer for A
    // finds 6 and is dropped, whichever arrives first.
    const int request = _workspace.nextCatalogOpenRequest();
    const bool inCatalog = _workspace.module().panel == WorkspacePanel::catalog;
    std::exception_ptr failure;
    try {
        const std::optional<Row> found = co_await whileAlive(workspace, self, service.readArticle(reference));
        if (request != workspace->catalogOpenRequest() || !inCatalog
            || workspace->module().panel != WorkspacePanel::catalog)
            co_return;
        // A row with a blank "Data" counts as no answer. The throw lands in the handler below, so
        // it is reported like a failed read.
        if (!found || found->value(u"Data").trimmed().isEmpty())
            throw BrevantException(_unconfirmed, BrevantException::serviceError);
        ++_openCount;
        _workspace.records().open(WorkspaceRecord::catalog, *found, false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Pointers are tested before the number is read through them; the failure of an overtaken open
    // is not shown.
    if (!workspace || !self || request != workspace->catalogOpenRequest())
        co_return;
    workspace->showError(BrevantErrorText::forDisplay(failure));
}

QCoro::Task<> WorkspaceCatalog::articleSaved()
{
    co_await _workspace.load();
}

void WorkspaceCatalog::newCategory()
{
    ++_openCount;
    _workspace.records().open(WorkspaceRecord::category,
                              Row{{QStringLiteral("Activo"), QStringLiteral("1")}, {QStringLiteral("POS"), QStringLiteral("0")}},
                              true);
}

QCoro::Task<> WorkspaceCatalog::openCategory(Row row, bool isNew)
{
    const QPointer<WorkspaceController> workspace(&_workspace);
    const QPointer<WorkspaceCatalog> self(this);
    Row record = row;
    // An existing category uses the given row just for its code, and the record comes from the
    // server; a new one opens with the row as given.
    if (!isNew) {
        const CategoryService service = categoryService();
        const QString code = row.firstNonBlank({u"Categoria", u"Codigo"});
        std::exception_ptr failure;
        try {
            const std::optional<Row> found = co_await service.readCategory(code);
            if (!found)
                throw BrevantException(QStringLiteral("O servidor não devolveu a configuração."),
                                       BrevantException::serviceError);
            record = *found;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!workspace || !self)
            co_return;
        if (failure) {
            workspace->showError(BrevantErrorText::forDisplay(failure));
            co_return;
        }
    }
    // Checked for new and existing categories alike, so no category editor opens over another
    // module.
    if (workspace->module().panel != WorkspacePanel::categories)
        co_return;
    ++_openCount;
    workspace->records().open(WorkspaceRecord::category, record, isNew);
}

QCoro::Task<> WorkspaceCatalog::categorySaved()
{
    // Closed before the reload, so the editor does not wait for the list. articleSaved() leaves
    // its editor open.
    _workspace.records().close(WorkspaceRecord::category);
    co_await _workspace.load();
}
