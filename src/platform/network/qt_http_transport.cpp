#include "platform/network/qt_http_transport.h"

#include "platform/network/https_get.h"
#include "platform/network/ready_connection.h"
#include "platform/network/tls_sessions.h"
#include "support/request_abort.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <cstring>

namespace {

// Stops an exchange on the next turn once `abort` is aborted: the one who
// aborts may be in the middle of its own work, and the exchange's end must
// not run inside it.
template<typename Exchange> void _abortOnNextTurn(RequestAbort &abort, Exchange *exchange)
{
    abort.listen([exchange = QPointer<Exchange>(exchange)] {
        if (!exchange)
            return;
        QMetaObject::invokeMethod(
            exchange, [exchange] {
                if (exchange)
                    exchange->abort();
            },
            Qt::QueuedConnection);
    });
}

// The body of one post, readable as many times as it may be sent.
// QNetworkAccessManager sends a request again, more than once, when its
// connection closes before any answer, unless the body cannot be read
// again: then it fails the request. A write goes once, never repeated
// behind the caller's back (a sale could be closed twice); a read may go
// once more, and no further.
class BoundedBody : public QIODevice {
public:
    BoundedBody(QByteArray data, int sends, QObject *parent)
        : QIODevice(parent), _data(std::move(data)), _sendsLeft(sends)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return _data.size(); }
    bool atEnd() const override { return _offset >= _data.size(); }
    bool reset() override { return seek(0); }
    bool seek(qint64 position) override
    {
        if (position != _offset) {
            if (position < 0 || position > _data.size())
                return false;
            if (_started) {
                // Back to the start of a body already sent: a send again.
                if (position != 0 || _sendsLeft <= 1)
                    return false;
                --_sendsLeft;
                _started = false;
            }
        }
        _offset = position;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *out, qint64 maximum) override
    {
        const qint64 count = std::min<qint64>(maximum, _data.size() - _offset);
        if (count <= 0)
            return 0;
        std::memcpy(out, _data.constData() + _offset, size_t(count));
        _offset += count;
        _started = true;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _data;
    qint64 _offset = 0;
    int _sendsLeft;
    bool _started = false;
};

// What to ask of a reply: QIODevice::read sizes its result to the request
// before reading, so asking for the whole allowance would map and unmap
// megabytes on every piece.
qint64 _readable(QNetworkReply *reply, qint64 allowed)
{
    return std::min(reply->bytesAvailable(), allowed);
}

// Reads what has arrived, up to `allowed`, straight onto the end of `into`:
// no piece is copied twice.
void _readInto(QNetworkReply *reply, QByteArray &into, qint64 allowed)
{
    const qint64 wanted = _readable(reply, allowed);
    if (wanted <= 0)
        return;
    const qsizetype start = into.size();
    into.resize(start + wanted);
    const qint64 read = reply->read(into.data() + start, wanted);
    into.resize(start + std::max<qint64>(read, 0));
}

bool _secure(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

QNetworkRequest _request(const QUrl &url, const QList<HttpClient::Header> &headers,
                         QNetworkRequest::RedirectPolicy redirects)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirects);
    if (_secure(url))
        request.setSslConfiguration(TlsSessions::configuration(url));
    return request;
}

// The pool that shared clients use. It belongs to the GUI thread (a manager
// serves only the thread it lives in) and is let go before the application
// ends; clients still running keep it until they end.
std::shared_ptr<QNetworkAccessManager> &_sharedPool()
{
    static std::shared_ptr<QNetworkAccessManager> pool;
    return pool;
}

std::shared_ptr<QNetworkAccessManager> _pool(HttpClient::Pool pool)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (pool == HttpClient::Pool::ready)
        return nullptr;
    if (pool == HttpClient::Pool::own || !application || QThread::currentThread() != application->thread())
        return std::make_shared<QNetworkAccessManager>();
    std::shared_ptr<QNetworkAccessManager> &shared = _sharedPool();
    if (!shared) {
        shared = std::make_shared<QNetworkAccessManager>();
        qAddPostRoutine([] { _sharedPool().reset(); });
    }
    return shared;
}

// Downloads keep their connections the same way: shared ones on the GUI
// thread, let go before the application ends.
std::shared_ptr<HttpsConnectionPool> _connectionPool(HttpClient::Pool pool)
{
    static std::shared_ptr<HttpsConnectionPool> shared;
    QCoreApplication *application = QCoreApplication::instance();
    if (pool != HttpClient::Pool::shared || !application || QThread::currentThread() != application->thread())
        return std::make_shared<HttpsConnectionPool>();
    if (!shared) {
        shared = std::make_shared<HttpsConnectionPool>();
        qAddPostRoutine([] { shared.reset(); });
    }
    return shared;
}

} // namespace

