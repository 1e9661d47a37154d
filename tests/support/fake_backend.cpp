/*
 * Runs a small HTTP server on the test's own event loop, plain or over TLS, that answers SOAP,
 * POST and GET requests as a test has scripted them. A socket's bytes gather in a buffer until a
 * request is complete. The request then gets a list of keys, the first key with a scripted reply
 * decides the answer, and the request is recorded before that answer goes out whole, late, in
 * pieces, cut short or not at all. The XML builders at the end make the bodies for such replies.
 * The event loop must run while a test waits, or nothing is read or sent.
 */
#include "fake_backend.h"

#include "test_certificates.h"
#include "tls_front.h"

#include "platform/tls_trust.h"
#include "support/brevant_config.h"

#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Cuts the prefix off, so "soap:Body" gives "Body" and a plain "Body" stays as it is. The result
// is a view into the given text and must not outlive it.
QStringView _local(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon > 0 ? name.mid(colon + 1) : name;
}

QString _escape(const QString &text)
{
    // The ampersand has to be replaced first. Done last, it would also change the entities just
    // written, and "<" would end as "&amp;lt;".
    QString out = text;
    out.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
    return out;
}

// The value of an attribute of the first element with this local name.
QString _attribute(const QByteArray &body, QStringView element, QStringView attribute)
{
    QXmlStreamReader reader(body);
    // With namespace processing off, a prefix that was never declared is no error, and the name
    // keeps its prefix for _local to cut.
    reader.setNamespaceProcessing(false);
    // A body that is no XML sets the reader's error, which also ends this loop, so the result is
    // then empty.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && _local(reader.qualifiedName()) == element)
            return reader.attributes().value(attribute.toString()).toString();
    }
    return {};
}

// The first byte of a TLS handshake record, which opens every ClientHello.
constexpr uchar _tlsHandshakeRecord = 0x16;

const char *_reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QByteArray FakeBackend::Request::header(const QByteArray &name) const
{
    // Header names are compared without regard to case, as HTTP asks. When a name comes twice, the
    // first value counts.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject FakeBackend::Request::json() const
{
    // A body that is no JSON, or whose top level is an array, gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

QString FakeBackend::Request::elementText(const QString &localName) const
{
    QXmlStreamReader reader(body);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        // The text of nested elements is joined to the element's own; without IncludeChildElements
        // a nested element would be a read error. A missing element and an empty one both give
        // empty text.
        if (reader.readNext() == QXmlStreamReader::StartElement && _local(reader.qualifiedName()) == localName)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return {};
}

Row FakeBackend::Request::children(const QString &localName) const
{
    Row row;
    QXmlStreamReader reader(body);
    reader.setNamespaceProcessing(false);
    // Both count levels from 1, and a target of 0 means not found yet. With xml as the fourth
    // nested element target is 4, so only elements at depth 5 become entries of the row.
    int depth = 0, target = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = _local(reader.qualifiedName()).toString();
            if (!target && name == localName) {
                target = depth;
            } else if (target && depth == target + 1) {
                row.insert(name, reader.readElementText(QXmlStreamReader::IncludeChildElements));
                // readElementText has already read the child's end tag, so the branch for end tags
                // never sees it. Without this step the next sibling would count one level too deep
                // and be left out.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The target's own end tag finishes the read, so a second element of the same name
            // adds nothing.
            if (depth == target)
                return row;
            --depth;
        }
    }
    return row;
}

FakeBackend::FakeBackend(QObject *parent) : QObject(parent), _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &FakeBackend::_onConnection);
    // A request that no key matches succeeds with an empty row set instead of failing.
    _defaultReply = Reply{200, rows({})};
}

FakeBackend::~FakeBackend() = default;

bool FakeBackend::listen(quint16 port)
{
    // Listens on the loopback address only. Port 0 lets the system choose a free port, which
    // port() then tells.
    return _server->listen(QHostAddress::LocalHost, port);
}

