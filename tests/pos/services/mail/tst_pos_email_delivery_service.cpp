// A document e-mail end to end: the back end's settings, the real SMTP
// client and a real local server; and the user texts of its failures.
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/curl_mail_sender.h"
#include "platform/tls_trust.h"
#include "pos/services/mail/pos_email_delivery_service.h"
#include "pos/services/transport/pos_error.h"
#include "services/client/brevant_exception.h"

#include <QJsonArray>
#include <QTest>

using TestSupport::run;

namespace {

// The settings point at the running local server, so a send goes through a real SMTP exchange. The
// company name carries <, > and & so the tests can tell places that need escaping, the HTML body,
// from those that must keep the raw text: subject, sender name and plain body. documentSeries
// stays unset because the label already holds "A/15". The caller must have started the server
// first, since host and port are read from it here.
PosDocumentEmailPayload payloadFor(const SmtpServer &smtp)
{
    const MailServer server = smtp.mailServer();
    PosDocumentEmailPayload payload;
    payload.smtpHost = server.host;
    payload.smtpPort = server.port;
    payload.smtpUser = server.userName;
    payload.smtpPassword = server.password;
    payload.fromEmail = QStringLiteral("faturas@loja.pt");
    payload.smtpSecure = false;
    payload.smtpSecurity = QStringLiteral("TLS");
    payload.documentXml = QStringLiteral("<?xml version=\"1.0\"?><Documento>Açúcar &amp; Café</Documento>");
    payload.documentType = QStringLiteral("FS");
    payload.documentNumber = QStringLiteral("15");
    payload.documentLabel = QStringLiteral("FS A/15");
    payload.companyName = QStringLiteral("Café <Sol> & Mar");
    return payload;
}

// A NUL, bytes above 0x7F and bare line feeds: any step that handled the attachment as text would
// change or cut it. QByteArrayLiteral takes its length from the literal, so the NUL does not end
// the array, and the space after \xff ends the hex escape.
const QByteArray pdf = QByteArrayLiteral("%PDF-1.7\n\x00\x80\xff receipt\n%%EOF");

// The back end's reader: a blank reply is no usable reply, a refusal is
// what the server said, anything else is read.
QCoro::Task<PosDocumentEmailPayload> answer(QString reply, std::optional<PosRequestError> refusal)
{
    // The refusal is tested before the reply, so a refusal set by a test wins even while the reply
    // is still blank. As this is a coroutine, the exception reaches whoever awaits the task, and
    // both parameters are taken by value so that they live in its frame.
    if (refusal)
        throw *refusal;
    if (reply.trimmed().isEmpty())
        throw PosRequestError::noReplyFor(SharedFunctions::NoReply::none);
    co_return PosDocumentEmailPayload::fromSoapResponse(reply);
}

// Sends with the given settings and hands back the user text of the failure. A successful send and
// an exception of another type both give an empty string, so comparing with a non-empty text fails
// in either case.
QString failureText(PosDocumentEmailPayload payload)
{
    const auto outcome = run(PosEmailDeliveryService::sendDocument(
        std::move(payload), pdf, QStringLiteral("pos_FS_A_15.pdf"), QStringLiteral("cliente@example.org")));
    const auto error = outcome.errorAs<BrevantException>();
    return error ? error->rawMessage() : QString();
}

} // namespace

