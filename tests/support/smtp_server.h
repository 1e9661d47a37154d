#pragma once

#include "test_certificates.h"

#include "platform/mail_sender.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server on 127.0.0.1 for tests: Debian's aiosmtpd, run by
// tests/support/smtp_server.py in a process of its own. It speaks STARTTLS
// (or TLS from the start) with a certificate made at start, signed by an
// authority of its own that the test trusts through TlsTrust, requires a
// login, and keeps every message it accepts.
//
//     SmtpServer smtp;
//     QVERIFY2(smtp.start(), qPrintable(smtp.error()));
//     TlsTrust::addCertificateAuthorities(smtp.authorityFile());
//     ... send with CurlMailSender to smtp.mailServer() ...
//     QCOMPARE(smtp.messages().size(), 1);
//
// SMTP_SERVER_DEBUG=1 shows the server's log; SMTP_SERVER_KEEP=1 keeps the
// received messages and says where.
class SmtpServer {
public:
    enum class Tls { StartTls, Implicit, None };

    struct Options {
        Tls tls = Tls::StartTls;
        QString user = QStringLiteral("mailer");
        QString password = QStringLiteral("s3cret");
        bool dropAtData = false; // close the line once the message came, without answering
        bool rejectRecipient = false; // answer 550 to every recipient
    };

    // A message as the server received it: the bytes, and the reading of
    // Python's e-mail package: "subject", "fromName", "fromAddress", "to",
    // "mailFrom", "recipients", "parts" (each with "contentType",
    // "disposition", "fileName", "base64", "text").
    struct Message {
        QByteArray raw;
        QJsonObject parsed;

        // The header block, lines unfolded, as received.
        QList<QByteArray> headerLines() const;
        QJsonObject part(const QString &contentType) const;
        QByteArray partBytes(const QString &contentType) const;
    };

    SmtpServer() = default;
    ~SmtpServer();
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    // Makes the certificates and starts the server; false, with the reason
    // in error(), when it could not.
    bool start(Options options);
    bool start() { return start(Options()); }
    void stop();

    quint16 port() const { return _port; }
    const Options &options() const { return _options; }
    // The PEM file of the authority that signed the server's certificate.
    QString authorityFile() const { return _certificates.authority(); }
    QString error() const { return _error; }
    // How a client reaches this server with its login.
    MailServer mailServer() const;

    QList<Message> messages() const;

    // The Python that has aiosmtpd: Debian's, which a Python earlier on
    // PATH would not see.
    static QString python();

private:
    Options _options;
    TestCertificates _certificates;
    QTemporaryDir _out;
    QProcess _process;
    quint16 _port = 0;
    QString _error;
};
