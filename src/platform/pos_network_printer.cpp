#include "platform/pos_network_printer.h"

#include "platform/printer_link.h"
#include "platform/wakeup.h"
#include "support/format_exception.h"

#include <QTcpSocket>
#include <QUrl>
#include <optional>

namespace {

QString _invalidAddress()
{
    return QStringLiteral("Endereço da impressora inválido. Use IP ou IP:porta.");
}

} // namespace

PosNetworkPrinter::Endpoint PosNetworkPrinter::parseAddress(const QString &address)
{
    const QUrl url(QStringLiteral("tcp://") + address.trimmed(), QUrl::StrictMode);
    const bool shaped = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && url.path().isEmpty()
        && !url.hasQuery() && !url.hasFragment();
    const int port = url.port();
    if (!shaped || port == 0 || port > 65535)
        throw FormatException(_invalidAddress());
    return {url.host(), quint16(port < 0 ? 9100 : port)};
}

QCoro::Task<> PosNetworkPrinter::write(QString address, QByteArray bytes, Limits limits)
{
    const Endpoint endpoint = parseAddress(address);
    QTcpSocket socket;
    Wakeup wakeup;
    std::optional<QString> failure;
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &wakeup, &Wakeup::poke);
    QObject::connect(&socket, &QAbstractSocket::bytesWritten, &wakeup, &Wakeup::poke);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &wakeup, [&failure, &socket, &wakeup] {
        if (!failure)
            failure = socket.errorString();
        emit wakeup.poke();
    });

    socket.connectToHost(endpoint.host, endpoint.port);
    const bool connected = co_await wakeup.until(
        [&] { return failure || socket.state() == QAbstractSocket::ConnectedState; }, limits.connect);
    if (failure)
        throw PrinterException(*failure);
    if (!connected) {
        socket.abort();
        throw PrinterException(QStringLiteral("A impressora não respondeu a tempo."));
    }

    socket.write(bytes);
    const bool flushed = co_await wakeup.until(
        [&] { return failure || socket.state() != QAbstractSocket::ConnectedState || socket.bytesToWrite() == 0; },
        limits.flush);
    if (!failure && socket.bytesToWrite() > 0 && socket.state() != QAbstractSocket::ConnectedState)
        failure = socket.errorString();
    if (failure) {
        socket.abort();
        throw PrinterException(*failure);
    }
    if (!flushed) {
        socket.abort();
        throw PrinterException(QStringLiteral("A impressora não recebeu o talão a tempo."));
    }

    // The printer may close its side first once it has the ticket; that is
    // not a failure. Anything else while closing is.
    std::optional<QString> beforeClose = failure;
    socket.disconnectFromHost();
    const bool closed = co_await wakeup.until([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                                              limits.close);
    const bool closedByPeer = socket.error() == QAbstractSocket::RemoteHostClosedError;
    if (failure && failure != beforeClose && !closedByPeer) {
        socket.abort();
        throw PrinterException(*failure);
    }
    if (!closed) {
        socket.abort();
        throw PrinterException(QStringLiteral("A impressora não fechou a ligação a tempo."));
    }
}
