#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

// A network receipt printer on 127.0.0.1 for tests: keeps the bytes of each
// connection once the client has closed it. It can also take a connection
// and drop it at the first bytes, take it and never read, read the first
// bytes and then reset it (as a printer that restarts), or read everything
// and never close its side.
class LoopbackPrinter {
public:
    enum class Mode { print, dropAtFirstBytes, neverRead, resetAfterFirstBytes, neverClose };

    // resetAfter: how many bytes a resetAfterFirstBytes printer reads.
    explicit LoopbackPrinter(Mode mode = Mode::print, qsizetype resetAfter = 20 * 1024)
        : _mode(mode), _resetAfter(resetAfter)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                _accept(socket);
        });
    }

    ~LoopbackPrinter()
    {
        for (int descriptor : _held)
            close(descriptor);
    }
    LoopbackPrinter(const LoopbackPrinter &) = delete;
    LoopbackPrinter &operator=(const LoopbackPrinter &) = delete;

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(_server.serverPort()); }
    quint16 port() const { return _server.serverPort(); }
    // The bytes of every connection the client closed, in order.
    const QList<QByteArray> &tickets() const { return *_tickets; }
    int connections() const { return *_connections; }

private:
    void _accept(QTcpSocket *socket)
    {
        ++*_connections;
        socket->setParent(&_server);
        if (_mode == Mode::neverRead) {
            socket->setReadBufferSize(1);
            return;
        }
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            if (_mode == Mode::dropAtFirstBytes) {
                socket->abort();
                return;
            }
            if (_mode != Mode::resetAfterFirstBytes) {
                received->append(socket->readAll());
                return;
            }
            received->append(socket->read(_resetAfter - received->size()));
            if (received->size() < _resetAfter)
                return;
            // A reset, not an orderly close, whatever is still unread.
            const linger abortive{1, 0};
            setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            socket->abort();
        });
        if (_mode == Mode::neverClose) {
            // Qt closes a socket once the peer has; keep reading but hold the
            // descriptor open through a duplicate.
            _held.append(dup(int(socket->socketDescriptor())));
        }
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, received] {
            if (_mode == Mode::print || _mode == Mode::neverClose) {
                received->append(socket->readAll());
                _tickets->append(*received);
            }
        });
    }

    Mode _mode;
    qsizetype _resetAfter;
    QTcpServer _server;
    std::shared_ptr<QList<QByteArray>> _tickets = std::make_shared<QList<QByteArray>>();
    std::shared_ptr<int> _connections = std::make_shared<int>(0);
    QList<int> _held; // connections a neverClose printer keeps open
};
