#pragma once

#include <QByteArray>
#include <QObject>

class QTcpServer;
struct ssl_ctx_st;

// A TLS front on 127.0.0.1 that ends each connection's TLS with OpenSSL and
// relays the plain bytes, both ways, to a plain server on loopback. All its
// connections share one TLS context, so a client that offers the session
// ticket of an earlier connection resumes that session, as a real server
// lets it. QSslServer cannot: it makes a context, with its own ticket keys,
// for every connection, so every handshake there is a full one.
//
// Each connection opens its plain leg as it is accepted (a real server has
// none to open); bytes reach the plain server once its handshake is done.
// Replies are read from the plain side only as fast as the client takes
// them, so a server that writes as its socket drains still sees the pace.
class TlsFront : public QObject {
    Q_OBJECT
public:
    // `certificatePem` and `keyPem`: the server's certificate and key.
    TlsFront(const QByteArray &certificatePem, const QByteArray &keyPem, QObject *parent = nullptr);
    ~TlsFront() override;

    // Listens on `port` (0: any) and relays to `plainPort`.
    bool listen(quint16 port, quint16 plainPort);
    quint16 port() const;

    // Handshakes completed so far, and how many of them resumed a session.
    int handshakes() const { return _handshakes; }
    int resumedHandshakes() const { return _resumed; }

private:
    void _onConnection();

    QTcpServer *_server = nullptr;
    ssl_ctx_st *_context = nullptr;
    quint16 _plainPort = 0;
    int _handshakes = 0;
    int _resumed = 0;
};
