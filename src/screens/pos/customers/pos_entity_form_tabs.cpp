// The customer card's sub-record tabs: what each reads and writes, and the
// rows read so far.
#include "screens/pos/customers/pos_entity_form_tabs.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

#include <QPointer>

namespace {

// The tabs: read action, strip label, write kind and new-row button.
struct TabInfo {
    int number;
    const char *action;
    const char *label;
    const char *writeKind;
    const char *newButton;
};

TabInfo _tab(int number)
{
    static const TabInfo tabs[] = {
        {1, "Soap_Bv.Ver_Contactos", "contacts", "Contacto", "newContact"},
        {2, "Soap_Bv.Ver_Moradas", "addresses", "Morada", "newAddress"},
        {3, "Soap_Bv.Ver_Marca_Modelo", "brandModel", "", ""},
        {8, "Soap_Bv.Ver_Precos", "prices", "", ""},
        {9, "Soap_Bv.Ver_Maps", "maps", "Maps", "editMaps"},
    };
    for (const TabInfo &tab : tabs) {
        if (tab.number == number)
            return tab;
    }
    return {0, "", "record", "", ""};
}

const QStringList _descriptionKeys{"Descricao", "Description", "Nome", "Name"};

} // namespace

PosEntityFormTabs::PosEntityFormTabs(PosEntityFormController &owner) : _owner(owner) { }

bool PosEntityFormTabs::tabEnabled(int tab) const
{
    return tab == 0 || !_owner.isNew();
}

const QList<int> &PosEntityFormTabs::numbers()
{
    static const QList<int> numbers{0, 1, 2, 3, 8, 9};
    return numbers;
}

void PosEntityFormTabs::selectTab(int tab)
{
    if (!numbers().contains(tab))
        tab = 0;
    if (!tabEnabled(tab))
        return;
    _tabIndex = tab;
    Q_EMIT _owner.changed();
    if (tab > 0)
        TaskStarter::start(&_owner, loadTab(tab));
}

std::optional<RowList> PosEntityFormTabs::tabRows(int tab) const
{
    const auto found = _tabRows.constFind(tab);
    if (found == _tabRows.constEnd())
        return std::nullopt;
    return *found;
}

QString PosEntityFormTabs::tabAction(int tab)
{
    return _tab(tab).action;
}

QString PosEntityFormTabs::tabLabelKey(int tab)
{
    return _tab(tab).label;
}

QString PosEntityFormTabs::tabWriteKind(int tab)
{
    return _tab(tab).writeKind;
}

QString PosEntityFormTabs::newButtonKey(int tab)
{
    return _tab(tab).newButton;
}

QCoro::Task<> PosEntityFormTabs::loadTab(int tab)
{
    const QString code = _owner.entityCode();
    if (_owner._isNew || code.isEmpty() || _tabRows.contains(tab) || tabAction(tab).isEmpty())
        co_return;
    const QPointer<PosEntityFormController> self(&_owner);
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT _owner.changed();
    std::exception_ptr failure;
    RowList rows;
    try {
        rows = co_await _owner._callbacks.lookup(tabAction(tab), code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        _tabError = PosEntityFormController::errorText(failure); // not stored: the next selection reads again
    else
        _tabRows.insert(tab, rows);
    _tabLoading = false;
    Q_EMIT _owner.changed();
}

QCoro::Task<> PosEntityFormTabs::reloadTab(int tab)
{
    _tabRows.remove(tab);
    Q_EMIT _owner.changed();
    co_await loadTab(tab);
}

Row PosEntityFormTabs::tabDialogFields(int tab, const Row &row) const
{
    Row fields{{QStringLiteral("Entidade"), _owner.entityCode()}};
    auto add = [&](const QString &key, const QStringList &keys) {
        QString value = QStringLiteral("");
        for (const QString &candidate : keys) {
            if (!row.value(candidate).trimmed().isEmpty()) {
                value = row.value(candidate);
                break;
            }
        }
        fields.insert(key, value);
    };
    const bool existing = !row.isEmpty();
    if (tab == 1) {
        if (existing)
            add("Contacto", {"Contacto", "Codigo_Contacto", "Codigo"});
        add("Nome", {"Nome", "Nome_Contacto"});
        add("Observacoes", {"Observacoes", "Nota"});
        add("Sistema", {"Sistema"});
        add("Data", {"Data"});
    } else if (tab == 2) {
        if (existing)
            add("Codigo_Morada", {"Codigo_Morada"});
        add("Morada", {"Morada", "Morada1"});
        add("Numero", {"Numero", "N"});
        for (const char *key : {"Morada2", "Localidade", "Pais", "Estado", "Municipio"})
            add(key, {key});
        add("Codigo_Postal", {"Codigo_Postal", "CP"});
        for (const char *key : {"Descricao_Postal", "Vendedor", "Sistema"})
            add(key, {key});
    } else if (tab == 9) {
        add("Morada", {"Morada"});
    }
    return fields;
}

QCoro::Task<QHash<QString, QList<LookupEntry>>> PosEntityFormTabs::tabDialogLookups(int tab, Row fields)
{
    QHash<QString, QList<LookupEntry>> lookups;
    if (tab != 2)
        co_return lookups;
    lookups.insert(QStringLiteral("Pais"),
                   PosEntityFormLists::withCurrent(_owner.lists().list(PosEntityFormController::List::countries),
                                                        fields.value(u"Pais")));
    const QString country = fields.value(u"Pais");
    const QString state = fields.value(u"Estado");
    const RowList states = co_await whileAlive(&_owner, _owner.lists().read(QStringLiteral("Soap_Bv.Ver_Estados"), country));
    lookups.insert(QStringLiteral("Estado"),
                   PosEntityFormLists::withCurrent(PosEntityFormLists::parseLookup(states, {"Estado", "State", "Codigo", "Code"}, _descriptionKeys), state));
    const RowList cities = co_await whileAlive(&_owner, _owner.lists().read(QStringLiteral("Soap_Bv.Ver_Municipios"), country + u'|' + state));
    lookups.insert(QStringLiteral("Municipio"),
                   PosEntityFormLists::withCurrent(PosEntityFormLists::parseLookup(cities, {"Municipio", "Cidade", "City", "Codigo", "Code"}, _descriptionKeys),
                               fields.value(u"Municipio")));
    const RowList sellers = co_await whileAlive(&_owner, _owner.lists().read(QStringLiteral("Soap_Bv.Ver_Vendedores"), QString()));
    lookups.insert(QStringLiteral("Vendedor"),
                   PosEntityFormLists::withCurrent(PosEntityFormLists::parseLookup(sellers, {"Utilizador", "User", "Codigo", "Code"}, _descriptionKeys),
                               fields.value(u"Vendedor")));
    co_return lookups;
}

QCoro::Task<> PosEntityFormTabs::executeTab(int tab, QString operation, Row fields)
{
    const QString action = QStringLiteral("Soap_Bv.") + operation + u'_' + tabWriteKind(tab);
    co_await _owner._callbacks.execute(action, _owner.entityCode(), fields);
}