bool FakeBackend::listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    auto *server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    server->setSslConfiguration(configuration);
    // QSslServer closes a connection whose handshake has not ended 5 s after
    // it came. Client and server share the test's one thread, and on a
    // crowded machine a handshake takes longer: the close would fail the
    // request for the server's own limit, not the one a test checks. A
    // client that never finishes is ended with the test.
    server->setHandshakeTimeout(std::numeric_limits<int>::max());
    // The plain server made in the constructor gives way to the TLS one. Connections it still
    // owned go with it, so the choice of TLS belongs before the first client.
    delete _server;
    _server = server;
    _tls = true;
    // This signal comes once a connection is in the pending queue, which for QSslServer is after
    // the handshake. newConnection can come earlier, when nextPendingConnection() would still
    // return nothing.
    connect(_server, &QTcpServer::pendingConnectionAvailable, this, &FakeBackend::_onConnection);
    return _server->listen(QHostAddress::LocalHost, port);
}

namespace {

// One authority per process: made by openssl on first use, then trusted.
const TestCertificates *_trustedCertificates()
{
    // Shared by all back ends of the process. It is filled only after the files were made and the
    // authority was added to the trusted ones, so a failed attempt leaves it empty and the next
    // call tries again.
    static std::unique_ptr<TestCertificates> certificates;
    if (!certificates) {
        auto made = std::make_unique<TestCertificates>();
        if (!made->make() || !TlsTrust::addCertificateAuthorities(made->authority()))
            return nullptr;
        certificates = std::move(made);
    }
    return certificates.get();
}

// The certificate and key of that authority's server.
std::optional<std::pair<QSslCertificate, QSslKey>> _trustedIdentity()
{
    const TestCertificates *certificates = _trustedCertificates();
    if (!certificates)
        return std::nullopt;
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificates->certificate());
    QFile keyFile(certificates->key());
    if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first certificate in the file is taken as the server's own, and the key is read as RSA,
    // so the key file has to hold an RSA key.
    return std::pair{chain.first(), QSslKey(&keyFile, QSsl::Rsa)};
}

} // namespace

QString FakeBackend::trustedAuthority()
{
    // Asking for the authority creates it when no back end has done so yet. Empty text means that
    // it could not be made or trusted.
    const TestCertificates *certificates = _trustedCertificates();
    return certificates ? certificates->authority() : QString();
}

bool FakeBackend::listenTrusted(quint16 port)
{
    const auto identity = _trustedIdentity();
    return identity && listenTls(identity->first, identity->second, port);
}

bool FakeBackend::listenTlsResuming(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    // The plain server has to listen first, because the front is told its port.
    if (!listen())
        return false;
    _front = new TlsFront(certificate.toPem(), key.toPem(), this);
    // The server behind the front speaks plain HTTP, but clients reach it through the front, so
    // url() must say https.
    _tls = true;
    return _front->listen(port, _server->serverPort());
}

bool FakeBackend::listenTrustedResuming(quint16 port)
{
    const auto identity = _trustedIdentity();
    return identity && listenTlsResuming(identity->first, identity->second, port);
}

int FakeBackend::tlsHandshakes() const
{
    // Handshakes are counted by the front alone. After listenTls(), which has none, both counts
    // stay 0.
    return _front ? _front->handshakes() : 0;
}

int FakeBackend::resumedTlsHandshakes() const
{
    return _front ? _front->resumedHandshakes() : 0;
}

quint16 FakeBackend::port() const
{
    // The port a client should use: that of the back end this one is served through, else the
    // front's, else the server's own. With a front, the server's own port would lead past TLS.
    if (_servedThrough)
        return _servedThrough->port();
    return _front ? _front->port() : _server->serverPort();
}

QUrl FakeBackend::url() const
{
    if (_servedThrough)
        return _servedThrough->url();
    // Built anew at each call from the present port and scheme, so it should be asked for after
    // listening has begun.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/service.asmx").arg(_tls ? "https" : "http").arg(port()));
}

void FakeBackend::setReply(const QString &key, Reply reply)
{
    // Stays in place for every further request with this key, until it is set again. A responder
    // or a queued reply under the same key goes before it.
    _replies.insert(key, std::move(reply));
}

void FakeBackend::setResponder(const QString &key, std::function<Reply(const Request &)> responder)
{
    _responders.insert(key, std::move(responder));
}

void FakeBackend::enqueue(const QString &key, Reply reply)
{
    // Each queued reply is used once, in order, and then the fixed reply takes over: two queued
    // errors and a fixed success give error, error, success, success. A responder under the same
    // key keeps the queue from being reached.
    _queued[key].enqueue(std::move(reply));
}

