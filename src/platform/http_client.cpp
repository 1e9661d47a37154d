#include "platform/http_client.h"

#include "platform/https_only.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QHash>
#include <QMutex>
#include <QSslConfiguration>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <cstring>

namespace {

// The body of one post, readable once. QNetworkAccessManager sends a request
// again when its connection closes before any answer, unless the body cannot
// be read again: then it fails the request. A post is never repeated behind
// the caller's back (a sale could be closed twice).
class SinglePassBody : public QIODevice {
public:
    SinglePassBody(QByteArray data, QObject *parent) : QIODevice(parent), _data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return _data.size(); }
    bool atEnd() const override { return _offset >= _data.size(); }
    bool reset() override { return seek(0); }
    bool seek(qint64 position) override
    {
        if (position != _offset && (_started || position < 0 || position > _data.size()))
            return false;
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
    bool _started = false;
};

// TLS sessions kept per server (host and port) for this process. Each
// client has its own connection pool (the point of sale makes one per
// request), so without a shared session every request would pay a full
// handshake; with it a new connection resumes. A ticket is a secret: kept
// in memory only, never written or logged, and dropped on sign-out, on a
// change of server and when a handshake with that server fails.
class TlsSessions {
public:
    static QString key(const QUrl &url) { return url.host().toLower() + u':' + QString::number(url.port(443)); }

    QByteArray ticket(const QString &server) const
    {
        const QMutexLocker lock(&_mutex);
        return _tickets.value(server);
    }

    // Counts forgetAll calls: an exchange that began before one keeps no
    // ticket when it ends.
    quint64 era() const
    {
        const QMutexLocker lock(&_mutex);
        return _era;
    }

    void keep(const QString &server, QByteArray ticket, quint64 era)
    {
        const QMutexLocker lock(&_mutex);
        if (era == _era)
            _tickets.insert(server, std::move(ticket));
    }

    void forget(const QString &server)
    {
        const QMutexLocker lock(&_mutex);
        _tickets.remove(server);
    }

    void forgetAll()
    {
        const QMutexLocker lock(&_mutex);
        _tickets.clear();
        ++_era;
    }

private:
    mutable QMutex _mutex;
    QHash<QString, QByteArray> _tickets;
    quint64 _era = 0;
};

TlsSessions &_tlsSessions()
{
    static TlsSessions sessions;
    return sessions;
}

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
    if (_secure(url)) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        const QByteArray ticket = _tlsSessions().ticket(TlsSessions::key(url));
        if (!ticket.isEmpty())
            tls.setSessionTicket(ticket);
        request.setSslConfiguration(tls);
    }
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
    if (pool == HttpClient::Pool::own || !application || QThread::currentThread() != application->thread())
        return std::make_shared<QNetworkAccessManager>();
    std::shared_ptr<QNetworkAccessManager> &shared = _sharedPool();
    if (!shared) {
        shared = std::make_shared<QNetworkAccessManager>();
        qAddPostRoutine([] { _sharedPool().reset(); });
    }
    return shared;
}

} // namespace

HttpClient::HttpClient(Pool pool) : _manager(_pool(pool))
{ }

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::close()
{
    _closed = true;
    const auto inFlight = std::exchange(_inFlight, {});
    for (const auto &reply : inFlight) {
        if (reply)
            reply->abort();
    }
}

bool HttpClient::keepsTlsSession(const QUrl &url)
{
    return !_tlsSessions().ticket(TlsSessions::key(url)).isEmpty();
}

void HttpClient::forgetTlsSessions()
{
    _tlsSessions().forgetAll();
}

bool HttpClient::_canSend(const QUrl &url) const
{
    return !_closed && HttpsOnly::allows(url);
}

QCoro::Task<HttpClient::Response> HttpClient::post(QUrl url, QByteArray body, QList<Header> headers,
                                                   std::chrono::milliseconds limit)
{
    if (!_canSend(url))
        co_return Response{.failure = Response::Failure::Connection};

    // Replies are read whole; a redirect of a SOAP post is never followed.
    QNetworkRequest request = _request(url, headers, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    auto *upload = new SinglePassBody(std::move(body), nullptr);
    QNetworkReply *reply = _manager->post(request, upload);
    upload->setParent(reply);
    Response answered = co_await _finish(reply, limit, -1);
    co_return answered;
}

QCoro::Task<HttpClient::Response> HttpClient::get(QUrl url, QList<Header> headers, std::chrono::milliseconds limit,
                                                  qint64 maxBytes)
{
    if (!_canSend(url))
        co_return Response{.failure = Response::Failure::Connection};

    QNetworkRequest request = _request(url, headers, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A body of announced length up to this size is written by the network
    // thread straight into one buffer, instead of each piece being allocated
    // there, queued to this thread and buffered again: that hand-over cost
    // a multi-megabyte download about a third of its CPU time. Larger bodies
    // keep streaming piece by piece, so that they are not held twice while
    // they arrive.
    const qint64 cap = maxBytes >= 0 ? std::min(maxBytes, _replyLimit) : _replyLimit;
    request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, std::min(cap, directDownloadLimit));
    Response answered = co_await _finish(_manager->get(request), limit, maxBytes);
    co_return answered;
}

QCoro::Task<HttpClient::Response> HttpClient::_finish(QNetworkReply *reply, std::chrono::milliseconds limit,
                                                      qint64 maxBytes)
{
    Response response;
    const quint64 tlsEra = _tlsSessions().era();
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
    // The whole reply is kept in memory: stop it as soon as it is larger than
    // the client allows (or a download's own allowance), from its announced
    // length or from what has arrived.
    const qint64 cap = maxBytes >= 0 ? std::min(maxBytes, _replyLimit) : _replyLimit;
    // The network thread reads ahead only this far: without a bound it
    // queues whatever the server sends, far past the cap, before the checks
    // below run.
    reply->setReadBufferSize(readAhead);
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

    co_await qCoro(reply).waitForFinished();
    limitTimer->stop();
    _inFlight.removeAll(reply);
    const auto error = reply->error();
    if (_secure(reply->url())) {
        const QString server = TlsSessions::key(reply->url());
        QByteArray ticket = reply->sslConfiguration().sessionTicket();
        if (*untrusted || error == QNetworkReply::SslHandshakeFailedError)
            _tlsSessions().forget(server);
        else if (!ticket.isEmpty())
            // A server that refuses an offered session simply makes a new
            // one, which replaces the old here.
            _tlsSessions().keep(server, std::move(ticket), tlsEra);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are network or proxy failures and 300-399 protocol
    // failures; the others are HTTP answers whose body still counts.
    const bool transportFailed = (error > 0 && error < 200) || (error >= 300 && error < 400);
    if (*timedOut) {
        response.failure = Response::Failure::Timeout;
    } else if (*tooLarge) {
        response.failure = Response::Failure::TooLarge;
    } else if (error == QNetworkReply::SslHandshakeFailedError && *untrusted) {
        response.failure = Response::Failure::UntrustedCertificate;
    } else if (transportFailed || !status.isValid()) {
        response.failure = Response::Failure::Connection;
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
