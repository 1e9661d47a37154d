#pragma once

#include <QByteArray>
#include <QString>

class QSslConfiguration;
class QUrl;

// TLS sessions kept per server for this process, in memory only, so that a
// new connection resumes one instead of paying a full handshake.
namespace TlsSessions {

QString key(const QUrl &url); // "host:port"
// The default configuration, offering the server's kept session.
QSslConfiguration configuration(const QUrl &url);
void keep(const QUrl &url, QByteArray ticket);
bool has(const QUrl &url);

} // namespace TlsSessions
