/*
 * Runs one HTTPS GET or POST on a QSslSocket and parses the HTTP/1.x answer itself. start checks
 * the headers, starts the time limit and calls _connect, which takes a handed-over, pooled or new
 * socket. _send writes the request once TLS is up, and _onReadable feeds first _readHead, then
 * _readBody. _complete gives the socket back to the pool or closes it, then follows a redirect or
 * finishes; _fail drops the socket and finishes. setPost has to come before start, since
 * connecting and sending use what it sets.
 */
#include "platform/network/https_get.h"

#include "platform/https_only.h"
#include "platform/network/ready_connection.h"
#include "platform/network/tls_sessions.h"

#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QtDebug>
#include <algorithm>

namespace {

// Past this a reply's head is not an HTTP head.
constexpr qint64 headLimit = 64 * 1024;
// Qt's own bound on a chain of redirects.
constexpr int redirectLimit = 50;

// Narrower than HttpsOnly::isRedirect: a 300 or 304 is handed on as the answer, even with a
// Location.
bool _isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The same scheme (https), host and port.
bool _sameServer(const QUrl &url, const QUrl &origin)
{
    // A missing port counts as 443, so an address without a port matches the same host with 443
    // written out.
    return HttpsOnly::allows(url) && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == origin.port(443);
}

// A line break inside a name or value would end that header early, and the rest would be sent as
// further headers.
bool _safeHeader(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n');
}

} // namespace

HttpsConnectionPool::~HttpsConnectionPool()
{
    for (const QPointer<QSslSocket> &socket : std::as_const(_idle))
        delete socket.data();
}

QString HttpsConnectionPool::key(const QUrl &url)
{
    return TlsSessions::key(url);
}

