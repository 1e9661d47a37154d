/*
 * Lays out the row of controls above the documents: search text, customer, document type, supplier
 * import and a new document. The controls keep no choice of their own. A click or a pick calls the
 * documents part, and the change signals of that part, of the filters and of the supplier import
 * all lead to _refresh, which reads the whole state again. The supplier import is handed over
 * after construction, so the code treats it as absent until setSupplierImport has run.
 */
#include "screens/documents/workspace_document_card.h"

#include "screens/documents/workspace_documents.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_supplier_import.h"
#include "screens/workspace/workspace_search_field.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Makes an icon button without a parent; the card becomes its parent when the layout takes it. The
// tip is kept untranslated in a property, from which the language callback makes the tooltip each
// time it runs.
QToolButton *_tool(const QString &icon, const QString &tip, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(ShippedIcon::icon(icon));
    button->setProperty("tip", tip);
    return button;
}

} // namespace

WorkspaceDocumentCard::WorkspaceDocumentCard(WorkspaceController &workspace, WorkspaceDocuments &documents, QWidget *parent)
    : QWidget(parent), _workspace(workspace), _documents(documents),
      _customers(new BvValueList),
      _reloadCustomers(_tool(QStringLiteral("refresh"), QStringLiteral("Atualizar clientes"), "document-reload-customers")),
      _customersLoading(new BusyIndicator(BvLook::Colour::seedDeep)),
      _pick(_tool(QStringLiteral("search"), QStringLiteral("Pesquisar outro cliente"), "document-pick-customer")),
      _clear(_tool(QStringLiteral("close"), QStringLiteral("Limpar cliente"), "document-clear-customer")),
      _types(new BvValueList),
      _reloadTypes(_tool(QStringLiteral("refresh"), QStringLiteral("Atualizar tipos de documento"), "document-reload-types")),
      _typesLoading(new BusyIndicator(BvLook::Colour::seedDeep)),
      _importing(new BusyIndicator(BvLook::Colour::seedDeep)),
      _import(bvButton(
          QStringLiteral("Importar PDF/XML"),
          [this] {
              // Tested at the click and not when the button is made, because the supplier import
              // is set later than this constructor runs.
              if (_supplierImport)
                  TaskStarter::start(_supplierImport, _supplierImport->importSupplier());
          },
          true)),
      _new(bvButton(QStringLiteral("NOVO"), [this] { TaskStarter::start(&_documents, _documents.newDocument()); }))
{
    setObjectName(QStringLiteral("document-filter-card"));
    // The order of the addWidget calls below is the order on screen; controls that do not fit on a
    // line flow to the next.
    auto *flow = new FlowLayout(this, 12, 12);
    _searchField = new WorkspaceSearchField(workspace, QStringLiteral("Pesquisar"));
    _searchField->setObjectName(QStringLiteral("document-search-field"));
    _searchField->setFixedWidth(230);
    flow->addWidget(_searchField);
    auto *symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("document-customer-symbol"));
    symbol->setPixmap(ShippedIcon::icon(QStringLiteral("person-search")).pixmap(QSize(20, 20)));
    flow->addWidget(symbol);
    _customers->setObjectName(QStringLiteral("document-customers"));
    _customers->setFixedWidth(430);
    // An empty value is not passed on as a customer. Clearing the choice goes through clearEntity,
    // behind the button made for it.
    _customers->setOnChanged([this](const QVariant &value) {
        if (!value.toString().isEmpty())
            _documents.chooseEntity(value.toString());
    });
    flow->addWidget(_customers);
    connect(_reloadCustomers, &QToolButton::clicked, this,
            [this] { TaskStarter::start(&_documents, _documents.loadEntities()); });
    // While the customers load, a spinner stands where the refresh button does.
    _customersLoading->setObjectName(QStringLiteral("document-customers-loading"));
    flow->addWidget(_customersLoading);
    flow->addWidget(_reloadCustomers);
    connect(_pick, &QToolButton::clicked, this,
            [this] { TaskStarter::start(&_documents, _documents.pickEntity()); });
    _pick->setFixedWidth(44);
    flow->addWidget(_pick);
    connect(_clear, &QToolButton::clicked, this, [this] { _documents.clearEntity(); });
    // Shown only with a customer chosen, in a place kept for it: clearing
    // moves neither the type list nor "NOVO".
    QSizePolicy kept = _clear->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _clear->setSizePolicy(kept);
    flow->addWidget(_clear);
    _types->setObjectName(QStringLiteral("document-types"));
    _types->setFixedWidth(240);
    _types->setSearchable(false);
    // Unlike the customer, the type is passed on even when empty.
    _types->setOnChanged([this](const QVariant &value) { _documents.chooseType(value.toString()); });
    flow->addWidget(_types);
    connect(_reloadTypes, &QToolButton::clicked, this,
            [this] { TaskStarter::start(&_documents, _documents.loadTypes()); });
    _typesLoading->setObjectName(QStringLiteral("document-types-loading"));
    flow->addWidget(_typesLoading);
    flow->addWidget(_reloadTypes);
    _import->setObjectName(QStringLiteral("document-import-supplier"));
    // Decided once, here: _refresh changes the button's icon and whether it can be pressed, but
    // not whether it is shown.
    _import->setVisible(_workspace.supplierDocuments());
    _importing->setObjectName(QStringLiteral("document-importing"));
    flow->addWidget(_importing);
    flow->addWidget(_import);
    _new->setObjectName(QStringLiteral("document-new"));
    _new->setFixedWidth(110);
    flow->addWidget(_new);
    // Two sources, one slot: the documents part reports its lookups and loading, the filters
    // report the choice. Either change rereads both.
    connect(&_documents, &WorkspaceDocuments::changed, this, &WorkspaceDocumentCard::_refresh);
    connect(&_workspace.filters(), &WorkspaceFilters::changed, this, &WorkspaceDocumentCard::_refresh);
    // The card may be built before the signed-in user's language is taken.
    FervText::build(this, [this] {
        _customers->setDecoration(BvFieldDecoration{FervText::tr(QStringLiteral("Cliente"))});
        _types->setDecoration(BvFieldDecoration{FervText::tr(QStringLiteral("Tipo de documento"))});
        // The callback translates from the stored tip and not from the tooltip, which may already
        // be in another language.
        for (QToolButton *tool : {_reloadCustomers, _pick, _clear, _reloadTypes}) {
            tool->setToolTip(FervText::tr(tool->property("tip").toString()));
            // These buttons carry an icon and no text, so the tooltip just set also serves as
            // their name for assistive tools.
            tool->setAccessibleName(tool->toolTip());
        }
    });
    _refresh();
}

