// Entity, stock, order, report, history and e-mail operations of the point
// of sale: each sends one request and hands the reply back unread.
#include "pos/models/global_data.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/transport/pos_service.h"
#include "support/argument_exception.h"

namespace {

QString _orDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Amounts and quantities travel with a point.
QString _withPoint(const QString &text)
{
    QString trimmed = text.trimmed();
    trimmed.replace(u',', u'.');
    return trimmed;
}

} // namespace

QCoro::Task<std::optional<QString>> PosService::_searchParties(GlobalData session, QString action, QString search)
{
    return send(session, _request(session, action).version(u"2.0").query(search.trimmed()));
}

QCoro::Task<std::optional<QString>> PosService::searchEntities(GlobalData session, QString search)
{
    return _searchParties(std::move(session), QStringLiteral("ReadEntity"), std::move(search));
}

QCoro::Task<std::optional<QString>> PosService::searchSuppliers(GlobalData session, QString search)
{
    return _searchParties(std::move(session), QStringLiteral("ReadSupplier"), std::move(search));
}

QCoro::Task<std::optional<QString>> PosService::readEntityDetail(GlobalData session, QString customerCode)
{
    // Version 1.0 of ReadEntity asks for one full record.
    return send(session, _request(session, u"ReadEntity").version(u"1.0").query(customerCode.trimmed()));
}

QCoro::Task<std::optional<QString>> PosService::readEntityAddresses(GlobalData session, QString customerCode)
{
    return send(
        session,
        _request(session, u"ReadAddress").version(u"2.0").query(u"").element(u"Entity", customerCode.trimmed()));
}

QCoro::Task<std::optional<QString>> PosService::readVendorLookup(GlobalData session, QString action, QString query,
                                                                 std::optional<QString> state, bool includeVersion)
{
    PosServiceEnvelope envelope = _request(session, action.trimmed());
    if (includeVersion)
        envelope.version(u"1.0");
    envelope.query(query.trimmed());
    if (state)
        envelope.element(u"State", state->trimmed());
    return send(std::move(session), std::move(envelope));
}

QCoro::Task<std::optional<QString>> PosService::saveEntity(GlobalData session, EntityFields f)
{
    return send(session,
                _request(session, u"SaveEntity")
                    .version(u"2.0")
                    .query(_orDefault(f.code, QStringLiteral("0")))
                    .element(u"Entity", f.code.trimmed())
                    .element(u"Country", f.country.trimmed())
                    .element(u"Name", f.name.trimmed())
                    .element(u"Alias", f.alias.trimmed())
                    .element(u"Type", u"C")
                    .element(u"Activity", f.activity.trimmed())
                    .element(u"VatNumber", f.vatNumber.trimmed())
                    .element(u"Address", f.address.trimmed())
                    .element(u"Number", f.number.trimmed())
                    .element(u"Address_", u"")
                    .element(u"District", f.district.trimmed())
                    .element(u"State", f.state.trimmed())
                    .element(u"City", f.city.trimmed())
                    .element(u"ZipCode", f.zipCode.trimmed())
                    .element(u"Zip", f.zip.trimmed())
                    .element(u"Contact", f.contact.trimmed())
                    .element(u"Phone", f.phone.trimmed())
                    .element(u"Mobile", f.mobile.trimmed())
                    .element(u"Email", f.email.trimmed())
                    .element(u"Note", f.note.trimmed())
                    .element(u"Date", u"")
                    .element(u"StateRegistration", f.stateRegistration.trimmed())
                    .element(u"MunicipalRegistration", f.municipalRegistration.trimmed())
                    .element(u"Inscricao_Estadual", f.stateRegistration.trimmed())
                    .element(u"Inscricao_Municipal", f.municipalRegistration.trimmed())
                    .element(u"Color", f.color.trimmed())
                    .element(u"Cor", f.color.trimmed()));
}

QCoro::Task<std::optional<QString>> PosService::saveStock(GlobalData session, QString supplierCode,
                                                          QString grossQuantity, QString quantity, QString operation,
                                                          QString product, QString unit)
{
    return send(session,
                _request(session, u"SaveStock")
                    .version(u"2.0")
                    .query(operation.trimmed())
                    .element(u"Entity", _orDefault(supplierCode, QStringLiteral("0")))
                    .element(u"Product", product.trimmed())
                    .element(u"Qty", _withPoint(quantity))
                    .element(u"GrossQty", _withPoint(grossQuantity))
                    .element(u"Type", _orDefault(unit, QStringLiteral("Un"))));
}

QCoro::Task<std::optional<QString>> PosService::saveRequest(GlobalData session, QString addressCode, QString discount,
                                                            QString customerCode, QString price, QString product,
                                                            QString quantity, QString unit)
{
    return send(session,
                _request(session, u"SaveRequest")
                    .version(u"2.0")
                    .query(u"Encomenda")
                    .element(u"Entity", customerCode.trimmed())
                    .element(u"Address", addressCode.trimmed())
                    .element(u"Product", product.trimmed())
                    .element(u"Qty", _withPoint(quantity))
                    .element(u"Price", _withPoint(price))
                    .element(u"Type", _orDefault(unit, QStringLiteral("Un")))
                    .element(u"Discount", _withPoint(discount)));
}

QCoro::Task<std::optional<QString>> PosService::closeRequest(GlobalData session, QString addressCode,
                                                             QString customerCode)
{
    return send(session,
                _request(session, u"CloseRequest")
                    .version(u"2.0")
                    .query(u"Encomenda")
                    .element(u"Entity", customerCode.trimmed())
                    .element(u"Address", addressCode.trimmed()));
}

QCoro::Task<std::optional<QString>> PosService::getPosReport(GlobalData session, QString reportId)
{
    return send(session, _request(session, u"Pos.Report").version(u"1.0").query(reportId));
}

QCoro::Task<std::optional<QString>> PosService::getHistoricoUltimos50(GlobalData session)
{
    return send(session, _request(session, u"POS.Get").version(u"0.2").query(u"%"));
}

QCoro::Task<std::optional<QString>> PosService::getDocumentEmailPayload(GlobalData session, QString documentId,
                                                                        QString languageCode)
{
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(documentId);
    if (!id)
        throw ArgumentException(QStringLiteral("O envio por email exige o ID interno numérico do talão."),
                                QStringLiteral("documentId"), documentId);
    PosServiceEnvelope envelope = _request(session, u"ReadDocumentEmailPayload");
    envelope.version(u"1.0")
        .query(*id)
        .element(u"Document", *id)
        .element(u"Codigo_Lingua", _orDefault(languageCode, session.codigoLingua()));
    std::optional<QString> reply = co_await send(session, std::move(envelope));
    co_return reply;
}

QCoro::Task<std::optional<QString>> PosService::searchDocumentEmailsByVat(GlobalData session, QString vatNumber)
{
    const QString vat = vatNumber.trimmed();
    return send(session,
                _request(session, u"POS.Email.Candidates").version(u"1.0").query(vat).element(u"VatNumber", vat));
}