QSslSocket *HttpsConnectionPool::take(const QString &server)
{
    // Each turn removes an entry before testing it, so the loop ends with a usable socket, which
    // the caller then owns, or with none left for this server.
    while (_idle.contains(server)) {
        const auto found = _idle.find(server);
        QPointer<QSslSocket> socket = found.value();
        _idle.erase(found);
        // Closed by the server meanwhile, or sending what nobody asked for.
        if (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        delete socket.data();
    }
    return nullptr;
}

void HttpsConnectionPool::give(const QString &server, QSslSocket *socket)
{
    // The pool owns the socket from here on. The giver must have disconnected its own handlers
    // first, as _complete does.
    _idle.insert(server, socket);
}

HttpsGet::HttpsGet(QUrl url, QList<Header> headers, qint64 cap, std::shared_ptr<HttpsConnectionPool> pool,
                   QObject *parent)
    : QObject(parent), _url(std::move(url)), _origin(_url), _headers(std::move(headers)), _cap(cap),
      _pool(std::move(pool))
{
    _limit.setSingleShot(true);
    connect(&_limit, &QTimer::timeout, this, [this] { abort(true); });
}

HttpsGet::~HttpsGet()
{
    _dropSocket();
    // Still set only when _connect never took the handed-over socket, for instance because start
    // was not called or refused a header.
    if (QSslSocket *opened = _opened.data()) {
        opened->abort();
        opened->deleteLater();
    }
}

void HttpsGet::setPost(QByteArray body, QSslSocket *opened, bool read)
{
    _post = true;
    // Marks a POST that changes nothing on the server; _onError may then repeat it even after it
    // was written, as long as no answer has begun.
    _read = read;
    _upload = std::move(body);
    _opened = opened;
}

void HttpsGet::start(std::chrono::milliseconds limit)
{
    for (const auto &[name, value] : std::as_const(_headers)) {
        if (name.isEmpty() || !_safeHeader(name) || !_safeHeader(value)) {
            // This emits finished before start returns, so a caller has to be connected to the
            // signal before calling start.
            _fail(Failure::Connection);
            return;
        }
    }
    // Started once for the whole request: redirects and the repeat on a new connection share the
    // same limit.
    _limit.start(limit);
    _tlsEra = TlsSessions::era();
    _connect(true);
}

void HttpsGet::abort(bool timedOut)
{
    if (_finished)
        return;
    _error = timedOut ? _stage() : QStringLiteral("stopped by the caller");
    _fail(timedOut ? Failure::Timeout : Failure::Connection);
}

void HttpsGet::_connect(bool reuse)
{
    // _connect runs again for a redirect or a repeat, and what was parsed from the earlier answer
    // must not mix with the next one.
    _head.clear();
    _headRead = false;
    _answerBegun = false;
    _keepAlive = true;
    _framing = Framing::none;
    _length = 0;
    _location.clear();
    _raw.clear();
    _rawOffset = 0;
    _chunkState = ChunkState::size;
    _status = 0;
    _contentType.clear();
    _body.clear();

    const QString server = HttpsConnectionPool::key(_url);
    QSslSocket *socket = nullptr;
    // The handed-over socket serves the first attempt only; a later call finds the pointer cleared
    // and turns to the pool or a new socket.
    if (_opened) {
        socket = _opened.data();
        _opened = nullptr;
    } else if (reuse && _pool) {
        socket = _pool->take(server);
    }
    // True for a handed-over socket as well as a pooled one. _onError repeats a request only on
    // such a connection.
    _reused = socket != nullptr;
    const bool fresh = !socket;
    if (fresh) {
        socket = new QSslSocket;
        socket->setSslConfiguration(TlsSessions::configuration(_url));
    }
    _reachedServer = socket->state() == QAbstractSocket::ConnectedState;
    _secured = socket->isEncrypted();
    if (!_reachedServer)
        connect(socket, &QAbstractSocket::connected, this, [this] { _reachedServer = true; });
    if (!socket->isEncrypted()) {
        // Why a certificate was refused goes to the log; the user sees one text.
        connect(socket, &QSslSocket::sslErrors, this, [this, host = _url.host()](const QList<QSslError> &errors) {
            // Nothing here tells the socket to ignore the errors, so Qt breaks off the handshake
            // and _onError follows; this flag tells it why.
            _untrusted = !errors.isEmpty();
            QStringList reasons;
            for (const QSslError &error : errors)
                reasons << error.errorString();
            qWarning().noquote() << "TLS: the certificate of" << host
                                 << "was refused:" << reasons.join(QStringLiteral("; "));
        });
        connect(socket, &QSslSocket::encrypted, this, &HttpsGet::_send);
    }
    _socket = socket;
    connect(socket, &QIODevice::readyRead, this, &HttpsGet::_onReadable);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpsGet::_onError);
    // A new socket starts connecting and an encrypted one sends at once, as its encrypted signal
    // has already passed. One still in its handshake does neither and waits for that signal. This
    // comes after the handlers are connected and _socket is set, because _send uses both.
    if (fresh)
        socket->connectToHostEncrypted(_url.host(), quint16(_url.port(443)));
    else if (socket->isEncrypted())
        _send();
}