// Connects the import's progress to the card and refreshes at once, which is what enables the
// import button that the constructor's own refresh left disabled.
void WorkspaceDocumentCard::setSupplierImport(WorkspaceSupplierImport *import)
{
    _supplierImport = import;
    connect(import, &WorkspaceSupplierImport::changed, this, &WorkspaceDocumentCard::_refresh);
    _refresh();
}

// Writes the whole state into the controls at every call, with no comparison with what they show.
// The entries of each list are set before its value, so the value meets the list it belongs to.
void WorkspaceDocumentCard::_refresh()
{
    // Without a supplier import this is false, so the upload symbol stays and no spinner shows,
    // while the next line keeps the button disabled.
    const bool importing = _supplierImport && _supplierImport->importing();
    _import->setEnabled(_supplierImport && !importing);
    // A spinner in place of the upload symbol while an import starts; the
    // button is outlined, so its mark is teal on white.
    _import->setIcon(importing ? QIcon() : ShippedIcon::icon(QStringLiteral("upload")));
    _importing->setVisible(_workspace.supplierDocuments() && importing);

    const WorkspaceFilters::DocumentFilters &chosen = _workspace.filters().documentFilters();
    QList<BvValueListEntry> customers;
    for (const LookupEntry &entry : _documents.entities())
        customers.append({entry.code, entry.description});
    _customers->setEntries(customers);
    // A code made of blanks counts as no customer: "  " becomes empty, which empties the list and
    // hides the clear button.
    const QString code = chosen.entityCode.trimmed();
    _customers->setInitialValue(code.isEmpty() ? QVariant() : QVariant(code));
    _customers->setEnabled(!_documents.loadingEntities());
    // The spinner and the refresh button show in turn, so a second load cannot be started from
    // that button while one is running.
    _customersLoading->setVisible(_documents.loadingEntities());
    _reloadCustomers->setVisible(!_documents.loadingEntities());
    _clear->setVisible(!code.isEmpty());

    QList<BvValueListEntry> types;
    for (const LookupEntry &entry : _workspace.filters().documentTypes())
        types.append({entry.code, entry.description});
    _types->setEntries(types);
    const QString type = chosen.type.trimmed();
    // Stays without a value unless a case below sets it, so a type that is not among the entries
    // shows as an empty list and not as a code nobody can pick.
    QVariant shown;
    // The choice of all types is shown by its own text and is not put through documentTypeCode or
    // looked up among the entries by code.
    if (type == u"<Todos>") {
        shown = type;
    } else {
        // The filter's text is first reduced to a code, since the entries are compared by code.
        // The match is exact, so a difference in case leaves the list empty.
        const QString typeCode = WorkspaceFilters::documentTypeCode(type);
        for (const LookupEntry &entry : _workspace.filters().documentTypes()) {
            if (entry.code == typeCode)
                shown = typeCode;
        }
    }
    _types->setInitialValue(shown);
    // The list is locked while its entries load, so no type can be picked from entries about to be
    // replaced.
    _types->setEnabled(!_documents.loadingTypes());
    _typesLoading->setVisible(_documents.loadingTypes());
    _reloadTypes->setVisible(!_documents.loadingTypes());
}
