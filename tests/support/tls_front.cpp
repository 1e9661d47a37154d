#include "tls_front.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace {

// Plain reply bytes taken ahead of what the client has taken.
constexpr qint64 _readAhead = 256 * 1024;
constexpr int _piece = 16 * 1024;

// One client connection: TLS with the client on `outer`, plain bytes with
// the server on `inner`. It ends itself once both sides have closed.
class Relay : public QObject {
public:
    Relay(QTcpSocket *outer, SSL_CTX *context, quint16 plainPort, std::function<void(bool)> handshaken,
          QObject *parent)
        : QObject(parent),
          _outer(outer),
          _inner(new QTcpSocket(this)),
          _ssl(SSL_new(context)),
          _fromClient(BIO_new(BIO_s_mem())),
          _toClient(BIO_new(BIO_s_mem())),
          _plainPort(plainPort),
          _handshaken(std::move(handshaken))
    {
        _outer->setParent(this);
        _outer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        SSL_set_bio(_ssl, _fromClient, _toClient);
        SSL_set_accept_state(_ssl);
        _inner->setReadBufferSize(_readAhead);
        connect(_outer, &QTcpSocket::readyRead, this, &Relay::_fromOuter);
        connect(_outer, &QTcpSocket::bytesWritten, this, &Relay::_fromInner);
        connect(_outer, &QTcpSocket::disconnected, this, &Relay::_outerClosed);
        connect(_inner, &QTcpSocket::connected, this, [this] {
            _inner->write(std::exchange(_pending, {}));
            if (_outerDone)
                _inner->disconnectFromHost();
        });
        connect(_inner, &QTcpSocket::readyRead, this, &Relay::_fromInner);
        connect(_inner, &QTcpSocket::disconnected, this, &Relay::_innerClosed);
        connect(_inner, &QTcpSocket::errorOccurred, this, [this] {
            if (_inner->state() == QAbstractSocket::UnconnectedState)
                _innerClosed();
        });
        // The plain leg opens with the client's connection, not after its
        // handshake: a real server has no such leg, and a request that came
        // with the handshake's last message would otherwise wait for it.
        _inner->connectToHost(QHostAddress::LocalHost, _plainPort);
        _fromOuter();
    }

    ~Relay() override { SSL_free(_ssl); } // frees both memory BIOs too

private:
    // Whatever TLS has written for the client goes out.
    void _flush()
    {
        char buffer[_piece];
        while (BIO_ctrl_pending(_toClient) > 0) {
            const int read = BIO_read(_toClient, buffer, int(sizeof buffer));
            if (read <= 0)
                break;
            _outer->write(buffer, read);
        }
    }

    void _fromOuter()
    {
        const QByteArray data = _outer->readAll();
        if (!data.isEmpty())
            BIO_write(_fromClient, data.constData(), int(data.size()));
        if (!_started) {
            const int done = SSL_do_handshake(_ssl);
            _flush();
            if (done != 1) {
                const int why = SSL_get_error(_ssl, done);
                ERR_clear_error(); // the queue is shared with the client's TLS in this thread
                if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE)
                    _outer->disconnectFromHost();
                return;
            }
            _started = true;
            _handshaken(SSL_session_reused(_ssl) == 1);
        }
        char buffer[_piece];
        for (;;) {
            const int read = SSL_read(_ssl, buffer, int(sizeof buffer));
            if (read <= 0) {
                ERR_clear_error();
                break;
            }
            _toInner(QByteArray(buffer, read));
        }
        _flush();
    }

    void _toInner(const QByteArray &plain)
    {
        if (_inner->state() == QAbstractSocket::ConnectedState)
            _inner->write(plain);
        else
            _pending += plain;
    }

    // Plain reply bytes go on only as the client takes what went before,
    // unless `all` (the server has closed: whatever it wrote goes out).
    void _fromInner() { _relayReply(false); }

    void _relayReply(bool all)
    {
        while (_inner->bytesAvailable() > 0 && (all || _outer->bytesToWrite() < _readAhead)) {
            const QByteArray plain = _inner->read(_piece);
            SSL_write(_ssl, plain.constData(), int(plain.size()));
            ERR_clear_error();
            _flush();
        }
    }

    void _innerClosed()
    {
        if (_innerDone)
            return;
        _innerDone = true;
        _relayReply(true);
        SSL_shutdown(_ssl);
        ERR_clear_error();
        _flush();
        _outer->disconnectFromHost();
        _endWhenDone();
    }

    void _outerClosed()
    {
        _outerDone = true;
        if (!_started || _innerDone) {
            _endWhenDone();
            return;
        }
        if (_inner->state() == QAbstractSocket::ConnectedState)
            _inner->disconnectFromHost(); // after what is still queued for the server
    }

    void _endWhenDone()
    {
        if (_outerDone && (_innerDone || !_started))
            deleteLater();
    }

    QTcpSocket *_outer;
    QTcpSocket *_inner;
    SSL *_ssl;
    BIO *_fromClient;
    BIO *_toClient;
    quint16 _plainPort;
    std::function<void(bool)> _handshaken;
    QByteArray _pending; // plain request bytes that came before the server answered the connect
    bool _started = false;
    bool _outerDone = false;
    bool _innerDone = false;
};

bool _useIdentity(SSL_CTX *context, const QByteArray &certificatePem, const QByteArray &keyPem)
{
    BIO *certificateBio = BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()));
    X509 *certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    BIO_free(certificateBio);
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    const bool used = certificate && key && SSL_CTX_use_certificate(context, certificate) == 1
        && SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return used;
}

} // namespace

TlsFront::TlsFront(const QByteArray &certificatePem, const QByteArray &keyPem, QObject *parent)
    : QObject(parent), _server(new QTcpServer(this)), _context(SSL_CTX_new(TLS_server_method()))
{
    if (_context && !_useIdentity(_context, certificatePem, keyPem)) {
        SSL_CTX_free(_context);
        _context = nullptr;
    }
    if (_context)
        SSL_CTX_set_min_proto_version(_context, TLS1_2_VERSION);
    connect(_server, &QTcpServer::newConnection, this, &TlsFront::_onConnection);
}

TlsFront::~TlsFront()
{
    // The relays first: each frees its own TLS state, which holds the context.
    qDeleteAll(findChildren<QObject *>(Qt::FindDirectChildrenOnly));
    SSL_CTX_free(_context);
}

bool TlsFront::listen(quint16 port, quint16 plainPort)
{
    _plainPort = plainPort;
    return _context && _server->listen(QHostAddress::LocalHost, port);
}

quint16 TlsFront::port() const
{
    return _server->serverPort();
}

void TlsFront::_onConnection()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        new Relay(socket, _context, _plainPort,
                  [this](bool resumed) {
                      ++_handshakes;
                      _resumed += resumed ? 1 : 0;
                  },
                  this);
    }
}
