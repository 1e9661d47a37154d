// The SMTP client against a real local server: STARTTLS and TLS from the
// start, certificates checked, header texts kept on their line and encoded,
// and each way a sending fails told apart.
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/curl_mail_sender.h"
#include "platform/tls_trust.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using Kind = MailSendException::Kind;
using TestSupport::run;

// Qt Test keeps table values in QVariant, so both types must be declared here, at global scope,
// before failuresAreToldApart uses them as columns.
Q_DECLARE_METATYPE(MailSendException::Kind)
Q_DECLARE_METATYPE(SmtpServer::Options)

namespace {

// Builds the valid mail that the tests start from. Each call returns a new one, so a test may
// change its own copy and still compare with a fresh message().
MailMessage message()
{
    MailMessage message;
    message.fromAddress = QStringLiteral("loja@example.com");
    message.fromName = QStringLiteral("Loja Um");
    message.to = QStringLiteral("cliente@example.org");
    message.subject = QStringLiteral("FS 15 - Loja Um");
    message.plainBody = QStringLiteral("Olá,\nsegue o documento.\n");
    message.htmlBody = QStringLiteral("<p>Olá, segue o documento.</p>\n");
    // The order matters: tests reach the PDF as attachments[0] and the XML as attachments[1].
    // QByteArrayLiteral takes its length from the literal, so the zero byte inside the PDF text
    // does not cut it short.
    message.attachments = {
        {QByteArrayLiteral("%PDF-1.4\n\x00\x01\xfe\xff binary"), QStringLiteral("pos_FS_15.pdf"), "application/pdf"},
        {QByteArray("<?xml version=\"1.0\"?><Doc>ç</Doc>"), QStringLiteral("FS_15.xml"), "application/xml"},
    };
    return message;
}

// Runs one sending to its end and hands back its MailSendException, or nothing if there was none.
// Callers must check the optional before they read kind() or detail().
std::optional<MailSendException> failureOf(MailSender &sender, MailServer server, MailMessage mail)
{
    const auto outcome = run(sender.send(std::move(server), std::move(mail)));
    // QVERIFY returns without a value, which does not compile in a function with a result, so a
    // sending that hangs ends the whole program here.
    if (!outcome.finished)
        qFatal("the sending did not end");
    return outcome.errorAs<MailSendException>();
}

// Header lines hold printable ASCII only, and only the headers we write.
void checkHeaderLines(const SmtpServer::Message &received)
{
    // An allow list: a header smuggled in through a subject or a name, such as Bcc or X-Injected,
    // fails because it is not here. A header newly written by the sender has to be added.
    static const QList<QByteArray> expected{"Date",       "From",         "To",          "Subject",
                                            "Message-ID", "Mime-Version", "Content-Type"};
    for (const QByteArray &line : received.headerLines()) {
        // Where char is signed, a byte above 0x7f is negative and fails the lower bound; where it
        // is unsigned it fails the upper one. Tabs and stray carriage returns fail too.
        for (char c : line)
            QVERIFY2(c >= 0x20 && c <= 0x7e, line.constData());
        // Without a colon indexOf gives -1 and left gives an empty name, which matches no expected
        // header, so such a line fails as well.
        const QByteArray name = line.left(line.indexOf(':'));
        QVERIFY2(std::any_of(expected.begin(), expected.end(),
                             [&](const QByteArray &known) { return known.compare(name, Qt::CaseInsensitive) == 0; }),
                 line.constData());
    }
}

} // namespace

// One server and one sender serve most tests. A test that needs other server options, an untrusted
// certificate or short time limits makes its own, so that the shared pair stays as initTestCase
// left it.
class TestCurlMailSender : public QObject {
    Q_OBJECT

private:
    // Its messages pile up over the tests, so a test compares the count before and after rather
    // than expecting a fixed number.
    SmtpServer _server;
    CurlMailSender _sender;

