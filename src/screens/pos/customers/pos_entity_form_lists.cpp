// The customer card's value lists: read once when the card opens (the
// states and municipalities again as the country and state change), each
// with the record's current code kept when the server does not list it.
#include "screens/pos/customers/pos_entity_form_lists.h"

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_tax_id.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

namespace {

// Columns tried for a value's description, the states and municipalities included. The VAT codes
// pass a list of their own, with Iva and Taxa in place of the names.
const QStringList _descriptionKeys{"Descricao", "Description", "Nome", "Name"};

} // namespace

PosEntityFormLists::PosEntityFormLists(PosEntityFormController &owner) : _owner(owner) { }

const QList<LookupEntry> &PosEntityFormLists::list(List which) const
{
    // The enumerator is the index into the array, which has 8 slots for the 8 values of List. A
    // new enumerator needs a larger array too, or this reads past its end.
    return _lists[std::size_t(which)];
}

void PosEntityFormLists::choose(const QString &key, const QString &code)
{
    // A choice made while a save runs is dropped whole: no field changes and no list is read.
    if (_owner._saving)
        return;
    _owner._write(key, code);
    if (key == u"Pais") {
        // Both codes belong to the former country. They are emptied before the states are read, or
        // withCurrent() would put the old state at the head of the new country's list.
        _owner._write(QStringLiteral("Estado"), QStringLiteral(""));
        _owner._write(QStringLiteral("Municipio"), QStringLiteral(""));
        // The EU note names the country and number of an earlier check, so it no longer fits. On
        // an existing customer the notes stay as they are.
        if (_owner._isNew)
            _owner.taxId().clearViesObservation();
        _lists[std::size_t(List::states)].clear();
        _lists[std::size_t(List::cities)].clear();
        // A check still waiting for its answer was made for the former country. Its result must
        // not reach the card, and its error must not stay beside the new country.
        _owner.taxId().drop();
        Q_EMIT _owner.changed();
        // The read goes on after this method returns, and the card shows empty lists meanwhile.
        // With an emptied country loadStates() returns at once and both lists stay empty.
        TaskStarter::start(&_owner, loadStates());
    } else if (key == u"Estado") {
        _owner._write(QStringLiteral("Municipio"), QStringLiteral(""));
        _lists[std::size_t(List::cities)].clear();
        Q_EMIT _owner.changed();
        TaskStarter::start(&_owner, loadCities());
    } else {
        Q_EMIT _owner.changed();
    }
}

QCoro::Task<RowList> PosEntityFormLists::read(QString name, QString query)
{
    try {
        RowList rows = co_await _owner._callbacks.lookup(name, query);
        co_return rows;
    } catch (...) {
        // Any failure ends here, whatever its type, so the callers need no handling of their own
        // but cannot tell a failed read from a list without rows.
        co_return RowList(); // a list that cannot be read stays empty
    }
}

