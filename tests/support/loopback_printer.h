#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

// A network receipt printer on 127.0.0.1 for tests: keeps the bytes of each
// connection once the client has closed it. It can also take a connection
// and drop it at the first bytes, or take it and never read.
class LoopbackPrinter {
public:
    enum class Mode { print, dropAtFirstBytes, neverRead };

    explicit LoopbackPrinter(Mode mode = Mode::print) : _mode(mode)
    {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                _accept(socket);
        });
    }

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
            received->append(socket->readAll());
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, received] {
            if (_mode == Mode::print) {
                received->append(socket->readAll());
                _tickets->append(*received);
            }
        });
    }

    Mode _mode;
    QTcpServer _server;
    std::shared_ptr<QList<QByteArray>> _tickets = std::make_shared<QList<QByteArray>>();
    std::shared_ptr<int> _connections = std::make_shared<int>(0);
};
