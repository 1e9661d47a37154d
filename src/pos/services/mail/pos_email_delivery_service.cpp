/*
 * Sends a document by e-mail with the PDF and the XML attached, and turns failures into texts for
 * the user. sendInvoice checks the document id, fetches the payload through the reader it is given
 * and hands everything to sendDocument. That one builds the server settings and the message from
 * the payload, passes both to MailSender and translates a MailSendException into a
 * BrevantException. The remaining functions compute their result from their arguments and from the
 * fixed brand and website texts.
 */
#include "pos/services/mail/pos_email_delivery_service.h"

#include "models/app_brand.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/transport/pos_error.h"
#include "services/client/brevant_exception.h"
#include "support/brevant_config.h"

#include <QtDebug>

namespace {

// The payload check does not demand a company name, so the sentence in the body needs wording that
// works without one.
QString _issuer(const PosDocumentEmailPayload &payload)
{
    const QString company = payload.companyName.trimmed();
    return company.isEmpty() ? QStringLiteral("a empresa emissora") : company;
}

// The first sentence ends with the issuer; a name that already ends with a
// full stop ("Lda.") takes no second one.
QString _closed(const QString &issuer)
{
    // "Loja" becomes "Loja." and "Loja Lda." stays as it is.
    return issuer.endsWith(u'.') ? issuer : issuer + u'.';
}

} // namespace

// The parameters are taken by value because this is a coroutine: the copies live in its frame,
// while a reference could outlive the caller's object during a suspension.
QCoro::Task<> PosEmailDeliveryService::sendInvoice(GlobalData session, PosInvoice invoice, QString languageCode,
                                                   QByteArray pdfBytes, QString pdfFileName, QString recipient,
                                                   PayloadReader readPayload)
{
    // Comes before the reader is called, so an invoice without a usable id causes no request.
    const std::optional<QString> documentId = PosDocumentReference::normalizeInternalId(invoice.internalId);
    if (!documentId)
        throw BrevantException(QStringLiteral("Falta o ID interno do documento."));
    // Stays empty when the reader fails with a PosRequestError; the two checks after the try block
    // then choose the message.
    std::optional<PosDocumentEmailPayload> payload;
    QString refusal; // what the server said when it refused, in its own words
    try {
        // Only PosRequestError is caught below; whatever else the reader throws, such as the
        // payload's own BrevantException, goes straight on to the caller.
        payload = co_await readPayload(session, *documentId, languageCode);
    } catch (const PosRequestError &error) {
        // For these two kinds the detail is shown to the user. Other kinds leave refusal empty and
        // end in the general message, as does a refusal without any detail.
        if (error.kind() == PosRequestError::Kind::refused || error.kind() == PosRequestError::Kind::fault)
            refusal = error.detail();
    }
    if (!payload && !refusal.isEmpty())
        throw BrevantException(refusal, std::nullopt, true);
    if (!payload)
        throw BrevantException(QStringLiteral("O servidor não devolveu os dados para envio."));
    co_await sendDocument(std::move(*payload), std::move(pdfBytes), std::move(pdfFileName), std::move(recipient));
}

QCoro::Task<> PosEmailDeliveryService::sendDocument(PosDocumentEmailPayload payload, QByteArray pdfBytes,
                                                    QString pdfFileName, QString recipient)
{
    const MailServer server = mailServer(payload);
    MailMessage message = mailMessage(payload, pdfBytes, pdfFileName, recipient);
    // The shared pointer is held in the coroutine frame, which keeps the sender alive while the
    // sending is suspended.
    const std::shared_ptr<MailSender> sender = MailSender::instance();
    std::optional<MailSendException> failure;
    try {
        co_await sender->send(server, std::move(message));
    } catch (const MailSendException &error) {
        // The exception is copied out so that logging and translation happen after the handler; an
        // empty failure means the message was sent.
        failure = error;
    }
    if (!failure)
        co_return;
    // The technical detail goes to the log, while the exception thrown below carries just the text
    // from failureMessage.
    qWarning("document e-mail not sent: %s", qPrintable(failure->detail()));
    const MailSendException::Kind kind = failure->kind();
    // A line broken midway gets the same code as one never opened, so callers that look at the
    // code treat both alike; failureMessage still words them differently.
    const bool line = kind == MailSendException::Kind::Connection || kind == MailSendException::Kind::Interrupted;
    // Timeout and line failures carry a code. For the rest, such as Authentication or Rejected, it
    // stays empty and the text alone tells them apart.
    const std::optional<QString> code = kind == MailSendException::Kind::Timeout ? BrevantException::timeout
        : line                                                                   ? BrevantException::connection
                                                                                 : std::optional<QString>();
    throw BrevantException(failureMessage(kind), code);
}