void HttpsGet::_send()
{
    _secured = true;
    QByteArray target = _url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // An address with a query but no path would give "?a=1"; the request line needs "/?a=1".
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = _url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets, and the Host header needs them to tell the
    // address from the port: "::1" becomes "[::1]".
    if (host.contains(':'))
        host = '[' + host + ']';
    if (_url.port() != -1 && _url.port() != 443)
        host += ':' + QByteArray::number(_url.port());
    QByteArray request = (_post ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool connection = false;
    for (const auto &[name, value] : std::as_const(_headers)) {
        request += name + ": " + value + "\r\n";
        // A Connection header from the caller takes the place of the keep-alive one added below.
        connection = connection || name.compare("Connection", Qt::CaseInsensitive) == 0;
    }
    if (_post)
        request += "Content-Length: " + QByteArray::number(_upload.size()) + "\r\n";
    if (!connection)
        request += "Connection: keep-alive\r\n";
    request += "User-Agent: Mozilla/5.0\r\n\r\n";
    if (_post)
        request += _upload;
    _written = true;
    _socket->write(request);
    // Out now, not on the next turn of the event loop: the server starts
    // while the caller is still busy (building the window that shows it).
    _socket->flush();
}

void HttpsGet::_onReadable()
{
    if (_finished || !_socket)
        return;
    _answerBegun = true;
    // One readyRead may cover the head and the body together, so the loop goes on while bytes are
    // left. False from either reader means that more bytes are needed or that this exchange is
    // over; after a redirect _socket may already be another one, so the method returns at once.
    while (!_finished && _socket && _socket->bytesAvailable() > 0) {
        if (!_headRead) {
            if (!_readHead())
                return;
            continue;
        }
        if (!_readBody())
            return;
    }
}

bool HttpsGet::_readHead()
{
    // Only whole lines are taken; a line that has arrived in part stays in the socket until the
    // rest comes.
    while (_socket->canReadLine()) {
        // Asked for no more than has arrived: readLine sizes its result to
        // the amount asked before reading, and the whole limit would cost
        // every line of every head a 64 KB block.
        QByteArray line = _socket->readLine(std::min(headLimit, _socket->bytesAvailable() + 1));
        _head += line;
        if (_head.size() > headLimit) {
            _fail(Failure::Connection);
            return false;
        }
        line = line.trimmed();
        // Zero means that the status line has not been read yet, which is why a status below 100
        // is refused and an interim answer sets it back to zero.
        if (_status == 0) {
            // "HTTP/1.1 200 OK"
            const QList<QByteArray> parts = line.split(' ');
            bool number = false;
            _status = parts.value(1).toInt(&number);
            if (!parts.value(0).startsWith("HTTP/1.") || !number || _status < 100) {
                _status = 0;
                _fail(Failure::Connection);
                return false;
            }
            if (parts.value(0) == "HTTP/1.0")
                _keepAlive = false;
            continue;
        }
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool number = false;
                _length = value.toLongLong(&number);
                if (!number || _length < 0) {
                    _fail(Failure::Connection);
                    return false;
                }
                // Chunked framing wins over a length whichever header comes first.
                if (_framing != Framing::chunked)
                    _framing = Framing::length;
            } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                _framing = Framing::chunked;
            } else if (name == "connection" && value.toLower().contains("close")) {
                _keepAlive = false;
            } else if (name == "content-type" && _contentType.isEmpty()) {
                _contentType = value;
            } else if (name == "location") {
                _location = value;
            } else if (name == "keep-alive") {
                // "timeout=5, max=100"
                for (const QByteArray &part : value.split(',')) {
                    const QByteArray setting = part.trimmed().toLower();
                    // The number follows the eight characters of "timeout=", so "timeout=5" gives
                    // 5 seconds; a negative or unreadable number gives 0.
                    if (setting.startsWith("timeout="))
                        _serverIdleLimit = std::chrono::seconds(std::max(0, setting.mid(8).toInt()));
                }
            }
            continue;
        }
        // The head ends. An interim answer (100 Continue) comes before the real one.
        if (_status < 200 && _status != 101) {
            _head.clear();
            _status = 0;
            _framing = Framing::none;
            continue;
        }
        _headRead = true;
        // These answers have no body. They complete here because no further bytes may arrive to
        // wake the reader.
        if (_status == 204 || _status == 304 || (_framing == Framing::length && _length == 0)) {
            _framing = Framing::none;
            _complete();
            return false;
        }
        // With neither a length nor chunks, only the server's closing marks the end of the body,
        // so the connection cannot serve another request.
        if (_framing == Framing::none) {
            _framing = Framing::untilClose;
            _keepAlive = false;
        }
        if (_framing == Framing::length) {
            if (_length > _cap) {
                _fail(Failure::TooLarge);
                return false;
            }
            // Bounded, so a large announced length does not claim all its memory before the bytes
            // arrive.
            _body.reserve(std::min(_length, reservedAtOnce));
        }
        return true;
    }
    // No whole line is waiting. More than 64 KB without a line end is refused; less simply waits
    // for the next readyRead.
    if (_socket->bytesAvailable() > headLimit)
        _fail(Failure::Connection);
    return false;
}