    // Sends over the shared server and returns what arrived. A failed sending gives an empty
    // Message, so callers check raw before anything else.
    SmtpServer::Message _sendAndReceive(const MailMessage &mail)
    {
        const qsizetype before = _server.messages().size();
        const auto outcome = run(_sender.send(_server.mailServer(), mail));
        if (!outcome.ok())
            return {};
        const QList<SmtpServer::Message> messages = _server.messages();
        // Exactly one more must have arrived: with 3 before, 4 gives the last one, while 3 or 5
        // give an empty Message and the caller's check fails.
        return messages.size() == before + 1 ? messages.last() : SmtpServer::Message();
    }

private slots:
    void initTestCase()
    {
        // The server has to start first, as its authority file is used on the next line. If either
        // step fails, Qt Test runs none of the tests.
        QVERIFY2(_server.start(), qPrintable(_server.error()));
        QVERIFY(TlsTrust::addCertificateAuthorities(_server.authorityFile()));
    }

    void messageArrivesOverStartTls()
    {
        // A sending does not hold up the event loop.
        int ticks = 0;
        // The 1 ms timer fires only when the event loop gets its turn, so ticks would stay 0 if
        // send blocked the thread until the mail was gone.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(1);
        const SmtpServer::Message received = _sendAndReceive(message());
        ticker.stop();
        QVERIFY(!received.raw.isEmpty());
        QVERIFY(ticks > 0);

        QCOMPARE(received.parsed.value("mailFrom").toString(), QStringLiteral("loja@example.com"));
        QCOMPARE(received.parsed.value("recipients").toArray(), QJsonArray{QStringLiteral("cliente@example.org")});
        QCOMPARE(received.parsed.value("subject").toString(), QStringLiteral("FS 15 - Loja Um"));
        QCOMPARE(received.parsed.value("fromName").toString(), QStringLiteral("Loja Um"));
        QCOMPARE(received.parsed.value("fromAddress").toString(), QStringLiteral("loja@example.com"));
        QCOMPARE(received.parsed.value("contentType").toString(), QStringLiteral("multipart/mixed"));
        // Mail lines end in CR LF on the wire while the body was written with LF alone, so the
        // endings are made equal before comparing.
        QCOMPARE(received.part("text/plain").value("text").toString().replace("\r\n", "\n"),
                 QStringLiteral("Olá,\nsegue o documento.\n"));
        QCOMPARE(received.part("text/html").value("text").toString().replace("\r\n", "\n"),
                 QStringLiteral("<p>Olá, segue o documento.</p>\n"));

        const QJsonArray parts = received.parsed.value("parts").toArray();
        // Two bodies and two attachments, counted without their multipart containers; the
        // attachments come last, at 2 and 3, in the order they were added.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[2].toObject().value("contentType").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(parts[3].toObject().value("contentType").toString(), QStringLiteral("application/xml"));
        for (const auto &[type, name] :
             {std::pair{"application/pdf", "pos_FS_15.pdf"}, {"application/xml", "FS_15.xml"}}) {
            QCOMPARE(received.part(type).value("disposition").toString(), QStringLiteral("attachment"));
            QCOMPARE(received.part(type).value("fileName").toString(), QString::fromLatin1(name));
        }
        // The PDF bytes hold 0x00, 0x01, 0xfe and 0xff, so this fails if the content is handled as
        // text or cut at the zero byte.
        QCOMPARE(received.partBytes("application/pdf"), message().attachments[0].bytes);
        QCOMPARE(received.partBytes("application/xml"), message().attachments[1].bytes);
        checkHeaderLines(received);
    }

    // The first three columns are what is sent, the last three what a mail reader should get back
    // after decoding.
    void headerTextsStayOnTheirLine_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("readSubject");
        QTest::addColumn<QString>("readName");
        QTest::addColumn<QString>("readFileName");

