// The module behind NetworkEngine: Qt Network and QCoro's network part,
// built as a library of its own with the network code that lives only in it
// (connections, kept TLS sessions, the connection opened ahead, the shared
// pool). It uses nothing else of the program but header-only parts.
#include "platform/network/next_signal.h"
#include "platform/network/qt_http_transport.h"
#include "platform/network/tls_sessions.h"
#include "platform/network_engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <fcntl.h>
#include <optional>

namespace {

// A streamed post's reply; letting it go ends the exchange when it has not
// finished, so nothing keeps streaming into a reply nobody reads.
class QtStreamedReply : public StreamedReply {
public:
    QtStreamedReply(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply *reply)
        : _manager(std::move(manager)), _reply(reply)
    { }

    // Signals are cut before the abort, because abort() emits finished() at once and that would
    // wake a waiter in the middle of this destructor. The reply goes by deleteLater(), since
    // letting go may happen inside one of its own signals.
    ~QtStreamedReply() override
    {
        if (!_reply)
            return;
        _reply->disconnect();
        if (!_reply->isFinished())
            _reply->abort();
        _reply->deleteLater();
    }

    // A reply already destroyed counts as finished and failed, with status 0 and no bytes, so a
    // reading loop ends instead of waiting on it.
    bool isFinished() const override { return !_reply || _reply->isFinished(); }
    int status() const override
    {
        // Stays 0 until the answer's head has arrived, as an unset attribute converts to 0.
        return _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }
    QByteArray rawHeader(const QByteArray &name) const override
    {
        return _reply ? _reply->rawHeader(name) : QByteArray();
    }
    bool failed() const override { return !_reply || _reply->error() != QNetworkReply::NoError; }
    // True only with a full line buffered; a last line without a newline has to be fetched with
    // readAll().
    bool canReadLine() const override { return _reply && _reply->canReadLine(); }
    QByteArray readLine() override { return _reply ? _reply->readLine() : QByteArray(); }
    QByteArray readAll() override { return _reply ? _reply->readAll() : QByteArray(); }

    // True when the reply signalled, false when the limit passed first. Only signals from now on
    // count, so read what is buffered and check isFinished() before waiting: a finished reply
    // signals no more and would use up the whole limit.
    QCoro::Task<bool> changed(std::chrono::milliseconds limit) override
    {
        QNetworkReply *reply = _reply;
        // The three signals share one wake and the first wins; the result does not tell which it
        // was, so the caller looks at the reply again.
        const auto hook = [reply](QObject *context, const std::function<void()> &wake) {
            QObject::connect(reply, &QNetworkReply::metaDataChanged, context, wake);
            QObject::connect(reply, &QNetworkReply::readyRead, context, wake);
            QObject::connect(reply, &QNetworkReply::finished, context, wake);
        };
        NextSignal signal(reply, hook, limit);
        const bool signalled = co_await signal;
        co_return signalled;
    }

private:
    // Held by the exchange, so a reply outlives the service that asked.
    std::shared_ptr<QNetworkAccessManager> _manager;
    QPointer<QNetworkReply> _reply;
};

class QtStreamedPoster : public StreamedPoster {
public:
    // Returns at once, with the exchange still running. Each reply shares the manager, so the
    // poster may go first.
    std::unique_ptr<StreamedReply> post(QUrl url, QList<HttpClient::Header> headers, QByteArray body) override
    {
        QNetworkRequest request(url);
        // A name given twice keeps only its last value, since setRawHeader replaces.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // A redirect is handed back as the answer, with its own 3xx status.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        return std::make_unique<QtStreamedReply>(_manager, _manager->post(request, body));
    }

private:
    std::shared_ptr<QNetworkAccessManager> _manager = std::make_shared<QNetworkAccessManager>();
};

// Has no case for timedOut: that comes from connectDirect's own limit, while a time-out reported
// by the socket itself ends up as other.
NetworkEngine::TcpFailure _tcpFailure(QAbstractSocket::SocketError error)
{
    using Failure = NetworkEngine::TcpFailure;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Failure::refused;
    case QAbstractSocket::HostNotFoundError:
        return Failure::hostNotFound;
    case QAbstractSocket::RemoteHostClosedError:
        return Failure::closed;
    default:
        return Failure::other;
    }
}

