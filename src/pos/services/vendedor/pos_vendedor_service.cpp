#include "pos/services/vendedor/pos_vendedor_service.h"

#include "models/entity_record_schema.h"
#include "pos/models/global_data.h"
#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/vendedor/vendedor_replies.h"

QCoro::Task<RowList> PosVendedorService::readVendedorLookup(GlobalData session, QString action, QString query,
                                                        std::optional<QString> state, bool includeVersion)
{
    PosServiceEnvelope envelope = _request(session, action.trimmed());
    envelope.readOnly();
    if (includeVersion)
        envelope.version(u"1.0");
    envelope.query(query.trimmed());
    if (state)
        envelope.element(u"State", state->trimmed());
    return _rows(std::move(session), std::move(envelope), tableOrEmpresaRows);
}

QCoro::Task<QString> PosVendedorService::saveEntity(GlobalData session, CustomerFields f)
{
    // The customer record's English names, as the editors' saves send them.
    const auto name = [](const char *key) { return EntityRecordSchema::twinOf(QString::fromLatin1(key)); };
    PosServiceEnvelope envelope = _request(session, u"SaveEntity");
    envelope.version(u"2.0")
        .query(_orDefault(f.code, QStringLiteral("0")))
        .element(name("Entidade"), f.code.trimmed())
        .element(name("Pais"), f.country.trimmed())
        .element(name("Nome"), f.name.trimmed())
        .element(name("Alias"), f.alias.trimmed())
        .element(u"Type", u"C")
        .element(name("Actividade"), f.activity.trimmed())
        .element(name("Contribuinte"), f.vatNumber.trimmed())
        .element(name("Morada1"), f.address.trimmed())
        .element(name("Numero"), f.number.trimmed())
        .element(name("Morada2"), u"")
        .element(name("Localidade"), f.district.trimmed())
        .element(name("Estado"), f.state.trimmed())
        .element(name("Municipio"), f.city.trimmed())
        .element(name("Codigo_Postal"), f.zipCode.trimmed())
        .element(name("Descricao_Postal"), f.zip.trimmed())
        .element(name("Nome_Contacto"), f.contact.trimmed())
        .element(name("Telefone"), f.phone.trimmed())
        .element(name("Telemovel"), f.mobile.trimmed())
        .element(name("E_Mail"), f.email.trimmed())
        .element(name("Observacoes"), f.note.trimmed())
        .element(u"Date", u"")
        .element(name("Inscricao_Estadual"), f.stateRegistration.trimmed())
        .element(name("Inscricao_Municipal"), f.municipalRegistration.trimmed())
        // Both registrations and the colour travel under both names.
        .element(u"Inscricao_Estadual", f.stateRegistration.trimmed())
        .element(u"Inscricao_Municipal", f.municipalRegistration.trimmed())
        .element(name("Cor"), f.color.trimmed())
        .element(u"Cor", f.color.trimmed());
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    co_return VendedorReplies::firstResponseValue(reply);
}

QCoro::Task<> PosVendedorService::saveRequest(GlobalData session, QString addressCode, QString discount,
                                            QString customerCode, QString price, QString product, QString quantity,
                                            QString unit)
{
    PosServiceEnvelope envelope = _request(session, u"SaveRequest");
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed())
        .element(u"Product", product.trimmed())
        .element(u"Qty", _withPoint(quantity))
        .element(u"Price", _withPoint(price))
        .element(u"Type", _orDefault(unit, QStringLiteral("Un")))
        .element(u"Discount", _withPoint(discount));
    co_await _answer(session, std::move(envelope), Confirm::unfailed);
}

QCoro::Task<RowList> PosVendedorService::closeRequest(GlobalData session, QString addressCode, QString customerCode)
{
    PosServiceEnvelope envelope = _request(session, u"CloseRequest");
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed());
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    try {
        co_return tableOrEmpresaRows(reply);
    } catch (const std::exception &) {
        // Closed all the same: only the summary of the document is missing.
    }
    co_return RowList();
}