QString FakeBackend::mobKey(const QString &action)
{
    // Without an action this is the general key, which is tried after the action's own and so
    // catches every Mob request left over.
    return action.isEmpty() ? QStringLiteral("Mob") : QStringLiteral("Mob/") + action;
}

QList<FakeBackend::Request> FakeBackend::mobRequests(const QString &action) const
{
    QList<Request> out;
    for (const Request &request : _requests) {
        if (request.bodyElement == u"Mob" && (action.isEmpty() || request.action == action))
            out.append(request);
    }
    return out;
}

QString FakeBackend::postKey(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("POST") : QStringLiteral("POST ") + path;
}

QList<FakeBackend::Request> FakeBackend::postRequests(const QString &path) const
{
    QList<Request> out;
    for (const Request &request : _requests) {
        // SOAP calls are POST requests too; the empty body element keeps them out of this list.
        if (request.method == "POST" && request.bodyElement.isEmpty()
            && (path.isEmpty() || request.key == postKey(path)))
            out.append(request);
    }
    return out;
}

QString FakeBackend::getKey(const QString &path)
{
    // Keys carry the path without its query: a request for "/list?page=2" is found under "GET
    // /list".
    return path.isEmpty() ? QStringLiteral("GET") : QStringLiteral("GET ") + path;
}

QList<FakeBackend::Request> FakeBackend::getRequests(const QString &path) const
{
    QList<Request> out;
    for (const Request &request : _requests) {
        if (request.method == "GET" && (path.isEmpty() || request.key == getKey(path)))
            out.append(request);
    }
    return out;
}

QList<FakeBackend::Request> FakeBackend::requestsFor(const QString &key) const
{
    QList<Request> out;
    for (const Request &request : _requests) {
        // The key alone would miss some: a request with an action and an operation has the key
        // "Action/Operation", but can also be asked for by its action or by its body element.
        if (request.key == key || request.action == key || request.bodyElement == key)
            out.append(request);
    }
    return out;
}

void FakeBackend::_onConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        ++_connectionCount;
        // Connections are numbered from 1 in the order they came. Two requests with the same
        // number show that the client used its connection again.
        _ordinals.insert(socket, _connectionCount);
        if (_idleCloseLeft > 0) {
            // Stopped by the first request.
            auto *idle = new QTimer(socket);
            idle->setObjectName(QStringLiteral("idle"));
            idle->setSingleShot(true);
            connect(idle, &QTimer::timeout, this, [this, socket] {
                // Asked again here, because more timers can be running than closes are left. With
                // one close left and two idle connections, the first timer closes its connection
                // and the second does nothing.
                if (_idleCloseLeft <= 0)
                    return;
                --_idleCloseLeft;
                ++_idleClosed;
                socket->disconnectFromHost();
            });
            idle->start(_idleCloseMs);
        }
        // Trickled pieces go out as written, not held back to be merged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A socket is in this set while its reply is held back. If the connection ends in that
            // time, the client gave up waiting, and that is what is counted.
            if (_awaiting.remove(socket))
                ++_abandoned;
            _buffers.remove(socket);
            _ordinals.remove(socket);
            socket->deleteLater();
        });
    }
}

int FakeBackend::abortIdleConnections()
{
    int aborted = 0;
    // A copy of the keys is needed: abort() emits disconnected at once, and its handler takes the
    // socket out of _ordinals during the loop.
    const QList<QTcpSocket *> sockets = _ordinals.keys();
    for (QTcpSocket *socket : sockets) {
        // A buffer exists from a connection's first bytes until it ends, even when it is empty
        // again. Idle therefore means that nothing was ever sent; a connection kept open after an
        // answer is left alone.
        if (_buffers.contains(socket))
            continue;
        ++aborted;
        socket->abort();
    }
    return aborted;
}

void FakeBackend::_onReadable(QTcpSocket *socket)
{
    if (QTimer *idle = socket->findChild<QTimer *>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly))
        idle->stop();
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    // A client that opens TLS with a server of plain HTTP gets what such a
    // server answers bytes that are no request: an error page, and the
    // connection closed (the client's handshake fails on it).
    if (!_tls && !buffer.isEmpty() && uchar(buffer.front()) == _tlsHandshakeRecord) {
        buffer.clear();
        _write(socket,
               Reply{.status = 400,
                     .body = QByteArrayLiteral("<html><body>Bad Request</body></html>"),
                     .contentType = QByteArrayLiteral("text/html")},
               true);
        return;
    }
    for (;;) {
        // Nothing is taken from the buffer until the request is complete. When more bytes arrive,
        // its headers are simply read again from the start.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        // "POST /service.asmx HTTP/1.1" gives the method and the path. value() yields empty text
        // for a part that is not there, where an index out of range would stop the test.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        // Stays 0 without a Content-Length header, and the request then counts as having no body.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headers that end at byte 120 and a body of
        // 30, the request is complete at 154 bytes.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Removed before the answer, so that what is left begins with the next request on the same
        // connection.
        buffer.remove(0, headerEnd + 4 + length);
        _answer(socket, std::move(request));
    }
}

