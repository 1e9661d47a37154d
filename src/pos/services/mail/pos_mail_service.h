#pragma once

#include "pos/services/mail/pos_document_email_payload.h"
#include "pos/services/transport/pos_service.h"

#include <QCoroTask>
#include <QString>

// What the point of sale reads to e-mail a document.
// Each sends one request in the full form and completes with what the
// reply says: the rows (read by the caller's rule where callers differ),
// the confirmed write or the value it carries. PosRequestError, as
// _answer with `unfailed`, when there is no usable reply, a fault, an
// error element or a refusing Status; PosSessionExpiredException passes
// through.
class PosMailService : public PosService {
public:
    // ReadDocumentEmailPayload 1.0 of a document's internal identifier,
    // normalized ("00123" is sent as "123"); a blank language is the
    // session's. Throws ArgumentException (name "documentId") "O envio por
    // email exige o ID interno numérico do talão." for an identifier that is
    // not digits above zero, before anything is sent. The document's mail
    // settings and XML as PosDocumentEmailPayload::fromSoapResponse reads
    // them (its BrevantException for the server's error text, no settings
    // row or a missing setting); PosRequestError as _answer with `unfailed`.
    static QCoro::Task<PosDocumentEmailPayload> getDocumentEmailPayload(GlobalData session, QString documentId,
                                                                        QString languageCode);
    // POS.Email.Candidates 1.0: the addresses used before for the tax
    // number, as emailsFromXmlResponse finds them (every e-mail element, in
    // the documents the reply carries too); PosRequestError as _answer with
    // `unfailed`.
    static QCoro::Task<QStringList> searchDocumentEmailsByVat(GlobalData session, QString vatNumber);
};
