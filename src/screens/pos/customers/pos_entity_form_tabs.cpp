// The customer card's sub-record tabs: what each reads and writes, and the
// rows read so far.
#include "screens/pos/customers/pos_entity_form_tabs.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/transport/pos_error.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

#include <QPointer>

namespace {

// The tabs: read action, strip label, write kind and new-row button.
struct TabInfo {
    // The number selectTab() and the row store use. The numbers have gaps, so the table is
    // searched and not indexed.
    int number;
    const char *action;
    const char *label;
    // Last part of the write action's name; empty for a tab that has no writes, as for its button
    // below.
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
    // Tab 0 and unknown numbers end here. The empty action is what makes loadTab() leave them
    // alone.
    return {0, "", "record", "", ""};
}

const QStringList _descriptionKeys{"Descricao", "Description", "Nome", "Name"};

// The names a tab's rows give a dialog field under, its own first.
QStringList _rowNames(const QString &field)
{
    // The names serve two purposes: tabDialogFields() takes the first that holds text, and
    // _expected() hands over all of them to find a sent value in the rows read back. A name added
    // here changes both.
    static const QHash<QString, QStringList> names{{"Contacto", {"Contacto", "Codigo_Contacto", "Codigo"}},
                                                   {"Nome", {"Nome", "Nome_Contacto"}},
                                                   {"Observacoes", {"Observacoes", "Nota"}},
                                                   {"Morada", {"Morada", "Morada1"}},
                                                   {"Numero", {"Numero", "N"}},
                                                   {"Codigo_Postal", {"Codigo_Postal", "CP"}}};
    // A field without an entry goes by its own name alone.
    return names.value(field, QStringList{field});
}

// A sub-record's identity in its tab: the contact's code, the address's.
QString _contactKey(const Row &row)
{
    // Applied to the rows read and to the dialog's fields alike, so both sides of a comparison
    // give the key in the same trimmed form.
    return row.firstNonBlank(_rowNames(QStringLiteral("Contacto"))).trimmed();
}

QString _addressKey(const Row &row)
{
    return row.value(u"Codigo_Morada").trimmed();
}

} // namespace

PosEntityFormTabs::PosEntityFormTabs(PosEntityFormController &owner) : _owner(owner) { }

bool PosEntityFormTabs::tabEnabled(int tab) const
{
    // The sub-records hang on a stored customer's code, so a new customer has the record tab
    // alone.
    return tab == 0 || !_owner.isNew();
}

const QList<int> &PosEntityFormTabs::numbers()
{
    // Apart from 0 these are the numbers in the table of _tab(). A new tab must be added in both
    // places, or selectTab() turns it into 0.
    static const QList<int> numbers{0, 1, 2, 3, 8, 9};
    return numbers;
}

void PosEntityFormTabs::selectTab(int tab)
{
    // An unknown number falls back to the record, while a disabled tab leaves the selection as it
    // is: 5 selects 0, but 2 on a new customer changes nothing.
    if (!numbers().contains(tab))
        tab = 0;
    if (!tabEnabled(tab))
        return;
    _tabIndex = tab;
    Q_EMIT _owner.changed();
    // The card hears of the new tab before its rows are there. For a tab already read loadTab()
    // returns at once.
    if (tab > 0)
        TaskStarter::start(&_owner, loadTab(tab));
}

std::optional<RowList> PosEntityFormTabs::tabRows(int tab) const
{
    // None and an empty list differ: none means not read yet or failed, an empty list was read and
    // has no rows.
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
    // A tab with stored rows is not read again; reloadTab() removes them first for that reason.
    if (_owner._isNew || code.isEmpty() || _tabRows.contains(tab) || tabAction(tab).isEmpty())
        co_return;
    // The controller owns this object, so once the card is gone the members here are gone too. The
    // pointer is tested after the wait, before any of them is touched.
    const QPointer<PosEntityFormController> self(&_owner);
    _tabLoading = true;
    _tabError.reset();
    Q_EMIT _owner.changed();
    // The failure is carried out of the handler so that the test for a closed card comes before
    // the error is written.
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
    // Without this loadTab() would find the rows and return. Until the new ones arrive tabRows()
    // gives none, also when the read fails.
    _tabRows.remove(tab);
    Q_EMIT _owner.changed();
    co_await loadTab(tab);
}

Row PosEntityFormTabs::tabDialogFields(int tab, const Row &row) const
{
    // The customer's code goes into the fields for each tab, also when the row is empty and
    // nothing else is known.
    Row fields{{QStringLiteral("Entidade"), _owner.entityCode()}};
    auto add = [&](const QString &key) {
        QString value = QStringLiteral("");
        // The first name with text wins: a row with no Numero but N "12" gives the dialog Numero
        // "12". The value is copied untrimmed, and when all names are blank the field is still
        // there, empty.
        for (const QString &candidate : _rowNames(key)) {
            if (!row.value(candidate).trimmed().isEmpty()) {
                value = row.value(candidate);
                break;
            }
        }
        fields.insert(key, value);
    };
    // An empty row stands for a new sub-record. Its own code is then left out of the fields, while
    // the other fields are there and empty.
    const bool existing = !row.isEmpty();
    if (tab == 1) {
        if (existing)
            add("Contacto");
        for (const char *key : {"Nome", "Observacoes", "Sistema", "Data"})
            add(key);
    } else if (tab == 2) {
        if (existing)
            add("Codigo_Morada");
        for (const char *key : {"Morada", "Numero", "Morada2", "Localidade", "Pais", "Estado", "Municipio",
                                "Codigo_Postal", "Descricao_Postal", "Vendedor", "Sistema"})
            add(key);
    } else if (tab == 9) {
        // The map point's address is read under its own name only.
        const QString address = row.value(u"Morada");
        fields.insert(QStringLiteral("Morada"), address.trimmed().isEmpty() ? QStringLiteral("") : address);
    }
    return fields;
}

