#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>

// A network receipt printer over TCP: connect, send the whole ticket, wait
// until the printer has acknowledged every byte, then close our side and
// give the printer the close limit to close its own (or to keep it open:
// the ticket is its all the same). Each step has its own time limit; a
// refused, dropped, reset or stalled connection throws PrinterException
// saying so in the user's words (naming the printer's address when it
// cannot be reached) or naming the limit that ran out, and the ticket does
// not count as printed.
class PosNetworkPrinter {
public:
    struct Limits {
        std::chrono::milliseconds connect{8000};
        std::chrono::milliseconds flush{8000};
        std::chrono::milliseconds close{8000};
    };

    struct Endpoint {
        QString host;
        quint16 port = 9100;
    };

    // "host" or "host:port" (an IPv4 address or a name, port 1 to 65535,
    // 9100 when none). Throws FormatException "Endereço da impressora
    // inválido. Use IP ou IP:porta." for anything else.
    static Endpoint parseAddress(const QString &address);

    static QCoro::Task<> write(QString address, QByteArray bytes) { return write(address, bytes, Limits()); }
    static QCoro::Task<> write(QString address, QByteArray bytes, Limits limits);
};