MailServer PosEmailDeliveryService::mailServer(const PosDocumentEmailPayload &payload)
{
    MailServer server;
    server.host = payload.smtpHost;
    server.port = payload.smtpPort;
    server.userName = payload.smtpUser;
    server.password = payload.smtpPassword;
    // Both settings must agree: secure with " ssl " gives true, secure with "TLS" gives false, and
    // so does "SSL" without the secure flag. The port has no say, so 465 alone does not switch it
    // on.
    server.implicitTls = payload.smtpSecure && payload.smtpSecurity.trimmed().toUpper() == u"SSL";
    return server;
}

MailMessage PosEmailDeliveryService::mailMessage(const PosDocumentEmailPayload &payload, const QByteArray &pdfBytes,
                                                 const QString &pdfFileName, const QString &recipient)
{
    MailMessage message;
    message.fromAddress = payload.fromEmail;
    message.fromName = payload.companyName;
    message.to = recipient.trimmed();
    message.subject = payload.subject();
    message.plainBody = _plainBody(payload);
    message.htmlBody = _htmlBody(payload);
    // Both attachment names come ready made: the PDF's from the caller, unchanged, and the XML's
    // from the payload, which limits it to plain ASCII characters.
    message.attachments = {
        {pdfBytes, pdfFileName, QByteArrayLiteral("application/pdf")},
        {payload.documentXml.toUtf8(), payload.xmlFileName(), QByteArrayLiteral("application/xml")},
    };
    return message;
}

QString PosEmailDeliveryService::failureMessage(MailSendException::Kind kind)
{
    using Kind = MailSendException::Kind;
    // There is no default branch, so a compiler with switch warnings can point out a kind added
    // later. Other, and any value not listed, ends at the general text after the switch.
    switch (kind) {
    case Kind::InvalidMessage:
        return QStringLiteral("O servidor de email ou um dos endereços não é válido.");
    case Kind::Connection:
        return QStringLiteral("Não foi possível ligar ao servidor de email.");
    case Kind::Timeout:
        return QStringLiteral("O servidor de email não respondeu a tempo.");
    case Kind::Tls:
        return QStringLiteral("Não foi possível estabelecer uma ligação segura ao servidor de email.");
    case Kind::Authentication:
        return QStringLiteral("O servidor de email recusou o utilizador ou a senha.");
    case Kind::Rejected:
        return QStringLiteral("O servidor de email recusou a mensagem.");
    case Kind::Interrupted:
        return QStringLiteral("A ligação ao servidor de email foi interrompida.");
    case Kind::Other:
        break;
    }
    return QStringLiteral("Não foi possível enviar o email.");
}

QStringList PosEmailDeliveryService::emailFooterLines()
{
    return {QStringLiteral("Mensagem enviada através de ") + AppBrand::title() + u'.', BrevantConfig::website()};
}

QString PosEmailDeliveryService::_plainBody(const PosDocumentEmailPayload &payload)
{
    // The issuer passes through _closed because the sentence ends with it; adding a full stop here
    // would double the one in "Lda.".
    QString body = QStringLiteral("Segue em anexo o documento ") + payload.label() + QStringLiteral(" emitido por ")
        + _closed(_issuer(payload)) + QStringLiteral("\n\nEste envio é efetuado por conta da empresa emissora.\n\n");
    for (const QString &line : emailFooterLines())
        body += line + u'\n';
    return body;
}

QString PosEmailDeliveryService::_htmlBody(const PosDocumentEmailPayload &payload)
{
    QStringList footer;
    // Each line is escaped before the join. Escaping the joined text would also turn the <br> tags
    // into visible text.
    for (const QString &line : emailFooterLines())
        footer.append(_escapeHtml(line));
    // The label and the issuer come from the server's reply, so they are escaped before being
    // placed in the markup; a company named "A & B" would otherwise put a bare ampersand in it.
    return QStringLiteral("<p>Segue em anexo o documento ") + _escapeHtml(payload.label())
        + QStringLiteral(" emitido por ") + _escapeHtml(_closed(_issuer(payload)))
        + QStringLiteral("</p>\n<p>Este envio é efetuado por conta da empresa emissora.</p>\n<p>\n")
        + footer.join(QStringLiteral("<br>")) + QStringLiteral("\n</p>\n");
}

QString PosEmailDeliveryService::_escapeHtml(const QString &text)
{
    QString escaped = text;
    // The ampersand must go first. Replaced later, it would also change the entities just written,
    // turning "<" into "&amp;lt;".
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    escaped.replace(u'\'', QStringLiteral("&#39;"));
    return escaped;
}
