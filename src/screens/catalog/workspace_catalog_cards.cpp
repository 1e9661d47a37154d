/*
 * Builds the filter cards above the catalog and category lists, and the editor for an opened
 * record. The cards hold no data of their own: clicks go to WorkspaceCatalog or the workspace, and
 * the catalog card redraws its choice from the filters when either of them signals a change. The
 * editors get their services from WorkspaceCatalog and report back through callbacks, which hold
 * guarded pointers because a save can finish late.
 */
#include "screens/catalog/workspace_catalog_cards.h"

#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_form_dialog.h"
#include "screens/catalog/category_form.h"
#include "screens/catalog/category_form_controller.h"
#include "screens/catalog/workspace_catalog.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_search_field.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// Ends at once. It gives the save callbacks a task of the same type to return when the catalog
// object is gone.
QCoro::Task<> _nothing()
{
    co_return;
}

} // namespace

CatalogFilterCard::CatalogFilterCard(WorkspaceController &workspace, WorkspaceCatalog &catalog, QWidget *parent)
    : QWidget(parent), _workspace(workspace), _catalog(catalog)
{
    setObjectName(QStringLiteral("catalog-filters"));
    // One wrapping row: the search, the category with its refresh, then
    // "Pesquisar" and "NOVO".
    auto *flow = new FlowLayout(this, 12, 12);
    _searchField = new WorkspaceSearchField(workspace, QStringLiteral("Pesquisar catálogo"));
    _searchField->setObjectName(QStringLiteral("catalog-search-field"));
    _searchField->setFixedWidth(260);
    flow->addWidget(_searchField);
    // The choice, spinner and refresh button share one box, so the flow layout wraps them together
    // as a single item.
    auto *category = new QWidget;
    category->setObjectName(QStringLiteral("catalog-category-box"));
    auto *categoryRow = new QHBoxLayout(category);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    _categories = new BvValueList;
    _categories->setObjectName(QStringLiteral("catalog-category"));
    _categories->setFixedWidth(240);
    // A null value is turned into the empty code, which stands for all categories in
    // chooseCategory().
    _categories->setOnChanged(
        [this](const QVariant &value) { _catalog.chooseCategory(value.isNull() ? QString() : value.toString()); });
    _spinner = new BusyIndicator(BvLook::Colour::seedDeep);
    _reload = new QToolButton;
    _reload->setObjectName(QStringLiteral("catalog-categories-reload"));
    _reload->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    _reload->setAutoRaise(true);
    connect(_reload, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _catalog.prepareCatalog()); });
    categoryRow->addWidget(_categories);
    categoryRow->addWidget(_spinner);
    categoryRow->addWidget(_reload);
    flow->addWidget(category);
    _search = bvButton(QStringLiteral("Pesquisar"), [this] { TaskStarter::start(this, _workspace.load()); });
    _search->setObjectName(QStringLiteral("catalog-search"));
    _new = bvButton(QStringLiteral("NOVO"), [this] { _catalog.newCatalog(); });
    _new->setObjectName(QStringLiteral("catalog-new"));
    flow->addWidget(_search);
    flow->addWidget(_new);
    // Two sources feed _refresh(): this signal brings the loading state, and that of the filters
    // brings the categories and the chosen code.
    connect(&_catalog, &WorkspaceCatalog::changed, this, &CatalogFilterCard::_refresh);
    connect(&_workspace.filters(), &WorkspaceFilters::changed, this, &CatalogFilterCard::_refresh);
    // _refresh() belongs in this callback because it translates the "Todas" entry itself; without
    // it that entry would keep its old text when the callback runs again.
    FervText::build(this, [this] {
        _categories->setDecoration(BvFieldDecoration{FervText::tr(QStringLiteral("Categoria")), {}, {}});
        _reload->setToolTip(FervText::tr(QStringLiteral("Atualizar categorias")));
        _refresh();
    });
}

void CatalogFilterCard::_refresh()
{
    // "Todas" carries an empty string rather than a null value, matching the initial value set
    // below when no known category is chosen.
    QList<BvValueListEntry> entries{{QVariant(QString()), FervText::tr(QStringLiteral("Todas"))}};
    bool known = false;
    const QString wanted = _workspace.filters().categoryFilter().trimmed();
    for (const LookupEntry &category : _workspace.filters().catalogCategories()) {
        entries.append({category.code, category.description});
        known = known || category.code == wanted;
    }
    _categories->setEntries(entries);
    // With "A1" and "B2" loaded, a filter of "A1" selects that entry and a filter of "C3" shows
    // "Todas". The filter itself is left alone here; clearing an unknown code is the work of
    // prepareCatalog().
    _categories->setInitialValue(QVariant(known ? wanted : QString()));
    const bool loading = _catalog.loadingCategories();
    // During a load the choice is locked and the spinner takes the place of the refresh button, so
    // exactly one of those two is set visible.
    _categories->setEnabled(!loading);
    _spinner->setVisible(loading);
    _reload->setVisible(!loading);
}

CategoryFilterCard::CategoryFilterCard(WorkspaceCatalog &catalog, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("category-filters"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _text = new QLabel;
    _text->setTextFormat(Qt::PlainText);
    // The lambda keeps a reference to the catalog object, which must therefore outlive this card.
    auto *add = bvButton(QStringLiteral("NOVO"), [&catalog] { catalog.newCategory(); });
    add->setObjectName(QStringLiteral("category-new"));
    layout->addWidget(_text, 1);
    layout->addWidget(add);
    FervText::build(this, [this] { _text->setText(FervText::tr(QStringLiteral("Categorias activas da empresa"))); });
}

QWidget *makeCatalogRecordEditor(WorkspaceRecord kind, const OpenRecord &record, WorkspaceController &workspace,
                                 WorkspaceCatalog &catalog)
{
    // What follows a save may come after the workspace is gone: nothing
    // follows then.
    const QPointer<WorkspaceController> host(&workspace);
    const QPointer<WorkspaceCatalog> hooks(&catalog);
    // A category is told apart here; any other kind falls through to the article editor below. No
    // parent is passed to either editor, so the caller has to place the returned widget.
    if (kind == WorkspaceRecord::category) {
        // The save callback returns the task of categorySaved() and is not a coroutine itself, so
        // no suspended frame depends on the lambda's captures.
        CategoryFormController::Callbacks callbacks{
            [hooks]() -> QCoro::Task<> { return hooks ? hooks->categorySaved() : _nothing(); },
            [host] {
                if (host)
                    host->records().close(WorkspaceRecord::category);
            },
        };
        return new BvCategoryForm(
            new CategoryFormController(record.row, record.isNew, catalog.categoryService(), std::move(callbacks)));
    }
    // The saved row is not used, because articleSaved() reloads the whole list. Saving leaves the
    // dialog open; the second callback is what closes the record.
    CatalogFormController::Callbacks callbacks{
        [hooks](Row) -> QCoro::Task<> { return hooks ? hooks->articleSaved() : _nothing(); },
        [host] {
            if (host)
                host->records().close(WorkspaceRecord::catalog);
        },
    };
    auto *editor = new CatalogFormDialog(new CatalogFormController(record.row, record.isNew, catalog.defaultCountry(),
                                                                   catalog.articleService(), std::move(callbacks)));
    editor->scrollToTopWhenShown();
    return editor;
}