class QtNetworkEngine : public NetworkEngine {
public:
    std::unique_ptr<HttpTransport> transport(HttpClient::Pool pool) override
    {
        return std::make_unique<QtHttpTransport>(pool);
    }

    std::shared_ptr<StreamedPoster> streamedPoster() override { return std::make_shared<QtStreamedPoster>(); }

    bool keepsTlsSession(const QUrl &url) override { return TlsSessions::has(url); }
    void forgetTlsSessions() override { QtHttpTransport::forgetTlsSessions(); }

    bool addCertificateAuthorities(const QString &pemFile) override
    {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
        // A missing file or one without a PEM certificate changes nothing.
        if (certificates.isEmpty())
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = configuration.caCertificates();
        // setCaCertificates replaces the whole list, so the present authorities are carried over.
        authorities += certificates;
        configuration.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(configuration);
        const QMutexLocker lock(&_addedMutex);
        // Re-encoded from the parsed certificates, so any other text in the file is left out.
        for (const QSslCertificate &certificate : certificates)
            _added += certificate.toPem();
        return true;
    }

    QByteArray addedAuthorities() override
    {
        const QMutexLocker lock(&_addedMutex);
        return _added;
    }

    // The limit covers name lookup and connecting together. On success the caller owns the
    // returned descriptor and must close it.
    QCoro::Task<TcpConnection> connectDirect(QString host, quint16 port, std::chrono::milliseconds limit) override
    {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy); // a device on the local network, reached directly
        std::optional<QAbstractSocket::SocketError> failure;
        // Connected before connectToHost, so that an early failure is caught too; the first error
        // is the one reported.
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                         [&failure](QAbstractSocket::SocketError error) {
                             if (!failure)
                                 failure = error;
                         });
        socket.connectToHost(host, port);
        const auto hook = [&socket](QObject *context, const std::function<void()> &wake) {
            QObject::connect(&socket, &QAbstractSocket::stateChanged, context, wake);
            QObject::connect(&socket, &QAbstractSocket::errorOccurred, context, wake);
        };
        QElapsedTimer clock;
        clock.start();
        while (!failure && socket.state() != QAbstractSocket::ConnectedState) {
            // Each state change wakes the loop, which then waits only for what is left: with a
            // limit of 3000 ms and a lookup done after 400, the next wait gets 2600.
            const auto left = limit - std::chrono::milliseconds(clock.elapsed());
            if (left <= std::chrono::milliseconds(0))
                break;
            NextSignal signal(&socket, hook, left);
            co_await signal;
        }
        // Checked before the state, so a refusal is never reported as a time-out.
        if (failure)
            co_return TcpConnection{.failure = _tcpFailure(*failure)};
        if (socket.state() != QAbstractSocket::ConnectedState) {
            socket.abort();
            co_return TcpConnection{.failure = TcpFailure::timedOut};
        }
        // A duplicate of the caller's keeps the connection open.
        const int descriptor = fcntl(int(socket.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        // Closes only the socket's own descriptor. The duplicate shares its status flags and so
        // stays non-blocking, as Qt had set it.
        socket.abort();
        if (descriptor < 0)
            co_return TcpConnection{.failure = TcpFailure::other};
        co_return TcpConnection{.descriptor = descriptor};
    }

private:
    QMutex _addedMutex;
    QByteArray _added;
};

} // namespace

// C linkage keeps the name unmangled, so the library's loader can look it up as written.
extern "C" Q_DECL_EXPORT NetworkEngine *brevantNetworkEngine()
{
    // Made on the first call and shared by all later ones; the library owns it, so callers must
    // not delete it.
    static QtNetworkEngine engine;
    return &engine;
}
