/*
 * Builds the requests of the salesperson terminal and turns their replies into rows, a customer
 * code or a bare completion. Each request starts at _request, gains its elements in sending order
 * and goes out through _rows or _answer, whose failures reach the caller unhandled.
 * _customerElements is the one table behind both saveEntity, which sends it, and savedEntity,
 * which tells what a later read of that customer should show, so a field changed there changes
 * both. Nothing is kept between calls.
 */
#include "pos/services/vendedor/pos_vendedor_service.h"

#include "models/entity_record_schema.h"
#include "pos/models/global_data.h"
#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/vendedor/vendedor_replies.h"

QCoro::Task<RowList> PosVendedorService::readVendedorLookup(GlobalData session, QString action, QString query,
                                                        std::optional<QString> state, bool includeVersion)
{
    PosServiceEnvelope envelope = _request(session, action.trimmed());
    // Marks the lookup as a read; the saves and the close below do not call this, as they change
    // data.
    envelope.readOnly();
    if (includeVersion)
        envelope.version(u"1.0");
    envelope.query(query.trimmed());
    if (state)
        envelope.element(u"State", state->trimmed());
    // The session may be moved away only here, since _request above still needed it. There is no
    // co_await in this method: it hands on the task that _rows makes.
    return _rows(std::move(session), std::move(envelope), tableOrEmpresaRows);
}

namespace {

// One element of SaveEntity: the name it travels under, the record key a
// customer read back holds its text by (none: a text the server fills in),
// and the text, trimmed.
struct CustomerElement {
    QString name;
    QString key;
    QString text;
};

QList<CustomerElement> _customerElements(const PosCustomerFields &f)
{
    // The customer record's English names, as the editors' saves send them.
    const auto twin = [](const char *key, const QString &text) {
        // The key doubles as the lookup into the schema: twinOf gives the name the element travels
        // under, and the key itself stays for savedEntity.
        const QString name = QString::fromLatin1(key);
        return CustomerElement{EntityRecordSchema::twinOf(name), name, text.trimmed()};
    };
    // For elements whose travelling name is stated outright instead of being looked up in the
    // schema.
    const auto as = [](const char *name, const char *key, const QString &text) {
        return CustomerElement{QString::fromLatin1(name), QString::fromLatin1(key), text.trimmed()};
    };
    // The order counts twice: elements are sent in it, and where two share a key savedEntity keeps
    // the first. Morada2 has no field on the screen and goes out empty.
    return {twin("Entidade", f.code),
            twin("Pais", f.country),
            twin("Nome", f.name),
            twin("Alias", f.alias),
            as("Type", "Tipo_Entidade", QStringLiteral("C")),
            twin("Actividade", f.activity),
            twin("Contribuinte", f.vatNumber),
            twin("Morada1", f.address),
            twin("Numero", f.number),
            twin("Morada2", {}),
            twin("Localidade", f.district),
            twin("Estado", f.state),
            twin("Municipio", f.city),
            twin("Codigo_Postal", f.zipCode),
            twin("Descricao_Postal", f.zip),
            twin("Nome_Contacto", f.contact),
            twin("Telefone", f.phone),
            twin("Telemovel", f.mobile),
            twin("E_Mail", f.email),
            twin("Observacoes", f.note),
            as("Date", "", {}), // the server dates the record
            twin("Inscricao_Estadual", f.stateRegistration),
            twin("Inscricao_Municipal", f.municipalRegistration),
            // Both registrations and the colour travel under both names.
            as("Inscricao_Estadual", "Inscricao_Estadual", f.stateRegistration),
            as("Inscricao_Municipal", "Inscricao_Municipal", f.municipalRegistration),
            twin("Cor", f.color),
            as("Cor", "Cor", f.color)};
}

bool _newCustomer(const PosCustomerFields &fields)
{
    // Trimmed first, so "", "  " and " 0 " all mean a new customer, while "00" is taken as an
    // existing code.
    const QString code = fields.code.trimmed();
    return code.isEmpty() || code == u"0";
}

} // namespace

QCoro::Task<QString> PosVendedorService::saveEntity(GlobalData session, CustomerFields f)
{
    PosServiceEnvelope envelope = _request(session, u"SaveEntity");
    // Only Query gets the "0" of a new customer; the code's own element further down carries the
    // trimmed field, empty in that case.
    envelope.version(u"2.0").query(_orDefault(f.code, QStringLiteral("0")));
    for (const CustomerElement &element : _customerElements(f))
        envelope.element(element.name, element.text);
    // A failed save throws here, so an empty result below means only that the accepted reply named
    // no code.
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    co_return VendedorReplies::firstResponseValue(reply);
}

WriteOutcomes::Sent PosVendedorService::savedEntity(const CustomerFields &fields)
{
    const bool isNew = _newCustomer(fields);
    WriteOutcomes::Sent sent;
    QStringList keys;
    // Of the 27 elements the date drops out for its empty key, and the second copies of both
    // registrations and the colour for a key already seen. That leaves 23 for an existing customer
    // and 22 for a new one.
    for (const CustomerElement &element : _customerElements(fields)) {
        // A new customer's code is the server's to give.
        if (element.key.isEmpty() || keys.contains(element.key) || (isNew && element.key == u"Entidade"))
            continue;
        keys.append(element.key);
        sent.add(EntityRecordSchema::readNames(element.key), element.text);
    }
    return sent;
}

QCoro::Task<> PosVendedorService::saveRequest(GlobalData session, QString addressCode, QString discount,
                                            QString customerCode, QString price, QString product, QString quantity,
                                            QString unit)
{
    PosServiceEnvelope envelope = _request(session, u"SaveRequest");
    // The parameters are seven strings in another order than these elements, so two swapped
    // arguments would still compile.
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed())
        .element(u"Product", product.trimmed())
        .element(u"Qty", _withPoint(quantity))
        .element(u"Price", _withPoint(price))
        .element(u"Type", _orDefault(unit, QStringLiteral("Un")))
        .element(u"Discount", _withPoint(discount));
    // The reply text is not used, but the wait is needed: it is what lets a refusal or a missing
    // reply throw to the caller.
    co_await _answer(session, std::move(envelope), Confirm::unfailed);
}

QCoro::Task<RowList> PosVendedorService::closeRequest(GlobalData session, QString addressCode, QString customerCode)
{
    PosServiceEnvelope envelope = _request(session, u"CloseRequest");
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed());
    // Kept outside the try on purpose of meaning: a failure here says the close was not confirmed
    // and must reach the caller, while one in reading the rows must not.
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    try {
        co_return tableOrEmpresaRows(reply);
    } catch (const std::exception &) {
        // Closed all the same: only the summary of the document is missing.
    }
    co_return RowList();
}
