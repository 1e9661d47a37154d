// Entity, stock, order, report, history and e-mail operations of the point
// of sale: each sends one request and completes with what the reply says.
#include "models/entity_record_schema.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/mail/pos_email_suggestion_service.h"
#include "pos/services/reports/pos_report_format.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/vendedor/vendor_replies.h"
#include "services/entity_tax_id_service.h"
#include "support/argument_exception.h"

namespace {

// Blank counts as missing: "  " gives the fallback, while " 12 " gives "12". The fallback itself
// is returned untrimmed.
QString _orDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Amounts and quantities travel with a point.
QString _withPoint(const QString &text)
{
    // Text is only rewritten, not checked as a number: " 1,5 " becomes "1.5", and an empty text
    // stays empty.
    QString trimmed = text.trimmed();
    trimmed.replace(u',', u'.');
    return trimmed;
}

} // namespace

// The common path of the entity and supplier searches. The caller names the action and the rule
// that turns the reply into rows; version 2.0 marks a search, where readEntityDetail uses 1.0 of
// the same ReadEntity action for a single record.
QCoro::Task<RowList> PosService::searchParties(GlobalData session, QString action, QString search, RowRule rows,
                                               std::shared_ptr<RequestAbort> abort)
{
    return _rows(session, _request(session, action).version(u"2.0").query(search.trimmed()), rows, Confirm::unfailed,
                 std::move(abort));
}

QCoro::Task<RowList> PosService::searchEntities(GlobalData session, QString search, RowRule rows,
                                                std::shared_ptr<RequestAbort> abort)
{
    return searchParties(std::move(session), QStringLiteral("ReadEntity"), std::move(search), rows, std::move(abort));
}

QCoro::Task<RowList> PosService::customersWithTaxId(GlobalData session, QString country, QString taxId,
                                                    std::shared_ptr<RequestAbort> abort)
{
    // The tax id is normalized for its country first, and the same normalized text serves both the
    // search and the filter. When nothing is left of it, the result is an empty list and no
    // request is made, since an empty search would not be about any tax id.
    const QString wanted = EntityTaxIdService::normalize(country, taxId);
    if (wanted.isEmpty())
        co_return RowList();
    // The server's search is a general one that may match on other fields, so its rows are only
    // candidates and are narrowed down here by country and tax id.
    const RowList rows = co_await searchEntities(std::move(session), wanted, entitySearchRows, std::move(abort));
    co_return EntityTaxIdService::customersWithTaxId(rows, country, wanted);
}

QCoro::Task<RowList> PosService::searchSuppliers(GlobalData session, QString search, RowRule rows)
{
    return searchParties(std::move(session), QStringLiteral("ReadSupplier"), std::move(search), rows);
}

QCoro::Task<RowList> PosService::readEntityDetail(GlobalData session, QString customerCode, RowRule rows)
{
    // Version 1.0 of ReadEntity asks for one full record.
    return _rows(session, _request(session, u"ReadEntity").version(u"1.0").query(customerCode.trimmed()), rows);
}

// The customer code travels in Entity here, not in Query as in readEntityDetail; Query is still
// sent, but empty.
QCoro::Task<RowList> PosService::readEntityAddresses(GlobalData session, QString customerCode)
{
    return _rows(session,
                 _request(session, u"ReadAddress").version(u"2.0").query(u"").element(u"Entity", customerCode.trimmed()),
                 tableOrEmpresaRows);
}

// Serves several lookups, so two parts are optional. Without includeVersion no Version element is
// written at all. A missing state leaves the State element out, while a state that is present but
// blank is sent as an empty element; the two are different requests.
QCoro::Task<RowList> PosService::readVendorLookup(GlobalData session, QString action, QString query,
                                                  std::optional<QString> state, bool includeVersion)
{
    // The calls below must keep this order, because the envelope writes its elements as they are
    // added: Version, then Query, then State.
    PosServiceEnvelope envelope = _request(session, action.trimmed());
    if (includeVersion)
        envelope.version(u"1.0");
    envelope.query(query.trimmed());
    if (state)
        envelope.element(u"State", state->trimmed());
    return _rows(std::move(session), std::move(envelope), tableOrEmpresaRows);
}