class TestPosEmailDeliveryService : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. The sender is one shared instance, so
    // setting it again here also undoes the MemoryMailSender that the invoice test puts in its
    // place, whatever order the tests run in.
    void init() { MailSender::setInstance(std::make_shared<CurlMailSender>()); }
    void cleanupTestCase() { MailSender::setInstance(nullptr); }

    void documentArrivesWithBothAttachments()
    {
        SmtpServer smtp;
        QVERIFY2(smtp.start(), qPrintable(smtp.error()));
        // The local server's authority has to be known before the send, so that the real client
        // can accept the certificate it is shown.
        QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        const PosDocumentEmailPayload payload = payloadFor(smtp);

        // The recipient is passed with blanks around it; the comparison below expects the bare
        // address, so the service has to trim it.
        const auto outcome = run(PosEmailDeliveryService::sendDocument(payload, pdf, QStringLiteral("pos_FS_A_15.pdf"),
                                                                       QStringLiteral("  cliente@example.org ")));
        QVERIFY(outcome.ok());
        const QList<SmtpServer::Message> messages = smtp.messages();
        // Guards first() below, which must not be called on an empty list: a failing QCOMPARE
        // leaves the test function. The local list also keeps the reference to its first message
        // valid.
        QCOMPARE(messages.size(), 1);
        const SmtpServer::Message &received = messages.first();

        QCOMPARE(received.parsed.value("recipients").toArray(), QJsonArray{QStringLiteral("cliente@example.org")});
        QCOMPARE(received.parsed.value("fromAddress").toString(), QStringLiteral("faturas@loja.pt"));
        QCOMPARE(received.parsed.value("fromName").toString(), QStringLiteral("Café <Sol> & Mar"));
        // Label, " - " and company name. The subject is not HTML, so the <, > and & stay as they
        // are.
        QCOMPARE(received.parsed.value("subject").toString(), QStringLiteral("FS A/15 - Café <Sol> & Mar"));

        const QJsonArray parts = received.parsed.value("parts").toArray();
        // Two bodies and two attachments. The attachments come last, the PDF at index 2 and the
        // XML at index 3, and this check also guards those two indexes.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[2].toObject().value("fileName").toString(), QStringLiteral("pos_FS_A_15.pdf"));
        // The XML's name is derived from the label: in "FS A/15" the space and the slash both
        // become underscores. The PDF keeps the name the caller gave.
        QCOMPARE(parts[3].toObject().value("fileName").toString(), QStringLiteral("FS_A_15.xml"));
        QCOMPARE(received.part("application/pdf").value("disposition").toString(), QStringLiteral("attachment"));
        QCOMPARE(received.part("application/xml").value("disposition").toString(), QStringLiteral("attachment"));
        QCOMPARE(received.partBytes("application/pdf"), pdf);
        QCOMPARE(received.partBytes("application/xml"), payload.documentXml.toUtf8());

        // Mail lines travel with CRLF ends, so both bodies are brought back to plain line feeds
        // before comparing with the expected texts.
        const QString plain = received.part("text/plain").value("text").toString().replace("\r\n", "\n");
        const QString html = received.part("text/html").value("text").toString().replace("\r\n", "\n");
        QVERIFY(plain.startsWith("Segue em anexo o documento FS A/15 emitido por Café <Sol> & Mar.\n\n"
                                 "Este envio é efetuado por conta da empresa emissora.\n\n"));
        QVERIFY(html.startsWith("<p>Segue em anexo o documento FS A/15 emitido por Café &lt;Sol&gt; &amp; Mar.</p>"));
        // The footer is taken from the service itself, so changing its wording does not break this
        // test. What is checked is that no line is lost, that each ends its own line in the plain
        // body, and that the HTML body holds the escaped form.
        for (const QString &line : PosEmailDeliveryService::emailFooterLines()) {
            QVERIFY(plain.contains(line + '\n'));
            QVERIFY(html.contains(PosEmailDeliveryService::_escapeHtml(line)));
        }
    }

    void mailClientFailuresGiveTheirText_data()
    {
        QTest::addColumn<bool>("dropAtData");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("login refused") << false << "wrong"
                                       << "O servidor de email recusou o utilizador ou a senha.";
        // The empty password means "keep the right one", so this row gets past the login and fails
        // only when the server drops the connection at the data stage.
        QTest::newRow("connection dropped") << true << QString() << "A ligação ao servidor de email foi interrompida.";
    }

    void mailClientFailuresGiveTheirText()
    {
        QFETCH(bool, dropAtData);
        QFETCH(QString, password);
        SmtpServer smtp;
        QVERIFY2(smtp.start({.dropAtData = dropAtData}), qPrintable(smtp.error()));
        QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        PosDocumentEmailPayload payload = payloadFor(smtp);
        if (!password.isEmpty())
            payload.smtpPassword = password;
        // The payload still holds the server's own user name, so in the first row the password
        // alone causes the refusal. QTEST compares with the "message" column of the current row.
        QTEST(failureText(payload), "message");
        // Neither failure may leave a message behind on the server.
        QCOMPARE(smtp.messages().size(), 0);
    }

    void tlsFromTheStartOnlyForSecureSsl_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("implicitTls");
        // Both conditions are needed for TLS from the first byte: the secure flag and SSL as the
        // kind of security. Each of the other two rows breaks one of them.
        QTest::newRow("secure, ssl") << true << "ssl" << true;
        QTest::newRow("secure, TLS") << true << "TLS" << false;
        QTest::newRow("not secure, SSL") << false << "SSL" << false;
    }

    void tlsFromTheStartOnlyForSecureSsl()
    {
        QFETCH(bool, secure);
        QFETCH(QString, security);
        // Only the two fields under test are filled in; mailServer() just maps settings, so no
        // server is needed.
        PosDocumentEmailPayload payload;
        payload.smtpSecure = secure;
        payload.smtpSecurity = security;
        QTEST(PosEmailDeliveryService::mailServer(payload).implicitTls, "implicitTls");
    }

    // A reply without a label names the document by type, series and
    // number in the body as in the subject, and a company whose name ends
    // with a full stop takes no second one.
    void bodyNamesTheDocumentWithoutALabel()
    {
        PosDocumentEmailPayload payload;
        payload.documentType = QStringLiteral("FS");
        payload.documentSeries = QStringLiteral("A");
        payload.documentNumber = QStringLiteral("18");
        payload.companyName = QStringLiteral("Padaria Central, Lda.");
        payload.documentXml = QStringLiteral("<x/>");

        // Builds the message without sending it. With no label the parts are joined by spaces,
        // giving "FS A 18", while a label such as "FS A/15" is used as it stands.
        const MailMessage message = PosEmailDeliveryService::mailMessage(payload, pdf, QStringLiteral("a.pdf"),
                                                                         QStringLiteral("a@b.pt"));
        QCOMPARE(message.subject, QStringLiteral("FS A 18 - Padaria Central, Lda."));
        QVERIFY2(message.plainBody.startsWith(
                     QStringLiteral("Segue em anexo o documento FS A 18 emitido por Padaria Central, Lda.\n\n")),
                 qPrintable(message.plainBody));
        // "Lda." already ends the sentence. In the delivery test the name ends in "Mar", and there
        // the full stop is added.
        QVERIFY2(message.htmlBody.startsWith(
                     QStringLiteral("<p>Segue em anexo o documento FS A 18 emitido por Padaria Central, Lda.</p>\n")),
                 qPrintable(message.htmlBody));
    }

    // A receipt: its internal id asks the back end for the settings, which
    // then carry the message; refused before any request without an id.
    void invoiceNeedsItsIdAndTheBackEndsSettings()
    {
        // Replaces the SMTP client set by init(), as this test only needs to see what would be
        // sent. The local pointer is kept to read the sent messages afterwards.
        auto memory = std::make_shared<MemoryMailSender>();
        MailSender::setInstance(memory);
        QStringList asked;
        QString reply;
        std::optional<PosRequestError> refusal;
        // Notes the id and language of each request, then answers with the current reply and
        // refusal. The captures are references, so the test steers the next call by changing the
        // variables. The lambda is no coroutine itself: answer() gets its own copies.
        const auto reader = [&asked, &reply, &refusal](GlobalData, QString id, QString language) {
            asked.append(id + u'|' + language);
            return answer(reply, refusal);
        };
        GlobalData::Fields fields;
        // The session's language differs from the "EN" passed to sendInvoice(), so "42|EN" below
        // shows that the argument is the one used.
        fields.codigoLingua = QStringLiteral("PT");
        const GlobalData session(fields);
        PosInvoice invoice;
        // Sends the invoice as it stands at the moment of the call and turns the outcome into one
        // string: "ok", the user text, or "other" for an exception of another type.
        const auto send = [&] {
            const auto outcome = run(PosEmailDeliveryService::sendInvoice(session, invoice, QStringLiteral("EN"), pdf,
                                                                          QStringLiteral("pos_FS_A_15.pdf"),
                                                                          QStringLiteral("a@b.pt"), reader));
            const auto error = outcome.errorAs<BrevantException>();
            return outcome.ok() ? QStringLiteral("ok") : error ? error->rawMessage() : QStringLiteral("other");
        };

        invoice.internalId = QStringLiteral("0");
        QCOMPARE(send(), QStringLiteral("Falta o ID interno do documento."));
        QVERIFY(asked.isEmpty());

        // The leading zeros are dropped before the reader is asked: "0042" arrives as "42".
        invoice.internalId = QStringLiteral("0042");
        reply = QStringLiteral("  ");
        QCOMPARE(send(), QStringLiteral("O servidor não devolveu os dados para envio."));
        QCOMPARE(asked, QStringList{QStringLiteral("42|EN")});

        // Refused: the server's words; unreadable: as no reply.
        refusal = PosRequestError(PosRequestError::Kind::refused, QStringLiteral("O servidor recusou a operação."),
                                  QStringLiteral("O documento não existe."));
        QCOMPARE(send(), QStringLiteral("O documento não existe."));
        refusal = PosRequestError::unreadable();
        QCOMPARE(send(), QStringLiteral("O servidor não devolveu os dados para envio."));
        // Without this the reader would go on throwing, since it looks at the refusal before the
        // reply.
        refusal.reset();

        // The document is XML inside XML, so its own markup is escaped: &lt;x/&gt; is read back as
        // <x/>.
        reply = QStringLiteral(
            "<r><Table><SmtpHost>mail.loja.pt</SmtpHost><SmtpUser>u</SmtpUser>"
            "<SmtpPassword>p</SmtpPassword><FromEmail>f@loja.pt</FromEmail>"
            "<DocumentXml>&lt;x/&gt;</DocumentXml><DocumentLabel>FS A/15</DocumentLabel></Table></r>");
        QCOMPARE(send(), QStringLiteral("ok"));
        // The four failed attempts before this one must have sent nothing.
        QCOMPARE(memory->sent.size(), 1);
        QCOMPARE(memory->sent.first().server.host, QStringLiteral("mail.loja.pt"));
        QCOMPARE(memory->sent.first().message.attachments.first().bytes, pdf);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPosEmailDeliveryService)
#include "tst_pos_email_delivery_service.moc"