FakeBackend::Reply FakeBackend::htmlPage()
{
    // What a proxy or a failing web server puts in place of the service's reply.
    return Reply{.body = QByteArrayLiteral("<!DOCTYPE html><html><head><title>Erro</title></head>"
                                           "<body><h1>Service Unavailable</h1><p>Tente mais tarde.<br></p></body></html>"),
                 .contentType = QByteArrayLiteral("text/html; charset=utf-8")};
}

void FakeBackend::_answer(QTcpSocket *socket, Request request)
{
    // The body element is the first element inside soap:Body.
    QXmlStreamReader reader(request.body);
    reader.setNamespaceProcessing(false);
    // Elements ahead of the body, such as a SOAP header, are passed over. A body that is no XML
    // leaves the body element empty, which marks a plain POST below.
    bool inBody = false;
    while (!reader.atEnd() && request.bodyElement.isEmpty()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = _local(reader.qualifiedName());
        if (inBody)
            request.bodyElement = name.toString();
        else if (name == u"Body")
            inBody = true;
    }
    request.action = request.elementText(QStringLiteral("Action"));
    request.operation = request.elementText(QStringLiteral("Operation"));
    request.session = request.elementText(QStringLiteral("Session"));
    request.comId = _attribute(request.body, u"xml", u"ComId");
    // The keys run from the most exact to the most general, and the first one also becomes the
    // recorded key.
    QStringList keys;
    if (request.method == "GET") {
        const QString path = QString::fromUtf8(request.path);
        // Without a question mark indexOf() gives -1, and left(-1) returns the whole path.
        keys << getKey(path.left(path.indexOf(u'?'))) << getKey({});
    } else if (request.bodyElement.isEmpty() && request.method == "POST") {
        const QString path = QString::fromUtf8(request.path);
        // The empty key comes last, so a reply set under an empty name serves plain POST requests
        // that neither their path nor "POST" matched.
        keys << postKey(path.left(path.indexOf(u'?'))) << postKey({}) << QString();
    } else if (request.bodyElement == u"Mob") {
        keys << mobKey(request.action) << mobKey({});
    } else {
        // For the action "Delivery.Read" with the operation "Open" the order is
        // "Delivery.Read/Open", "Delivery.Read" and then the body element's name.
        if (!request.action.isEmpty() && !request.operation.isEmpty())
            keys << request.action + u'/' + request.operation;
        if (!request.action.isEmpty())
            keys << request.action;
        keys << request.bodyElement;
    }
    request.key = keys.first();
    request.connection = _ordinals.value(socket);
    // Honoured as a real server does: the connection ends with the answer.
    const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;

    // A router may hand the choice of the reply to another back end, whose responders, queues and
    // spoils then count. The request is still recorded here, and this back end sends the answer.
    FakeBackend *answering = _router ? _router(request) : nullptr;
    if (!answering)
        answering = this;
    Reply reply = answering->_defaultReply;
    // The more exact key wins before the kind of reply does: a fixed reply for "Mob/POS.Get" goes
    // before a responder for "Mob". Within one key the order is responder, queue, fixed reply.
    for (const QString &key : keys) {
        if (answering->_responders.contains(key)) {
            // value() returns a copy, so a responder can set another one for its own key while it
            // runs.
            reply = answering->_responders.value(key)(request);
            break;
        }
        // A used-up queue keeps its entry in the table, so it must also be checked for being
        // empty.
        if (answering->_queued.contains(key) && !answering->_queued[key].isEmpty()) {
            reply = answering->_queued[key].dequeue();
            break;
        }
        if (answering->_replies.contains(key)) {
            reply = answering->_replies.value(key);
            break;
        }
    }
    // Applied after the reply was chosen: the responder has run and a queued reply is spent, as
    // when a server has done the work and only its answer is lost.
    for (const QString &key : keys) {
        const Spoil spoil = answering->_spoils.value(key, Spoil::none);
        if (spoil == Spoil::dropReply)
            reply = drop();
        else if (spoil == Spoil::htmlPage)
            reply = htmlPage();
        if (spoil != Spoil::none)
            break;
    }
    // Recorded before anything is sent, so dropped and unanswered requests are listed too. A
    // responder runs earlier and does not find its own request in the list. The request is moved
    // away here, which is why its Connection header was read above.
    _requests.append(std::move(request));
    Q_EMIT requestReceived();

    switch (reply.mode) {
    case Reply::Mode::Never:
        // No answer will follow. The socket stays in the set so that the client's leaving is
        // counted as giving up.
        _awaiting.insert(socket);
        return;
    case Reply::Mode::Drop:
        socket->abort();
        return;
    case Reply::Mode::Answer:
        break;
    }
    // A flood goes before a delay and always answers 200; the reply's own status, headers and body
    // are not used.
    if (reply.floodBytes > 0) {
        _flood(socket, reply);
        return;
    }
    if (reply.delayMs > 0) {
        _awaiting.insert(socket);
        // The socket is the timer's context, so a client that leaves early takes the pending
        // answer with it. The reply is copied into the function, as the local one is gone by then.
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply, close] {
            // Taken out before the write, so that a connection ending after its answer does not
            // count as given up.
            _awaiting.remove(socket);
            _write(socket, reply, close);
        });
        return;
    }
    _write(socket, reply, close);
}