QtHttpTransport::QtHttpTransport(HttpClient::Pool pool)
    : _manager(_pool(pool)), _connections(_connectionPool(pool)), _readyPosts(pool == HttpClient::Pool::ready)
{ }

QtHttpTransport::~QtHttpTransport()
{
    close();
}

void QtHttpTransport::close()
{
    const auto inFlight = std::exchange(_inFlight, {});
    for (const auto &reply : inFlight) {
        if (reply)
            reply->abort();
    }
    const auto downloads = std::exchange(_downloads, {});
    for (const auto &download : downloads) {
        if (download)
            download->abort();
    }
}

void QtHttpTransport::forgetTlsSessions()
{
    TlsSessions::forgetAll();
    // A connection opened ahead holds that session too.
    ReadyConnection::dropAll();
}

QCoro::Task<HttpClient::Response> QtHttpTransport::post(QUrl url, QByteArray body, QList<Header> headers,
                                                        std::chrono::milliseconds limit,
                                                        std::shared_ptr<RequestAbort> abort, qint64 replyLimit,
                                                        HttpClient::PostKind kind)
{
    if (_readyPosts) {
        Response answered = co_await _postOnSocket(std::move(url), std::move(body), std::move(headers), limit,
                                                   std::move(abort), replyLimit, kind);
        co_return answered;
    }

    // Replies are read whole; a redirect of a SOAP post is never followed.
    QNetworkRequest request = _request(url, headers, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    auto *upload = new BoundedBody(std::move(body), kind == HttpClient::PostKind::read ? 2 : 1, nullptr);
    QNetworkReply *reply = _manager->post(request, upload);
    upload->setParent(reply);
    Response answered = co_await _finish(reply, limit, replyLimit, std::move(abort));
    co_return answered;
}

QCoro::Task<HttpClient::Response> QtHttpTransport::get(QUrl url, QList<Header> headers,
                                                       std::chrono::milliseconds limit, qint64 cap)
{
    // On a socket of this thread rather than through the network manager,
    // whose network thread hands every decrypted piece of about 4 KB across
    // to this one: for a report of megabytes that hand-over cost more than
    // the transfer itself.
    // Let go on the next turn: the download may end inside its own signal.
    struct Later {
        void operator()(HttpsGet *download) const { download->deleteLater(); }
    };
    std::unique_ptr<HttpsGet, Later> download(new HttpsGet(std::move(url), std::move(headers), cap, _connections));
    HttpsGet *running = download.get();
    _downloads.append(running);
    running->start(limit);
    if (!running->isFinished())
        co_await qCoro(running, &HttpsGet::finished);
    _downloads.removeAll(running);
    co_return _response(*running);
}

HttpClient::Response QtHttpTransport::_response(HttpsGet &exchange)
{
    using Failure = Response::Failure;
    using Reached = Response::Reached;
    const Reached reached = exchange.secured() ? Reached::secured
        : exchange.reachedServer()             ? Reached::server
                                               : Reached::nothing;
    switch (exchange.failure()) {
    case HttpsGet::Failure::None:
        break;
    case HttpsGet::Failure::Timeout:
        return Response{.failure = Failure::Timeout, .reached = reached, .error = exchange.error()};
    case HttpsGet::Failure::TooLarge:
        return Response{.failure = Failure::TooLarge, .reached = reached};
    case HttpsGet::Failure::UntrustedCertificate:
        return Response{.failure = Failure::UntrustedCertificate, .reached = reached, .error = exchange.error()};
    case HttpsGet::Failure::Connection:
        // The answer had begun when the connection failed.
        return Response{
            .failure = Failure::Connection, .status = exchange.status(), .reached = reached, .error = exchange.error()};
    }
    return Response{.status = exchange.status(),
                    .body = exchange.takeBody(),
                    .contentType = exchange.contentType(),
                    .reached = reached};
}

QCoro::Task<HttpClient::Response> QtHttpTransport::_postOnSocket(QUrl url, QByteArray body, QList<Header> headers,
                                                                 std::chrono::milliseconds limit,
                                                                 std::shared_ptr<RequestAbort> abort, qint64 replyLimit,
                                                                 HttpClient::PostKind kind)
{
    // The connection opened ahead, when there is one.
    ReadyConnection *ready = ReadyConnection::ofThisThread();
    QSslSocket *opened = ready ? ready->take(url) : nullptr;
    const quint64 tlsEra = TlsSessions::era();
    struct Later {
        void operator()(HttpsGet *exchange) const { exchange->deleteLater(); }
    };
    std::unique_ptr<HttpsGet, Later> exchange(new HttpsGet(url, std::move(headers), replyLimit, nullptr));
    HttpsGet *running = exchange.get();
    running->setPost(std::move(body), opened, kind == HttpClient::PostKind::read);
    _downloads.append(running);
    if (abort)
        _abortOnNextTurn(*abort, running);
    running->start(limit);
    // The next opens once this request is out (or waits on its connection):
    // opened before it, the next connection's handshake reaches the server
    // first, and the server (one thread) serves it before this request.
    if (opened)
        ready->prepare(url);
    if (!running->isFinished())
        co_await qCoro(running, &HttpsGet::finished);
    if (abort)
        abort->forget();
    _downloads.removeAll(running);
    Response response = _response(*running);
    // Nothing is opened ahead for a session forgotten meanwhile (sign-out).
    if (ready && response.failure == Response::Failure::None && tlsEra == TlsSessions::era()) {
        if (running->serverIdleLimit().count() > 0)
            ready->setServerIdleLimit(url, running->serverIdleLimit());
        // After a post on a connection of its own, the next opens now, with
        // the session this one has just kept.
        if (!opened)
            ready->prepare(url);
    }
    co_return response;
}

QCoro::Task<HttpClient::Response> QtHttpTransport::_finish(QNetworkReply *reply, std::chrono::milliseconds limit,
                                                           qint64 cap, std::shared_ptr<RequestAbort> abort)
{
    Response response;
    const quint64 tlsEra = TlsSessions::era();
    _inFlight.append(reply);
    auto timedOut = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    auto *limitTimer = new QTimer(reply);
    limitTimer->setSingleShot(true);
    QObject::connect(limitTimer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    limitTimer->start(limit);
    if (abort)
        _abortOnNextTurn(*abort, reply);
    // The whole reply is kept in memory: stop it as soon as it is larger than
    // the client allows (or a download's own allowance), from its announced
    // length or from what has arrived.
    // The network thread reads ahead only this far: without a bound it
    // queues whatever the server sends, far past the cap, before the checks
    // below run.
    reply->setReadBufferSize(HttpClient::readAhead);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge, cap](qint64, qint64 total) {
                         if (!*tooLarge && total > cap) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    // The body is taken as it arrives, so that the reply's own buffer never
    // holds a second copy of a streamed body, and counted as it comes:
    // progress signals are spaced out in time, and a fast stream passes the
    // cap between two.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, received, tooLarge, cap] {
        if (*tooLarge)
            return;
        if (received->isEmpty()) {
            // Room for the whole announced body at once, so that it is never
            // moved as it grows.
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > 0 && announced <= cap)
                received->reserve(announced);
        }
        _readInto(reply, *received, cap + 1 - received->size());
        if (received->size() > cap) {
            *tooLarge = true;
            received->clear();
            reply->abort();
        }
    });
    // Why a certificate was refused goes to the log; the user sees one text.
    auto untrusted = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [host = reply->url().host(), untrusted](const QList<QSslError> &errors) {
                         *untrusted = !errors.isEmpty();
                         QStringList reasons;
                         for (const QSslError &error : errors)
                             reasons << error.errorString();
                         qWarning().noquote() << "TLS: the certificate of" << host
                                              << "was refused:" << reasons.join(QStringLiteral("; "));
                     });

    auto secured = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [secured] { *secured = true; });

    co_await qCoro(reply).waitForFinished();
    limitTimer->stop();
    if (abort)
        abort->forget();
    _inFlight.removeAll(reply);
    const auto error = reply->error();
    if (_secure(reply->url())) {
        QByteArray ticket = reply->sslConfiguration().sessionTicket();
        if (*untrusted || error == QNetworkReply::SslHandshakeFailedError) {
            TlsSessions::forget(reply->url());
            ReadyConnection::dropFor(reply->url());
        }
        else if (!ticket.isEmpty())
            // A server that refuses an offered session simply makes a new
            // one, which replaces the old here.
            TlsSessions::keep(reply->url(), std::move(ticket), tlsEra);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are network or proxy failures and 300-399 protocol
    // failures; the others are HTTP answers whose body still counts.
    const bool transportFailed = (error > 0 && error < 200) || (error >= 300 && error < 400);
    response.reached = *secured ? Response::Reached::secured : Response::Reached::nothing;
    if (*timedOut) {
        response.failure = Response::Failure::Timeout;
    } else if (*tooLarge) {
        response.failure = Response::Failure::TooLarge;
    } else if (error == QNetworkReply::SslHandshakeFailedError && *untrusted) {
        response.failure = Response::Failure::UntrustedCertificate;
        response.error = reply->errorString();
    } else if (transportFailed || !status.isValid()) {
        response.failure = Response::Failure::Connection;
        response.error = reply->errorString();
        // The answer had begun when the connection failed.
        response.status = status.toInt();
    } else {
        response.status = status.toInt();
        _readInto(reply, *received, cap + 1 - received->size());
        if (received->size() > cap) {
            reply->deleteLater();
            co_return Response{.failure = Response::Failure::TooLarge};
        }
        response.body = std::move(*received);
        response.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
    }
    reply->deleteLater();
    co_return response;
}