        // Each CR LF becomes one space, so the would-be Bcc line ends up as harmless words within
        // the subject.
        QTest::newRow("line breaks") << "FS 1\r\nBcc: intruso@example.net"
                                     << "Loja\r\nX-Injected: 1"
                                     << "FS_1.xml\r\nX-Part: 1"
                                     << "FS 1 Bcc: intruso@example.net"
                                     << "Loja X-Injected: 1"
                                     << "FS_1.xml X-Part: 1";
        // A run of breaks counts once, so two line feeds give one space, and a break at the end
        // leaves nothing: "Loja\tDois\r" is read as "Loja Dois".
        QTest::newRow("bare line feeds and tabs") << "FS\n\n2"
                                                  << "Loja\tDois\r"
                                                  << "a\nb.xml"
                                                  << "FS 2"
                                                  << "Loja Dois"
                                                  << "a b.xml";
        QTest::newRow("not ASCII") << "Fatura nº 15 — Loja São João"
                                   << "Pastelaria Conceição, Lda."
                                   << "Fatura_nº_15.xml"
                                   << "Fatura nº 15 — Loja São João"
                                   << "Pastelaria Conceição, Lda."
                                   << "Fatura_nº_15.xml";
        // The piece takes 2+2+1+3+4 = 12 bytes in UTF-8, so 20 of them make 240. An encoded word
        // may have at most 75 characters, so the text needs several, and a split inside a
        // character would garble it.
        const QString long_ = QString(QStringLiteral("ção€😀")).repeated(20);
        QTest::newRow("long, not ASCII") << long_ << long_ << "x.xml" << long_ << long_ << "x.xml";
        // This subject already looks like an encoded word and must come back literally, not
        // decoded. The name holds characters with a meaning of their own in an address: quotes,
        // comma, angle brackets and backslash.
        QTest::newRow("quotes and specials") << "=?UTF-8?B?x?= \"a\""
                                             << "A \"B\" <C>, D\\E"
                                             << "a\"b.xml"
                                             << "=?UTF-8?B?x?= \"a\""
                                             << "A \"B\" <C>, D\\E"
                                             << "a\"b.xml";
    }

    void headerTextsStayOnTheirLine()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        MailMessage mail = message();
        mail.subject = subject;
        mail.fromName = name;
        // The XML attachment is the one renamed, and it is looked up below by its content type, so
        // the lookup does not depend on the name under test.
        mail.attachments[1].fileName = fileName;

        const SmtpServer::Message received = _sendAndReceive(mail);
        QVERIFY(!received.raw.isEmpty());
        checkHeaderLines(received);
        QTEST(received.parsed.value("subject").toString(), "readSubject");
        QTEST(received.parsed.value("fromName").toString(), "readName");
        QCOMPARE(received.parsed.value("fromAddress").toString(), QStringLiteral("loja@example.com"));
        QTEST(received.part("application/xml").value("fileName").toString(), "readFileName");
        // Had the file name broken out of its header, the rest of it could have spilled into the
        // part, so the content is compared too.
        QCOMPARE(received.partBytes("application/xml"), mail.attachments[1].bytes);
    }

    void unusableServerOrAddressIsRefusedBeforeConnecting_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // This text closes the angle bracket of the RCPT command and adds a second one, which
        // would bring in another recipient if it were passed on as it is.
        QTest::newRow("recipient with a command") << "127.0.0.1"
                                                  << "loja@example.com"
                                                  << "a@example.com>\r\nRCPT TO:<b@example.com";
        QTest::newRow("recipient with a space") << "127.0.0.1"
                                                << "loja@example.com"
                                                << "a b@example.com";
        QTest::newRow("sender without domain") << "127.0.0.1"
                                               << "loja"
                                               << "a@example.com";
        QTest::newRow("host with a path") << "smtp.example.com/x?y"
                                          << "loja@example.com"
                                          << "a@example.com";
        QTest::newRow("host with a user") << "user@smtp.example.com"
                                          << "loja@example.com"
                                          << "a@example.com";
    }

    void unusableServerOrAddressIsRefusedBeforeConnecting()
    {
        QFETCH(QString, host);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // The address rows keep the running server's host and port, so a mail that slipped through
        // would show up in this count.
        const qsizetype before = _server.messages().size();
        MailServer server = _server.mailServer();
        server.host = host;
        MailMessage mail = message();
        mail.fromAddress = from;
        mail.to = to;
        const auto failure = failureOf(_sender, server, mail);
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Kind::InvalidMessage);
        QCOMPARE(_server.messages().size(), before);
    }

    void tlsFromTheStart()
    {
        // This server's authority is not the one added in initTestCase, so it must be added as
        // well before the sending can succeed.
        SmtpServer smtps;
        QVERIFY2(smtps.start({.tls = SmtpServer::Tls::Implicit}), qPrintable(smtps.error()));
        QVERIFY(TlsTrust::addCertificateAuthorities(smtps.authorityFile()));
        const auto failure = failureOf(_sender, smtps.mailServer(), message());
        QVERIFY2(!failure, failure ? qPrintable(failure->detail()) : "");
        QCOMPARE(smtps.messages().size(), 1);
    }

    // An empty password means the server's own, correct one is kept; only the login row replaces
    // it.
    void failuresAreToldApart_data()
    {
        QTest::addColumn<SmtpServer::Options>("options");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Kind>("kind");

        const SmtpServer::Options normal;
        QTest::newRow("login refused") << normal << true << "wrong" << Kind::Authentication;
        QTest::newRow("line dropped at the message")
            << SmtpServer::Options{.dropAtData = true} << true << QString() << Kind::Interrupted;
        QTest::newRow("recipient refused")
            << SmtpServer::Options{.rejectRecipient = true} << true << QString() << Kind::Rejected;
        QTest::newRow("certificate of an unknown authority") << normal << false << QString() << Kind::Tls;
        // The server offers no encryption and asks for no login. The sending must still stop with
        // Tls instead of going on in plain text.
        QTest::newRow("no STARTTLS offered")
            << SmtpServer::Options{.tls = SmtpServer::Tls::None, .user = QString()} << true << QString() << Kind::Tls;
    }

    void failuresAreToldApart()
    {
        QFETCH(SmtpServer::Options, options);
        QFETCH(bool, trusted);
        QFETCH(QString, password);
        SmtpServer smtp;
        QVERIFY2(smtp.start(options), qPrintable(smtp.error()));
        // An untrusted row leaves the authority out, so the certificate check fails. Without TLS
        // there is no certificate to trust.
        if (trusted && options.tls != SmtpServer::Tls::None)
            QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        MailServer server = smtp.mailServer();
        // The row without a server login still gets a user name, so the client has credentials it
        // must not send unencrypted.
        if (options.user.isNull())
            server.userName = QStringLiteral("mailer");
        if (!password.isEmpty())
            server.password = password;

        const auto failure = failureOf(_sender, server, message());
        QVERIFY(failure);
        QTEST(failure->kind(), "kind");
        // The detail must not reveal the password. The check needs a password that is not empty,
        // since contains() is true for an empty text.
        QVERIFY(!failure->detail().contains(server.password));
        QCOMPARE(smtp.messages().size(), 0);
    }

    void nobodyListening()
    {
        // Listening for a moment gets a free port from the system. The number is read before
        // close(), after which serverPort() would be 0 and nobody answers there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        MailServer server = _server.mailServer();
        server.port = closed.serverPort();
        closed.close();
        const auto failure = failureOf(_sender, server, message());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Kind::Connection);
    }

    void silentServerRunsOutOfTime()
    {
        // The system completes the connection for a listening socket, but no SMTP greeting
        // follows, so the failure is Timeout and not Connection.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // A sender of its own takes the short limits, so the other tests keep those of _sender.
        CurlMailSender sender;
        sender.setTimeLimits(5s, 300ms);
        MailServer server = _server.mailServer();
        server.port = silent.serverPort();
        const auto failure = failureOf(sender, server, message());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Kind::Timeout);
    }
};

// Runs without a GUI but with an event loop, which the sending and the ticker need.
QTEST_GUILESS_MAIN(TestCurlMailSender)
#include "tst_curl_mail_sender.moc"
