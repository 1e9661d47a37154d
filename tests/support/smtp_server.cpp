/*
 * Runs smtp_server.py as a child process and gives tests its address and the mail it received.
 * start() makes certificates if TLS is wanted, launches the script and waits for its "PORT n"
 * line, so mailServer() is of use only after start() returned true. messages() reads the folder
 * handed to the script afresh at each call, pairing each .eml file with the .json of the same base
 * name.
 */
#include "smtp_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

SmtpServer::~SmtpServer()
{
    // The members are destroyed after this body, so the process has been stopped before its output
    // folder goes.
    stop();
}

QString SmtpServer::python()
{
    // The system's own python comes first because a distribution package such as python3-aiosmtpd
    // installs for that one, while PATH may lead to another.
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

bool SmtpServer::start(Options options)
{
    _options = options;
    if (options.tls != Tls::None && !_certificates.make()) {
        _error = QStringLiteral("openssl could not make the certificates");
        return false;
    }
    QStringList arguments{QStringLiteral(BREVANT_TEST_SUPPORT_DIR "/smtp_server.py"), QStringLiteral("--out"),
                          _out.path()};
    // Indexed by the number of the Tls value, so the order here must follow the enum.
    const char *tls[] = {"starttls", "implicit", "none"};
    arguments << QStringLiteral("--tls") << QString::fromLatin1(tls[int(options.tls)]);
    if (options.tls != Tls::None)
        arguments << QStringLiteral("--cert") << _certificates.certificate() << QStringLiteral("--key")
                  << _certificates.key();
    // isNull() and not isEmpty(): a user that is empty but not null is still passed on.
    if (!options.user.isNull())
        arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    if (options.dropAtData)
        arguments << QStringLiteral("--drop-at-data");
    if (options.rejectRecipient)
        arguments << QStringLiteral("--reject-recipient");

    // SMTP_SERVER_KEEP=1 keeps the received messages for a look afterwards.
    if (qEnvironmentVariableIsSet("SMTP_SERVER_KEEP")) {
        _out.setAutoRemove(false);
        qInfo("SMTP server keeps its messages in %s", qPrintable(_out.path()));
    }
    // Errors from the script go to the test's own error output, which leaves standard output to
    // the PORT line.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(python(), arguments);
    if (!_process.waitForStarted(10000)) {
        _error = QStringLiteral("python could not start: ") + _process.errorString();
        return false;
    }
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // The line may arrive in pieces, so output is gathered until a newline, the deadline or the
    // end of the process.
    while (!output.contains('\n') && !deadline.hasExpired()) {
        if (!_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += _process.readAllStandardOutput();
    }
    // Without a newline indexOf() gives -1 and left() an empty array, so a half-received port
    // number is not used.
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        _error = QStringLiteral("the SMTP server did not start (is python3-aiosmtpd installed?)");
        stop();
        return false;
    }
    _port = quint16(line.mid(5).toUInt());
    return _port != 0;
}

MailServer SmtpServer::mailServer() const
{
    MailServer server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = _port;
    server.userName = _options.user;
    server.password = _options.password;
    // StartTls and None both give false here.
    server.implicitTls = _options.tls == Tls::Implicit;
    return server;
}

void SmtpServer::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.kill();
    _process.waitForFinished(5000);
}

QList<SmtpServer::Message> SmtpServer::messages() const
{
    QList<Message> found;
    const QDir folder(_out.path());
    for (const QString &name : folder.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        Message message;
        QFile raw(folder.filePath(name));
        if (raw.open(QIODevice::ReadOnly))
            message.raw = raw.readAll();
        // A missing .json leaves parsed empty; the message is still listed.
        QFile parsed(folder.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".json")));
        if (parsed.open(QIODevice::ReadOnly))
            message.parsed = QJsonDocument::fromJson(parsed.readAll()).object();
        found.append(message);
    }
    return found;
}

QList<QByteArray> SmtpServer::Message::headerLines() const
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    QList<QByteArray> lines;
    for (const QByteArray &line : raw.left(end < 0 ? raw.size() : end).split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        // A line starting with a space or tab continues the header before it: "Subject: a" and "
        // b" become "Subject: a b".
        if ((text.startsWith(' ') || text.startsWith('\t')) && !lines.isEmpty())
            lines.last() += text;
        else
            lines.append(text);
    }
    return lines;
}

QJsonObject SmtpServer::Message::part(const QString &contentType) const
{
    for (const QJsonValue &part : parsed.value(QStringLiteral("parts")).toArray()) {
        if (part.toObject().value(QStringLiteral("contentType")).toString() == contentType)
            return part.toObject();
    }
    return {};
}

QByteArray SmtpServer::Message::partBytes(const QString &contentType) const
{
    // Without a matching part this gives empty bytes, since part() then returns an empty object.
    return QByteArray::fromBase64(part(contentType).value(QStringLiteral("base64")).toString().toLatin1());
}
