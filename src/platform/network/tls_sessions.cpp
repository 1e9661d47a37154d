/*
 * Holds one session ticket per server in a process-wide table and builds TLS configurations that
 * offer it. Each access to the table takes its mutex, so threads can share it. An era number read
 * when an exchange starts goes back into keep() with the ticket.
 */
#include "platform/network/tls_sessions.h"

#include <QHash>
#include <QMutex>
#include <QSslConfiguration>
#include <QUrl>

namespace {

struct Tickets {
    QMutex mutex;
    QHash<QString, QByteArray> byServer;
    quint64 era = 0;
};

Tickets &_tickets()
{
    static Tickets tickets;
    return tickets;
}

QByteArray _ticket(const QUrl &url)
{
    Tickets &tickets = _tickets();
    const QMutexLocker lock(&tickets.mutex);
    return tickets.byServer.value(TlsSessions::key(url));
}

} // namespace

QString TlsSessions::key(const QUrl &url)
{
    // Host "Shop" without a port and "shop" with port 443 both give "shop:443", and so share a
    // ticket.
    return url.host().toLower() + u':' + QString::number(url.port(443));
}

QSslConfiguration TlsSessions::configuration(const QUrl &url)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Qt disables this by default, and the socket would then expose no ticket to keep.
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    const QByteArray ticket = _ticket(url);
    if (!ticket.isEmpty())
        tls.setSessionTicket(ticket);
    return tls;
}

quint64 TlsSessions::era()
{
    Tickets &tickets = _tickets();
    const QMutexLocker lock(&tickets.mutex);
    return tickets.era;
}

void TlsSessions::keep(const QUrl &url, QByteArray ticket, quint64 era)
{
    Tickets &tickets = _tickets();
    const QMutexLocker lock(&tickets.mutex);
    // Checked under the lock forgetAll() holds: a ticket from era 3 arriving in era 4 is
    // discarded.
    if (era == tickets.era)
        tickets.byServer.insert(key(url), std::move(ticket));
}

void TlsSessions::forget(const QUrl &url)
{
    Tickets &tickets = _tickets();
    const QMutexLocker lock(&tickets.mutex);
    tickets.byServer.remove(key(url));
}

void TlsSessions::forgetAll()
{
    Tickets &tickets = _tickets();
    const QMutexLocker lock(&tickets.mutex);
    tickets.byServer.clear();
    ++tickets.era;
}

bool TlsSessions::has(const QUrl &url)
{
    return !_ticket(url).isEmpty();
}