bool HttpsGet::_readBody()
{
    if (_framing == Framing::chunked)
        return _readChunks();
    // With a length, nothing past the announced end is read. Without one, a single byte beyond the
    // cap is let in so that an overflow shows: with a cap of 100 and 90 bytes held, 11 more may
    // come, and a body of 101 fails while one of 100 passes.
    const qint64 left = _framing == Framing::length ? _length - _body.size() : _cap + 1 - _body.size();
    const qint64 wanted = std::min(_socket->bytesAvailable(), left);
    if (wanted > 0) {
        const qsizetype start = _body.size();
        _body.resize(start + wanted);
        const qint64 read = _socket->read(_body.data() + start, wanted);
        // Cut back to what was really read; an error, reported as -1, adds nothing.
        _body.resize(start + std::max<qint64>(read, 0));
    }
    if (_body.size() > _cap) {
        _fail(Failure::TooLarge);
        return false;
    }
    if (_framing == Framing::length && _body.size() == _length) {
        // Bytes past the announced end: the connection is not to be trusted again.
        if (_socket->bytesAvailable() > 0)
            _keepAlive = false;
        _complete();
        return false;
    }
    return wanted > 0;
}

// Moves the socket's bytes into _raw and steps through the chunk states. For "5", "hello", "0" and
// an empty line, each ended by CR LF: size reads 5, data takes the five bytes, dataEnd takes the
// line end after them, size reads 0 and moves to trailer, and the empty line completes the answer.
bool HttpsGet::_readChunks()
{
    _raw += _socket->readAll();
    for (;;) {
        if (_chunkState == ChunkState::data) {
            // A chunk may arrive in pieces; _chunkLeft carries what is still due over to the next
            // call.
            const qint64 take = std::min<qint64>(_chunkLeft, _raw.size() - _rawOffset);
            if (take <= 0)
                break;
            _body.append(_raw.constData() + _rawOffset, take);
            _rawOffset += take;
            _chunkLeft -= take;
            if (_chunkLeft == 0)
                _chunkState = ChunkState::dataEnd;
            continue;
        }
        const qsizetype end = _raw.indexOf("\r\n", _rawOffset);
        if (end < 0) {
            if (_raw.size() - _rawOffset > 1024) {
                _fail(Failure::Connection);
                return false;
            }
            break;
        }
        const QByteArray line = _raw.mid(_rawOffset, end - _rawOffset);
        _rawOffset = end + 2;
        if (_chunkState == ChunkState::dataEnd) {
            if (!line.isEmpty()) {
                _fail(Failure::Connection);
                return false;
            }
            _chunkState = ChunkState::size;
        } else if (_chunkState == ChunkState::size) {
            bool number = false;
            const qsizetype semicolon = line.indexOf(';');
            // The size is hexadecimal and anything after a semicolon is ignored: "1a;x=y" gives
            // 26.
            _chunkLeft = (semicolon < 0 ? line : line.left(semicolon)).trimmed().toLongLong(&number, 16);
            if (!number || _chunkLeft < 0) {
                _fail(Failure::Connection);
                return false;
            }
            // Compared without adding: a chunk size near the largest number
            // would wrap past the cap.
            if (_chunkLeft > _cap - _body.size()) {
                _fail(Failure::TooLarge);
                return false;
            }
            _chunkState = _chunkLeft == 0 ? ChunkState::trailer : ChunkState::data;
        } else if (line.isEmpty()) { // the trailer ends
            // Surplus bytes are already in _raw, where the bytesAvailable check in _complete
            // cannot see them, so reuse is ruled out here.
            if (_rawOffset < _raw.size())
                _keepAlive = false;
            _complete();
            return false;
        }
    }
    // Drops what was consumed and keeps an unfinished line for the next call.
    _raw.remove(0, _rawOffset);
    _rawOffset = 0;
    return false;
}

