#pragma once

#include <QByteArray>
#include <QString>

class QSslConfiguration;
class QUrl;

// TLS sessions kept per server (host and port) for this process, so that a
// new connection resumes one instead of paying a full handshake. A ticket
// is a secret: kept in memory only, never written or logged, and dropped on
// sign-out, on a change of server and when a handshake with that server
// fails.
namespace TlsSessions {

QString key(const QUrl &url); // "host:port"
// The default configuration, offering the server's kept session.
QSslConfiguration configuration(const QUrl &url);
// Counts forgetAll calls: an exchange that began before one keeps no ticket
// when it ends.
quint64 era();
void keep(const QUrl &url, QByteArray ticket, quint64 era);
void forget(const QUrl &url);
void forgetAll();
bool has(const QUrl &url);

} // namespace TlsSessions