namespace {

// Bodies larger than this are streamed, with no more than this queued.
constexpr qint64 streamed = 256 * 1024;

// What the socket has yet to send; over TLS, what waits is the encrypted copy.
qint64 _waiting(QTcpSocket *socket)
{
    auto *secure = qobject_cast<QSslSocket *>(socket);
    return socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0);
}

} // namespace

void FakeBackend::_flood(QTcpSocket *socket, const Reply &reply)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Pieces go out only as the socket drains, so what was sent tells how
    // much the client took (plus what the kernel holds between the two).
    constexpr qint64 piece = 64 * 1024;
    constexpr qint64 queued = 256 * 1024;
    // The size line of a chunk is hexadecimal: 65536 bytes are announced as "10000".
    const QByteArray chunk = QByteArray::number(piece, 16) + "\r\n" + QByteArray(piece, 'x') + "\r\n";
    // Shared, because each signal connection holds its own copy of the pump and all must count
    // down the same rest. Whole pieces are sent, so a flood of 100000 bytes goes out as two
    // pieces, 131072 bytes.
    auto left = std::make_shared<qint64>(reply.floodBytes);
    auto *secure = qobject_cast<QSslSocket *>(socket);
    auto pump = [this, socket, chunk, left] {
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState && _waiting(socket) < queued) {
            socket->write(chunk);
            *left -= piece;
            _floodSent += piece;
            // The chunk of length zero ends the body. The connection stays open.
            if (*left <= 0)
                socket->write("0\r\n\r\n");
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    // Over TLS the queue also counts encrypted bytes, so the pump has to wake when those leave.
    // Otherwise it could stop at a full queue with nothing to start it again.
    if (secure)
        connect(secure, &QSslSocket::encryptedBytesWritten, socket, pump);
    pump();
}

void FakeBackend::_trickle(QTcpSocket *socket, const Reply &reply, bool close)
{
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply, close] {
        // mid() shortens the last piece by itself: a body of 10 bytes in pieces of 4 goes out as
        // 4, 4 and 2. The first piece comes one interval after the headers.
        socket->write(reply.body.mid(*sent, reply.trickleBytes));
        *sent += reply.trickleBytes;
        if (*sent < reply.body.size())
            return;
        timer->deleteLater();
        // Without a length header only the end of the connection tells the client that the body is
        // complete. With one, the connection can serve the next request.
        if (!reply.lengthHeader || close)
            socket->disconnectFromHost();
    });
    timer->start(reply.trickleIntervalMs);
}