// Sends the whole customer record in one request and completes with the first response value of
// the reply.
QCoro::Task<QString> PosService::saveEntity(GlobalData session, EntityFields f)
{
    // The customer record's English names, as the editors' saves send them.
    const auto name = [](const char *key) { return EntityRecordSchema::twinOf(QString::fromLatin1(key)); };
    PosServiceEnvelope envelope = _request(session, u"SaveEntity");
    // A blank code goes out as 0 in Query but stays empty in the element for Entidade, so the two
    // differ for a record without a code. Some fields feed elements of another name: district goes
    // to Localidade, city to Municipio, zipCode to Codigo_Postal and zip to Descricao_Postal.
    // Morada2 and Date have no field behind them and are sent empty, and Type is fixed.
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
    // The answer is awaited before anything is read from it, so a request that fails throws here
    // and no value is returned.
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    co_return VendorReplies::firstResponseValue(reply);
}

// The operation travels as the Query. A blank supplier is sent as 0 and a blank unit as Un, and
// both quantities get a decimal point: "2,5" is sent as "2.5". The reply's content is dropped, so
// completing without an exception is the only sign of success.
QCoro::Task<> PosService::saveStock(GlobalData session, QString supplierCode, QString grossQuantity, QString quantity,
                                    QString operation, QString product, QString unit)
{
    PosServiceEnvelope envelope = _request(session, u"SaveStock");
    envelope.version(u"2.0")
        .query(operation.trimmed())
        .element(u"Entity", _orDefault(supplierCode, QStringLiteral("0")))
        .element(u"Product", product.trimmed())
        .element(u"Qty", _withPoint(quantity))
        .element(u"GrossQty", _withPoint(grossQuantity))
        .element(u"Type", _orDefault(unit, QStringLiteral("Un")));
    co_await _answer(session, std::move(envelope), Confirm::unfailed);
}

// Sends one product line per call. Customer and address are sent as given, without a default, and
// closeRequest names them in the same two elements, so both calls must be given the same codes to
// mean the same order.
QCoro::Task<> PosService::saveRequest(GlobalData session, QString addressCode, QString discount, QString customerCode,
                                      QString price, QString product, QString quantity, QString unit)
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

QCoro::Task<RowList> PosService::closeRequest(GlobalData session, QString addressCode, QString customerCode)
{
    PosServiceEnvelope envelope = _request(session, u"CloseRequest");
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed());
    // This stands outside the try on purpose of the rule below: a request that failed must still
    // throw, and only a reply that cannot be read as rows is forgiven.
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    try {
        co_return tableOrEmpresaRows(reply);
    } catch (const std::exception &) {
        // Closed all the same: only the summary of the document is missing.
    }
    // An empty list therefore means either no rows or an unreadable summary, and callers cannot
    // take it as a failed close.
    co_return RowList();
}

QCoro::Task<QList<PosReportRow>> PosService::getPosReport(GlobalData session, QString reportId)
{
    // Failures of the request itself leave from here unchanged; only what parseRows throws is
    // replaced below by the one unreadable error.
    const QString reply =
        co_await _answer(session, _request(session, u"Pos.Report").version(u"1.0").query(reportId), Confirm::unfailed);
    try {
        co_return PosReportFormat::parseRows(reply);
    } catch (const std::exception &) {
    }
    throw PosRequestError::unreadable();
}

// The rows are read by readPosSoapRows, so only elements with a document key such as Talao count,
// and a fault or a web page in place of the reply throws.
QCoro::Task<RowList> PosService::lastDocuments(GlobalData session)
{
    return _rows(session, _request(session, u"POS.Get").version(u"0.2").query(u"%"), readPosSoapRows);
}

QCoro::Task<PosDocumentEmailPayload> PosService::getDocumentEmailPayload(GlobalData session, QString documentId,
                                                                         QString languageCode)
{
    // An id that cannot be normalized stops here, before any request. The normalized id, not the
    // caller's text, is then sent in both Query and Document.
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(documentId);
    if (!id)
        throw ArgumentException(QStringLiteral("O envio por email exige o ID interno numérico do talão."),
                                QStringLiteral("documentId"), documentId);
    PosServiceEnvelope envelope = _request(session, u"ReadDocumentEmailPayload");
    // A blank language code falls back to the session's own.
    envelope.version(u"1.0")
        .query(*id)
        .element(u"Document", *id)
        .element(u"Codigo_Lingua", _orDefault(languageCode, session.codigoLingua()));
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    // The payload's own reader: what it misses is named in its message.
    co_return PosDocumentEmailPayload::fromSoapResponse(reply);
}

QCoro::Task<QStringList> PosService::searchDocumentEmailsByVat(GlobalData session, QString vatNumber)
{
    // Trimmed once, so that Query and VatNumber carry the same text.
    const QString vat = vatNumber.trimmed();
    const QString reply = co_await _answer(
        session, _request(session, u"POS.Email.Candidates").version(u"1.0").query(vat).element(u"VatNumber", vat),
        Confirm::unfailed);
    co_return emailsFromXmlResponse(reply);
}