QCoro::Task<> PosEntityFormLists::loadLookups()
{
    _lookupsLoading = true;
    Q_EMIT _owner.changed();
    // The six reads run one after another, each awaited before the next starts, and nothing is
    // stored until the last is back.
    const RowList countries = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Paises"), QStringLiteral("PT")));
    const RowList activities = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Actividades"), QStringLiteral("PT")));
    const RowList entityTypes = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Tipos_Entidade"), QStringLiteral("PT")));
    const RowList priceTypes = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Tipos_Preco"), QString()));
    const RowList paymentTerms = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Prazos_Pagamento"), QString()));
    const RowList vatCodes = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Ivas_Empresa"), QString()));

    // The current code is read from the card here, after the waits, so a value chosen while the
    // lists were loading is the one kept.
    auto set = [this](List which, const RowList &rows, const QStringList &codeKeys, const QStringList &descriptions,
                      const QString &current) {
        _lists[std::size_t(which)] = withCurrent(parseLookup(rows, codeKeys, descriptions), current);
    };
    set(List::countries, countries, {"Pais", "PAIS", "Country", "Codigo", "Code"}, _descriptionKeys,
        _owner.field(QStringLiteral("Pais")));
    set(List::activities, activities, {"Actividade", PosEntityFormController::bvText(QStringLiteral("activity")), "Activity", "Codigo", "Code"},
        _descriptionKeys, _owner.field(QStringLiteral("Actividade")));
    // The parsed list is held apart because the default type below comes from it. The current type
    // is kept from _type, as the other lists keep the code in their field.
    const QList<LookupEntry> parsedTypes = parseLookup(entityTypes, {"Tipo_Entidade", "Tipo", "Codigo", "Code"},
                                                  _descriptionKeys);
    _lists[std::size_t(List::entityTypes)] = withCurrent(parsedTypes, _owner._type);
    set(List::priceTypes, priceTypes, {"Tipo_Preco", "Codigo", "Code"}, _descriptionKeys,
        _owner.field(QStringLiteral("Tipo_Preco")));
    set(List::paymentTerms, paymentTerms, {"Prazo_Pagamento", "Codigo", "Code"}, _descriptionKeys,
        _owner.field(QStringLiteral("Prazo_Pagamento")));
    set(List::vatCodes, vatCodes, {"Codigo_Iva_Empresa", "Codigo", "Code"}, {"Descricao", "Description", "Iva", "Taxa"},
        _owner.field(QStringLiteral("Codigo_Iva_Empresa")));
    // A card without a type takes the first one listed. An empty list, as after a failed read,
    // leaves the type empty.
    if (_owner._type.isEmpty() && !parsedTypes.isEmpty())
        _owner._type = parsedTypes.first().code;
    // The flag covers the six lists above; the states and municipalities are read after it is
    // down.
    _lookupsLoading = false;
    Q_EMIT _owner.changed();
    co_await loadStates();
    // The record's municipality shows by its name, not as a bare code.
    if (!_owner.field(QStringLiteral("Estado")).trimmed().isEmpty())
        co_await loadCities();
}

QCoro::Task<> PosEntityFormLists::loadStates()
{
    // The country asked for is kept as a copy, to be compared with the field once the answer is
    // back.
    const QString country = _owner.field(QStringLiteral("Pais")).trimmed();
    if (country.isEmpty())
        co_return;
    const RowList rows = co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Estados"), country));
    if (_owner.field(QStringLiteral("Pais")).trimmed() != country)
        co_return; // the country changed meanwhile
    _lists[std::size_t(List::states)] = withCurrent(
        parseLookup(rows, {"Estado", "State", "Codigo", "Code"}, _descriptionKeys), _owner.field(QStringLiteral("Estado")));
    Q_EMIT _owner.changed();
}

QCoro::Task<> PosEntityFormLists::loadCities()
{
    const QString country = _owner.field(QStringLiteral("Pais")).trimmed();
    const QString state = _owner.field(QStringLiteral("Estado")).trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    // The query joins both codes with a bar: country "PT" and state "11" ask for "PT|11".
    const RowList rows =
        co_await whileAlive(&_owner, read(QStringLiteral("Soap_Bv.Ver_Municipios"), country + u'|' + state));
    // The rows belong to the pair that was asked for. If either code changed during the wait they
    // are dropped, and the list stays as the newer choice left it.
    if (_owner.field(QStringLiteral("Pais")).trimmed() != country
        || _owner.field(QStringLiteral("Estado")).trimmed() != state)
        co_return;
    _lists[std::size_t(List::cities)] = withCurrent(
        parseLookup(rows, {"Municipio", "Cidade", "City", "Codigo", "Code"}, _descriptionKeys),
        _owner.field(QStringLiteral("Municipio")));
    Q_EMIT _owner.changed();
}

QList<LookupEntry> PosEntityFormLists::parseLookup(const RowList &rows, const QStringList &codeKeys,
                                                   const QStringList &descriptionKeys)
{
    // The card describes a value without a description by its code.
    return LookupValues::parse(rows, codeKeys, descriptionKeys, QString());
}

QList<LookupEntry> PosEntityFormLists::withCurrent(const QList<LookupEntry> &list, const QString &current)
{
    // A blank code, or one of spaces, adds no entry.
    const QString code = current.trimmed();
    if (code.isEmpty())
        return list;
    for (const LookupEntry &value : list) {
        // The list's own spelling wins: with "PT" listed, a current " pt " returns the list
        // unchanged.
        if (value.code.compare(code, Qt::CaseInsensitive) == 0)
            return list;
    }
    // The unlisted code goes first and serves as its own description: "XX" with PT and ES listed
    // gives XX, PT, ES. Without it the card could not show the value the record holds.
    QList<LookupEntry> withIt{{code, code}};
    withIt += list;
    return withIt;
}
