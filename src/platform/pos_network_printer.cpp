#include "platform/pos_network_printer.h"

#include "platform/network_engine.h"
#include "platform/printer_link.h"
#include "platform/wakeup.h"
#include "support/format_exception.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds _ackPoll{10};

QString _invalidAddress()
{
    return QStringLiteral("Endereço da impressora inválido. Use IP ou IP:porta.");
}

QString _cutShort()
{
    return QStringLiteral("A impressora fechou a ligação antes de receber o talão todo.");
}

// Why the printer could not be reached, in the user's words, naming it.
// The socket's own text is English and says nothing of which printer.
QString _unreachable(NetworkEngine::TcpFailure failure, const QString &printer)
{
    using Failure = NetworkEngine::TcpFailure;
    QString text;
    switch (failure) {
    case Failure::refused:
        text = QStringLiteral("A impressora {address} recusou a ligação. Verifique se está ligada e se a porta está "
                              "certa.");
        break;
    case Failure::hostNotFound:
        text = QStringLiteral("A impressora {address} não foi encontrada. Verifique o endereço.");
        break;
    case Failure::closed:
        text = QStringLiteral("A impressora {address} fechou a ligação. Verifique se está ligada e tente novamente.");
        break;
    default:
        text = QStringLiteral("Não foi possível ligar à impressora {address}. Verifique se está ligada e na mesma "
                              "rede.");
        break;
    }
    return text.replace(QStringLiteral("{address}"), printer);
}

// A socket descriptor of our own, closed when the print ends.
struct Descriptor {
    explicit Descriptor(int value) : value(value) { }
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int value;
};

// Bytes the printer has not acknowledged yet, those still in our kernel
// included.
int _unacknowledged(int descriptor)
{
    int waiting = 0;
    if (::ioctl(descriptor, SIOCOUTQ, &waiting) != 0)
        return 0; // nothing to go by: the bytes have left us
    return waiting;
}

// Hands the kernel as much of the rest of the ticket as it takes now;
// false, with the message in ending, when the connection failed.
bool _send(int descriptor, const QByteArray &bytes, qsizetype &sent, std::optional<QString> &ending,
           const QString &printer)
{
    while (sent < bytes.size()) {
        const ssize_t put = ::send(descriptor, bytes.constData() + sent, size_t(bytes.size() - sent),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put > 0) {
            sent += put;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        ending = errno == EPIPE || errno == ECONNRESET ? _cutShort()
                                                       : _unreachable(NetworkEngine::TcpFailure::other, printer);
        return false;
    }
    return true;
}

// Whether the printer has ended the connection; ending holds the message
// when it reset it rather than closed it. Bytes it sends back (a status) are
// read and dropped.
bool _peerEnded(int descriptor, std::optional<QString> &ending, const QString &printer)
{
    char chunk[512];
    for (;;) {
        const ssize_t got = ::recv(descriptor, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        ending = errno == ECONNRESET ? _cutShort() : _unreachable(NetworkEngine::TcpFailure::other, printer);
        return true;
    }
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
    const QString printer = endpoint.host + u':' + QString::number(endpoint.port);
    NetworkEngine *engine = NetworkEngine::instance();
    if (!engine)
        throw PrinterException(_unreachable(NetworkEngine::TcpFailure::other, printer));
    QCoro::Task<NetworkEngine::TcpConnection> connecting =
        engine->connectDirect(endpoint.host, endpoint.port, limits.connect);
    const NetworkEngine::TcpConnection connection = co_await std::move(connecting);
    if (connection.failure == NetworkEngine::TcpFailure::timedOut)
        throw PrinterException(QStringLiteral("A impressora não respondeu a tempo."));
    if (connection.failure != NetworkEngine::TcpFailure::none)
        throw PrinterException(_unreachable(connection.failure, printer));

    // From here on the connection is ours alone: Qt would hand bytes to the
    // kernel and call that written, and would take a reset for an orderly
    // close.
    const Descriptor link(connection.descriptor);
    Wakeup wakeup;
    QSocketNotifier readable(link.value, QSocketNotifier::Read);
    QSocketNotifier writable(link.value, QSocketNotifier::Write);
    QTimer ticks; // nothing signals an acknowledgement: look as time passes
    QObject::connect(&readable, &QSocketNotifier::activated, &wakeup, &Wakeup::poke);
    QObject::connect(&writable, &QSocketNotifier::activated, &wakeup, &Wakeup::poke);
    QObject::connect(&ticks, &QTimer::timeout, &wakeup, &Wakeup::poke);
    ticks.start(_ackPoll);

    // Flushed means every byte acknowledged by the printer, not merely
    // taken by our kernel, which holds megabytes a stalled printer never
    // reads.
    qsizetype sent = 0;
    std::optional<QString> ending;
    bool ended = false;
    const bool flushed = co_await wakeup.until(
        [&] {
            if (!_send(link.value, bytes, sent, ending, printer) || _peerEnded(link.value, ending, printer)) {
                ended = true;
                return true;
            }
            writable.setEnabled(sent < bytes.size());
            return sent == bytes.size() && _unacknowledged(link.value) == 0;
        },
        limits.flush);
    if (ending)
        throw PrinterException(*ending);
    // A printer may close first once it has read the whole ticket.
    const bool delivered = sent == bytes.size() && _unacknowledged(link.value) == 0;
    if (ended) {
        if (!delivered)
            throw PrinterException(_cutShort());
        co_return;
    }
    if (!flushed)
        throw PrinterException(QStringLiteral("A impressora não recebeu o talão a tempo."));

    // Every byte is the printer's: our side closes. One that resets now
    // dropped what it had not read; one that closes, or keeps the connection
    // open until the limit, has the ticket, and the connection is torn down.
    writable.setEnabled(false);
    ticks.stop();
    ::shutdown(link.value, SHUT_WR);
    co_await wakeup.until([&] { return _peerEnded(link.value, ending, printer); }, limits.close);
    if (ending)
        throw PrinterException(*ending);
}