QCoro::Task<QHash<QString, QList<LookupEntry>>> PosEntityFormTabs::tabDialogLookups(int tab, Row fields)
{
    QHash<QString, QList<LookupEntry>> lookups;
    // The address dialog alone has value lists; the others get an empty map.
    if (tab != 2)
        co_return lookups;
    // The countries come from the card's list, not from a new read. While that list is still empty
    // the address's own country is the one entry.
    lookups.insert(QStringLiteral("Pais"),
                   PosEntityFormLists::withCurrent(_owner.lists().list(PosEntityFormController::List::countries),
                                                        fields.value(u"Pais")));
    const QString country = fields.value(u"Pais");
    const QString state = fields.value(u"Estado");
    // The states and municipalities follow the address's country and state, which can differ from
    // the customer's. The card's own lists are not touched.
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

QCoro::Task<std::optional<RowList>> PosEntityFormTabs::_readRows(int tab, QString code)
{
    try {
        // The callback is called directly: the lists' read() turns a failure into an empty list,
        // which would pass here for a tab without rows and make an existing row look new.
        RowList rows = co_await _owner._callbacks.lookup(tabAction(tab), code);
        co_return rows;
    } catch (const PosSessionExpiredException &) {
        // An expired session goes on to the caller. Other failures become none, so that a failed
        // read does not stop a write.
        throw;
    } catch (...) {
        // Should the write bring no clear answer, it cannot be told.
    }
    co_return std::nullopt;
}

WriteOutcomes::Expected PosEntityFormTabs::_expected(int tab, const QString &operation, const Row &fields)
{
    // The key function tells which row is which in the two reads. Contacts and addresses have one;
    // for other tabs it stays empty.
    const WriteOutcomes::RowKey key = tab == 1 ? WriteOutcomes::RowKey(_contactKey)
        : tab == 2                            ? WriteOutcomes::RowKey(_addressKey)
                                              : WriteOutcomes::RowKey();
    // A map point has no key of its own in the list: nothing tells it.
    if (!key)
        return WriteOutcomes::Expected::unknowable();
    // A removal is told by the key alone, a change by the key and the sent values. An operation
    // with another name counts as a new row, which is looked for by its values.
    if (operation == u"Eliminar")
        return WriteOutcomes::Expected::removed(key, key(fields));
    // The fields as the request carries them; the customer's code is the
    // list's own query, which its rows need not repeat.
    WriteOutcomes::Sent sent;
    for (const auto &[name, value] : PosBvEntityService::_usableFields(fields)) {
        // Each value goes in with all the names its field may have in the rows, since the list can
        // give Nome as Nome_Contacto.
        if (name != u"Entidade")
            sent.add(_rowNames(name), value);
    }
    if (operation == u"Alterar")
        return WriteOutcomes::Expected::changed(key, key(fields), sent);
    return WriteOutcomes::Expected::added(key, sent);
}

QCoro::Task<> PosEntityFormTabs::executeTab(int tab, QString operation, Row fields)
{
    // "Alterar" on tab 2 gives "Soap_Bv.Alterar_Morada".
    const QString action = QStringLiteral("Soap_Bv.") + operation + u'_' + tabWriteKind(tab);
    const QString code = _owner.entityCode();
    const QPointer<PosEntityFormController> self(&_owner);
    // The tab's rows as the write starts: a write with no clear answer is
    // told from them.
    const std::optional<RowList> before = co_await whileAlive(self, _readRows(tab, code));
    std::exception_ptr failure;
    try {
        co_await whileAlive(self, _owner._callbacks.execute(action, code, fields));
        // A clear success leaves the stored rows alone; reloadTab() is there to read them again.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure with a clear outcome goes to the caller unchanged, with no second read.
    if (!_unknown(failure))
        std::rethrow_exception(failure);
    WriteOutcomes::Reread found = WriteOutcomes::Reread::unclear; // nothing read before to tell it by
    if (before) {
        const std::optional<RowList> after = co_await whileAlive(self, _readRows(tab, code));
        // With both reads at hand the rows are compared with what was sent. When the second read
        // fails there is nothing to compare, and the result says so.
        found = after ? _expected(tab, operation, fields).in(*before, *after) : WriteOutcomes::Reread::failed;
        if (after) {
            // The tab shows what was read, for the user to check.
            _tabRows.insert(tab, *after);
            Q_EMIT _owner.changed();
        }
    }
    const QString text = WriteOutcomes::rereadText(found);
    // Only a write seen in the rows counts as done. Otherwise the error keeps the unknown outcome,
    // so the caller does not take it for a refusal.
    if (found != WriteOutcomes::Reread::shown)
        throw PosEntityActionError(text, WriteOutcome::unknown);
    Q_EMIT _owner.notice(text);
}

bool PosEntityFormTabs::_unknown(const std::exception_ptr &failure)
{
    try {
        // Throwing the held failure again is the way to see its type. Another type than
        // PosEntityActionError gives false, and executeTab() then passes it on as it is.
        std::rethrow_exception(failure);
    } catch (const PosEntityActionError &error) {
        return error.outcome() == WriteOutcome::unknown;
    } catch (...) {
    }
    return false;
}