void FakeBackend::_sendChunks(QTcpSocket *socket, const Reply &reply, qsizetype next)
{
    // Chunks always end with the connection closed, whatever the request asked for.
    if (next >= reply.chunks.size()) {
        socket->disconnectFromHost();
        return;
    }
    // Each pause counts from the piece before it, not from the start. The bytes are written as
    // given, so any transfer framing must already be in them.
    QTimer::singleShot(reply.chunks[next].first, socket, [socket, reply, next] {
        socket->write(reply.chunks[next].second);
        _sendChunks(socket, reply, next + 1);
    });
}

// A large body goes out piece by piece as the socket drains, as a real
// server streams it: the client reads the first pieces while the last are
// still being encrypted, and the whole body is never queued twice.
void FakeBackend::_stream(QTcpSocket *socket, const QByteArray &body, bool close)
{
    static constexpr qint64 piece = 64 * 1024;
    auto sent = std::make_shared<qint64>(0);
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    auto pump = [socket, body, sent, connections, close] {
        // A body of 300 KiB first queues four pieces of 64 KiB, if nothing drains meanwhile, and
        // the last 44 KiB follow once the queue falls below 256 KiB.
        while (*sent < body.size() && socket->state() == QAbstractSocket::ConnectedState
               && _waiting(socket) < streamed) {
            const qint64 size = std::min<qint64>(piece, body.size() - *sent);
            socket->write(body.constData() + *sent, size);
            *sent += size;
        }
        if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
            // The socket may carry the next request: this reply lets go of it.
            for (const QMetaObject::Connection &connection : std::as_const(*connections))
                QObject::disconnect(connection);
            connections->clear();
            if (close && *sent >= body.size())
                socket->disconnectFromHost();
        }
    };
    connections->append(connect(socket, &QTcpSocket::bytesWritten, socket, pump));
    if (auto *secure = qobject_cast<QSslSocket *>(socket))
        connections->append(connect(secure, &QSslSocket::encryptedBytesWritten, socket, pump));
    // Started only after both connections are in the list, so that a pump that finishes in this
    // first call can end them all.
    pump();
}

void FakeBackend::_write(QTcpSocket *socket, const Reply &reply, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + _reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    if (close || !reply.lengthHeader)
        out += "Connection: close\r\n";
    // The length is that of the whole body even when the reply is cut, so the client can notice
    // that bytes are missing.
    if (reply.lengthHeader)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "\r\n";
    if (!reply.chunks.isEmpty()) {
        socket->write(out);
        _sendChunks(socket, reply, 0);
        return;
    }
    if (reply.trickleBytes > 0 && !reply.body.isEmpty()) {
        socket->write(out);
        _trickle(socket, reply, close);
        return;
    }
    // Replies that are cut or have no length header take the path below at any size, as does a
    // body of exactly 256 KiB.
    if (reply.lengthHeader && reply.cutAfter < 0 && reply.body.size() > streamed) {
        socket->write(out);
        _stream(socket, reply.body, close);
        return;
    }
    // With a body of 100 bytes and a cut after 40, the headers promise 100, 40 are sent and the
    // connection closes. A negative cut means the whole body.
    out += reply.cutAfter < 0 ? reply.body : reply.body.left(reply.cutAfter);
    socket->write(out);
    if (!reply.lengthHeader || reply.cutAfter >= 0 || close)
        socket->disconnectFromHost();
}

QString FakeBackend::rowsXml(const RowList &rows, const QString &element)
{
    QString out;
    for (const Row &row : rows) {
        out += u'<' + element + u'>';
        // Only the values are escaped. Column names become element names as they are, so they must
        // be valid XML names.
        for (const auto &[name, value] : row)
            out += u'<' + name + u'>' + _escape(value) + QLatin1String("</") + name + u'>';
        out += QLatin1String("</") + element + u'>';
    }
    return out;
}

QByteArray FakeBackend::envelope(const QString &resultXml)
{
    // The given XML goes in unescaped, so its texts must have been escaped before, as rowsXml
    // does.
    return (QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>"
                          "<BVResponse><BVResult><NewDataSet>")
            + resultXml + QLatin1String("</NewDataSet></BVResult></BVResponse></soap:Body></soap:Envelope>"))
        .toUtf8();
}

QByteArray FakeBackend::rows(const RowList &rows, const QString &element)
{
    return envelope(rowsXml(rows, element));
}

