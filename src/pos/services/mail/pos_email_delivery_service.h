#pragma once

#include "platform/mail_sender.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/mail/pos_document_email_payload.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Sends an invoice by e-mail: one message to one recipient with the invoice
// PDF made on the device and the document XML the server sent, through the
// company's SMTP server as the back end names it for this sending. No
// state.
class PosEmailDeliveryService {
public:
    // Asks the back end for the mail settings and XML of one document
    // (ReadDocumentEmailPayload); PosRequestError when no usable reply came.
    using PayloadReader = std::function<QCoro::Task<PosDocumentEmailPayload>(GlobalData session, QString documentId,
                                                                             QString languageCode)>;

    // Sends the invoice's PDF to the recipient: the document's internal id
    // (refused before any request when it is not a number above zero), the
    // back end's settings for it, then the message. Throws BrevantException
    // ("Falta o ID interno do documento.", "O servidor não devolveu os dados
    // para envio." when no usable reply came, what the server said when it
    // refused, the payload's own errors, the mail client's), and whatever
    // else the reader throws (an expired session).
    static QCoro::Task<> sendInvoice(GlobalData session, PosInvoice invoice, QString languageCode, QByteArray pdfBytes,
                                     QString pdfFileName, QString recipient, PayloadReader readPayload);

    // Sends the message and completes when the server accepted it. Throws
    // BrevantException with a user text when the mail client fails
    // (connection, secure session, login, refusal, broken line, time-out).
    static QCoro::Task<> sendDocument(PosDocumentEmailPayload payload, QByteArray pdfBytes, QString pdfFileName,
                                      QString recipient);

    // The server: TLS from the first byte only for a secure "SSL" setting,
    // otherwise STARTTLS, which the server must accept; certificates always
    // checked.
    static MailServer mailServer(const PosDocumentEmailPayload &payload);
    // The message: sender with the company as display name, the subject,
    // both bodies, the PDF then the XML as attachments.
    static MailMessage mailMessage(const PosDocumentEmailPayload &payload, const QByteArray &pdfBytes,
                                   const QString &pdfFileName, const QString &recipient);
    // The user text of a mail client failure.
    static QString failureMessage(MailSendException::Kind kind);

    // The two lines that end every message body.
    static QStringList emailFooterLines();

    static QString _plainBody(const PosDocumentEmailPayload &payload);
    static QString _htmlBody(const PosDocumentEmailPayload &payload);
    static QString _escapeHtml(const QString &text);
};