void HttpsGet::_onError()
{
    if (_finished || !_socket)
        return;
    const QAbstractSocket::SocketError error = _socket->error();
    // Here the closing is the regular end of the body, so the remaining bytes are read first. With
    // a length or chunks, a close before the end goes on to the failure below.
    if (error == QAbstractSocket::RemoteHostClosedError && _headRead && _framing == Framing::untilClose) {
        _onReadable();
        // Reading the rest may have passed the cap and failed already.
        if (!_finished)
            _complete();
        return;
    }
    // A kept connection the server had closed: the request never reached
    // it, so it goes once more on a new one. A write only when nothing of
    // it was written: after that, whether it reached the server is
    // unknown. A read changes nothing, so it goes again while no answer
    // has begun, as a download does.
    const bool unsent = _post ? (!_written || (_read && !_answerBegun)) && !_untrusted : !_answerBegun;
    // At most one repeat for each address asked; _complete clears _retried when it follows a
    // redirect.
    if (_reused && unsent && !_retried) {
        if (_post)
            qInfo().noquote() << "HTTPS:" << _url.host() << "closed a connection opened before:"
                              << _socket->errorString() << "-" << _stage() << "- sent once more on a new one";
        _retried = true;
        _dropSocket();
        // False passes over the pool, whose other idle connections may have been closed by the
        // server as well.
        _connect(false);
        return;
    }
    // A refused certificate or a failed handshake leaves no session to
    // offer that server again.
    if (_untrusted || error == QAbstractSocket::SslHandshakeFailedError) {
        TlsSessions::forget(_url);
        ReadyConnection::dropFor(_url);
    }
    // Put together before _fail, which drops the socket that the error text comes from.
    _error = _socket->errorString() + QStringLiteral("; ") + _stage()
        + (_reused ? QStringLiteral(", on a connection opened before") : QString());
    // A handshake that fails without a certificate error is reported as a connection failure.
    _fail(error == QAbstractSocket::SslHandshakeFailedError && _untrusted ? Failure::UntrustedCertificate
                                                                          : Failure::Connection);
}

void HttpsGet::_complete()
{
    const QString server = HttpsConnectionPool::key(_url);
    if (!_untrusted) {
        // A server that refuses an offered session simply makes a new one,
        // which replaces the old here.
        QByteArray ticket = _socket->sslConfiguration().sessionTicket();
        if (!ticket.isEmpty())
            TlsSessions::keep(_url, std::move(ticket), _tlsEra);
    }
    QSslSocket *socket = _socket;
    // Disconnected before the socket is pooled or aborted, so none of its later signals can reach
    // this request.
    socket->disconnect(this);
    _socket = nullptr;
    if (_keepAlive && _pool && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
        _pool->give(server, socket);
    else {
        socket->abort();
        socket->deleteLater();
    }

    // A redirect of a POST is not followed; it becomes the answer, and the body is not sent again.
    if (!_post && _isRedirect(_status) && !_location.isEmpty()) {
        const QUrl target = _url.resolved(QUrl::fromEncoded(_location));
        // Elsewhere is not followed: the redirect itself is the answer, which
        // no caller takes for what it asked.
        if (!_sameServer(target, _origin)) {
            _finish();
            return;
        }
        // Nor round for ever.
        if (!target.userInfo().isEmpty() || ++_redirects > redirectLimit) {
            // Counted from zero, fifty redirects are followed and the fifty-first fails. A target
            // that carries a user name or password fails too.
            _fail(Failure::Connection);
            return;
        }
        _url = target;
        // The next address may also meet a kept connection that has been closed, so it gets its
        // own repeat.
        _retried = false;
        _connect(true);
        return;
    }
    _finish();
}

void HttpsGet::_fail(Failure failure)
{
    _failure = failure;
    // A failed request leaves no partial body for the caller to mistake for an answer.
    _body.clear();
    _dropSocket();
    _finish();
}

void HttpsGet::_finish()
{
    if (_finished)
        return;
    _limit.stop();
    // Set before the signal, so an abort called from a handler of finished does nothing.
    _finished = true;
    Q_EMIT finished();
}

void HttpsGet::_dropSocket()
{
    if (!_socket)
        return;
    QSslSocket *socket = _socket;
    // Cleared, and the handlers disconnected, before abort, whose signals could otherwise lead
    // back into this object. The deletion waits for the event loop because this can run inside one
    // of the socket's own signals.
    _socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

QString HttpsGet::_stage() const
{
    // Tested from the latest stage to the earliest, since the flags of earlier stages stay set as
    // the request advances.
    if (_answerBegun)
        return QStringLiteral("the answer had begun");
    if (_written)
        return QStringLiteral("the request was written, no answer yet");
    if (_secured)
        return QStringLiteral("connected, nothing written");
    if (_reachedServer)
        return QStringLiteral("the TLS handshake had not ended");
    return QStringLiteral("not connected");
}
