/*
 * Keeps one TLS socket opened ahead of need and hands it over for a single request. prepare()
 * opens it, the end of the handshake marks it ready and starts the idle timer, and take() detaches
 * it for the caller. Losing a ready socket, or the timer running out, can lead back to _open(),
 * while drop() discards it without a successor. The server key and session era recorded at opening
 * decide later whether the socket still fits a request.
 */
#include "platform/network/ready_connection.h"

#include "platform/https_only.h"
#include "platform/network/tls_sessions.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QThread>
#include <memory>

namespace {

std::unique_ptr<ReadyConnection> &_instance()
{
    static std::unique_ptr<ReadyConnection> instance;
    return instance;
}

bool _onGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void _close(QSslSocket *socket)
{
    // Signals are cut first, so abort() cannot call back into _onLost(); deletion waits for the
    // event loop because this may run inside one of the socket's own signals.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

} // namespace

ReadyConnection::~ReadyConnection()
{
    if (QSslSocket *socket = _socket.data()) {
        _socket = nullptr;
        socket->disconnect(this);
        // Deleted here, while the members still exist: left to the QObject parent, it would go
        // after them.
        delete socket;
    }
}

ReadyConnection *ReadyConnection::ofThisThread()
{
    if (!_onGuiThread())
        return nullptr;
    // The thread check above stands in for a lock on the instance.
    std::unique_ptr<ReadyConnection> &instance = _instance();
    if (!instance) {
        instance.reset(new ReadyConnection);
        instance->_stale.setSingleShot(true);
        connect(&instance->_stale, &QTimer::timeout, instance.get(), &ReadyConnection::_replace);
        // Let go before the application ends, with its socket.
        qAddPostRoutine([] { _instance().reset(); });
    }
    return instance.get();
}

void ReadyConnection::dropAll()
{
    if (_onGuiThread() && _instance())
        _instance()->drop();
}

void ReadyConnection::dropFor(const QUrl &url)
{
    if (_onGuiThread() && _instance() && _instance()->_server == TlsSessions::key(url))
        _instance()->drop();
}

QSslSocket *ReadyConnection::take(const QUrl &url)
{
    // A different era means forgetAll() ran after this socket was opened, so its handshake may
    // rest on a session since forgotten.
    if (!_socket || _server != TlsSessions::key(url) || _era != TlsSessions::era()) {
        drop();
        return nullptr;
    }
    QSslSocket *socket = _socket;
    const bool encrypted = _encrypted;
    const bool stale = encrypted && _readySince.elapsed() >= _idleLimit(_server).count();
    _socket = nullptr;
    _encrypted = false;
    _stale.stop();
    socket->disconnect(this);
    // Without a parent the socket no longer dies with this object: the caller must delete it.
    socket->setParent(nullptr);
    if (encrypted && !stale) {
        // The news that the server closed it may be waiting unread: looked
        // at now, before anything is written.
        socket->waitForReadyRead(0);
    }
    // Nothing has been asked yet, so bytes already waiting would be taken for the answer to the
    // next request. A socket still in its handshake passes as long as it is not unconnected.
    const bool usable = !stale && socket->bytesAvailable() == 0
        && (encrypted ? socket->state() == QAbstractSocket::ConnectedState
                      : socket->state() != QAbstractSocket::UnconnectedState);
    _lostInARow = 0;
    if (!usable) {
        _close(socket);
        return nullptr;
    }
    return socket;
}

void ReadyConnection::prepare(const QUrl &url)
{
    if (_socket && _server == TlsSessions::key(url) && _era == TlsSessions::era())
        return;
    drop();
    _lostInARow = 0;
    _open(url);
}

void ReadyConnection::setServerIdleLimit(const QUrl &url, std::chrono::milliseconds limit)
{
    if (limit.count() <= 0)
        return;
    // Retired a little before the server would close it.
    const std::chrono::milliseconds margin = std::min(limit / 2, std::chrono::milliseconds(1000));
    // A limit of 5000 ms is stored as 4000, one of 1000 ms as 500: capping the margin at half
    // keeps short limits above zero. A timer already running keeps its old interval.
    _idleLimits.insert(TlsSessions::key(url), limit - margin);
}

void ReadyConnection::drop()
{
    _stale.stop();
    _encrypted = false;
    if (QSslSocket *socket = _socket.data()) {
        _socket = nullptr;
        _close(socket);
    }
}

bool ReadyConnection::isReady(const QUrl &url) const
{
    return _socket && _encrypted && _server == TlsSessions::key(url)
        && _socket->state() == QAbstractSocket::ConnectedState;
}

void ReadyConnection::_open(const QUrl &url)
{
    if (!HttpsOnly::allows(url))
        return;
    auto *socket = new QSslSocket(this);
    _socket = socket;
    _url = url;
    _server = TlsSessions::key(url);
    _era = TlsSessions::era();
    _encrypted = false;
    ++_opened;
    socket->setSslConfiguration(TlsSessions::configuration(url));
    // A refused certificate leaves no session to offer that server again;
    // the post that follows opens its own and tells the user.
    connect(socket, &QSslSocket::sslErrors, this, [url](const QList<QSslError> &errors) {
        if (!errors.isEmpty())
            TlsSessions::forget(url);
    });
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        if (socket != _socket)
            return;
        // Waiting time counts from the end of the handshake, not from the opening.
        _encrypted = true;
        _readySince.start();
        _stale.start(_idleLimit(_server));
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { _onLost(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { _onLost(socket); });
    // Begun last, so that an early failure finds its handlers connected.
    socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

// With replacementsAfterClose at 2, the first and second loss of a ready connection each open
// another; the third opens none, and the count stays until prepare() opens one and resets it.
void ReadyConnection::_onLost(QSslSocket *socket)
{
    if (socket != _socket)
        return;
    // Read before drop(), which clears it.
    const bool wasReady = _encrypted;
    drop();
    // One that never became ready is not tried again before the next post;
    // one the server closed while it waited is, a few times in a row.
    if (wasReady && ++_lostInARow <= replacementsAfterClose)
        _open(_url);
}

void ReadyConnection::_replace()
{
    if (!_socket)
        return;
    // drop() leaves _url, so the same server is opened again, and _lostInARow, since ageing out is
    // no loss.
    drop();
    _open(_url);
}

std::chrono::milliseconds ReadyConnection::_idleLimit(const QString &server) const
{
    return _idleLimits.value(server, defaultIdleLimit);
}