QByteArray FakeBackend::resultSets(const QList<std::pair<QString, RowList>> &sets)
{
    QString xml;
    // The sets follow each other inside one NewDataSet in the order of the list, told apart by
    // their element names alone.
    for (const auto &[element, rows] : sets)
        xml += rowsXml(rows, element);
    return envelope(xml);
}

QByteArray FakeBackend::mobResult(const QString &resultXml)
{
    // The result travels as text inside MobResult: "<Familias/>" is sent as "&lt;Familias/&gt;",
    // and a client must parse the text it gets from the envelope a second time.
    return mobPlain(_escape(resultXml));
}

QByteArray FakeBackend::mobPlain(const QString &resultXml)
{
    // Takes the inside of MobResult as it is, for replies that hold plain text or real elements.
    // The caller escapes what needs it.
    return (QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><MobResponse xmlns=\"")
            + _escape(BrevantConfig::serviceNamespace()) + QLatin1String("\"><MobResult>") + resultXml
            + QLatin1String("</MobResult></MobResponse></soap:Body></soap:Envelope>"))
        .toUtf8();
}

QByteArray FakeBackend::mobRows(const RowList &rows, const QString &element)
{
    // Values are escaped twice, once in their row and once with the whole result: "a&b" is sent as
    // "a&amp;amp;b" and is right again after both parses.
    return mobResult(QLatin1String("<NewDataSet>") + rowsXml(rows, element) + QLatin1String("</NewDataSet>"));
}

FakeBackend::Reply FakeBackend::sessionExpired()
{
    // Sent as a SOAP fault with status 500, with the error's code at the start of the fault text.
    return status(500, fault(QStringLiteral("POS_SESSION_EXPIRED: Sessão expirada. Volte a entrar.")));
}

QByteArray FakeBackend::fault(const QString &faultString, const QString &faultCode)
{
    return (QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<soap:Fault><faultcode>")
            + _escape(faultCode) + QLatin1String("</faultcode><faultstring>") + _escape(faultString)
            + QLatin1String("</faultstring><detail /></soap:Fault></soap:Body></soap:Envelope>"))
        .toUtf8();
}

QByteArray FakeBackend::checkVatReply(const QString &countryCode, const QString &vatNumber, const QString &valid,
                                      const QString &name, const QString &address)
{
    QString fields = QLatin1String("<countryCode>") + _escape(countryCode) + QLatin1String("</countryCode><vatNumber>")
        + _escape(vatNumber) + QLatin1String("</vatNumber><requestDate>2024-05-06+02:00</requestDate><valid>")
        + _escape(valid) + QLatin1String("</valid>");
    // A null name leaves the element out, while an empty one writes an empty element. The address
    // below follows the same rule.
    if (!name.isNull())
        fields += QLatin1String("<name>") + _escape(name) + QLatin1String("</name>");
    if (!address.isNull())
        fields += QLatin1String("<address>") + _escape(address) + QLatin1String("</address>");
    // The fields are written without a prefix and get it here in two steps. The first turns
    // "</valid>" into "<ns2:/valid>", and the second makes that "</ns2:valid>". The values were
    // escaped before, so they hold no "<" that could be changed.
    return (QLatin1String("<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Header/>"
                          "<env:Body><ns2:checkVatResponse xmlns:ns2=\"")
            + _escape(BrevantConfig::viesTypesNamespace()) + QLatin1String("\">")
            + fields.replace(QLatin1String("<"), QLatin1String("<ns2:"))
                  .replace(QLatin1String("<ns2:/"), QLatin1String("</ns2:"))
            + QLatin1String("</ns2:checkVatResponse></env:Body></env:Envelope>"))
        .toUtf8();
}

void FakeBackend::answerCheckVat(QHash<QString, VatRecord> registered)
{
    setResponder(QStringLiteral("checkVat"), [registered = std::move(registered)](const Request &request) {
        const QString country = request.elementText(QStringLiteral("countryCode"));
        const QString number = request.elementText(QStringLiteral("vatNumber"));
        // Country and number are joined with nothing between them, so the table's keys must look
        // like "PT123".
        const auto found = registered.constFind(country + number);
        // An unknown number is a normal answer with valid set to false and dashes for name and
        // address, not a fault.
        if (found == registered.constEnd())
            return ok(
                checkVatReply(country, number, QStringLiteral("false"), QStringLiteral("---"), QStringLiteral("---")));
        return ok(checkVatReply(country, number, QStringLiteral("true"), found->name, found->address));
    });
}
