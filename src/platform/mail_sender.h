#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// The SMTP server of one sending. The connection is always encrypted and
// the server's certificate always verified: with `implicitTls` TLS starts
// with the first byte (SMTPS), otherwise the server must accept STARTTLS
// before anything else is said, or the sending fails.
struct MailServer {
    QString host;
    int port = 587;
    QString userName;
    QString password;
    bool implicitTls = false;
};

struct MailAttachment {
    QByteArray bytes;
    QString fileName;
    QByteArray contentType;
};

// One message to one recipient, with a plain-text and an HTML body and
// attachments in the order given. Header texts (names, subject, file
// names) may hold any characters: the sender keeps line breaks out of the
// headers and encodes what is not ASCII.
struct MailMessage {
    QString fromAddress;
    QString fromName;
    QString to;
    QString subject;
    QString plainBody;
    QString htmlBody;
    QList<MailAttachment> attachments;
};

// A sending that did not end with the server accepting the message.
class MailSendException : public std::runtime_error {
public:
    enum class Kind {
        InvalidMessage, // a server or an address that cannot be used
        Connection, // the server could not be reached
        Timeout,
        Tls, // no secure session: STARTTLS refused, certificate not trusted, handshake failed
        Authentication, // user name or password refused
        Rejected, // the server refused the sender, the recipient or the message
        Interrupted, // the connection broke off during the exchange
        Other,
    };

    // `detail` is for logs (the library's or the server's words), never for users.
    MailSendException(Kind kind, const QString &detail);

    Kind kind() const { return _kind; }
    const QString &detail() const { return _detail; }

private:
    Kind _kind;
    QString _detail;
};

// Sends e-mail over SMTP without blocking the interface thread.
class MailSender {
public:
    virtual ~MailSender() = default;

    // Completes when the server accepted the message; throws
    // MailSendException otherwise.
    virtual QCoro::Task<> send(MailServer server, MailMessage message) = 0;

    // The sender in use: the real one unless a test put another.
    static std::shared_ptr<MailSender> instance();
    static void setInstance(std::shared_ptr<MailSender> sender);
};

// Keeps what it is asked to send, for tests; can be told to fail.
class MemoryMailSender : public MailSender {
public:
    QCoro::Task<> send(MailServer server, MailMessage message) override;

    struct Sent {
        MailServer server;
        MailMessage message;
    };
    QList<Sent> sent;
    // Thrown by the next send instead of keeping the message.
    std::optional<MailSendException> nextFailure;
};
