/*
 * Builds two requests marked read-only, one for a document's mail payload and one for addresses
 * known for a tax number, and turns each reply into a typed result. Both coroutines clean their
 * argument, fill an envelope from _request, await the reply text from _answer with
 * Confirm::unfailed, and pass that text to a reader. The payload request checks its identifier
 * before the envelope is built, so a refused one never reaches _request.
 */
#include "pos/services/mail/pos_mail_service.h"

#include "pos/models/global_data.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/mail/pos_email_suggestion_service.h"
#include "support/argument_exception.h"

QCoro::Task<PosDocumentEmailPayload> PosMailService::getDocumentEmailPayload(GlobalData session, QString documentId,
                                                                             QString languageCode)
{
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(documentId);
    if (!id)
        throw ArgumentException(QStringLiteral("O envio por email exige o ID interno numérico do talão."),
                                QStringLiteral("documentId"), documentId);
    PosServiceEnvelope envelope = _request(session, u"ReadDocumentEmailPayload");
    // The same normalized identifier goes in the query and in the Document element, so the two
    // cannot disagree.
    envelope.readOnly()
        .version(u"1.0")
        .query(*id)
        .element(u"Document", *id)
        .element(u"Codigo_Lingua", _orDefault(languageCode, session.codigoLingua()));
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    // The payload's own reader: what it misses is named in its message.
    co_return PosDocumentEmailPayload::fromSoapResponse(reply);
}

QCoro::Task<QStringList> PosMailService::searchDocumentEmailsByVat(GlobalData session, QString vatNumber)
{
    const QString vat = vatNumber.trimmed();
    const QString reply = co_await _answer(
        session,
        _request(session, u"POS.Email.Candidates").readOnly().version(u"1.0").query(vat).element(u"VatNumber", vat),
        Confirm::unfailed);
    co_return emailsFromXmlResponse(reply);
}
