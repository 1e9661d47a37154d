#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <utility>

class QSslSocket;

// Open keep-alive connections of one thread, per server, waiting for the
// next download. A connection the server closes meanwhile is let go.
class HttpsConnectionPool {
public:
    HttpsConnectionPool() = default;
    ~HttpsConnectionPool();
    HttpsConnectionPool(const HttpsConnectionPool &) = delete;
    HttpsConnectionPool &operator=(const HttpsConnectionPool &) = delete;

    static QString key(const QUrl &url);
    // An open connection to this server, taken out of the pool, or null.
    QSslSocket *take(const QString &server);
    // A connection whose last answer was read whole, for the next download.
    void give(const QString &server, QSslSocket *socket);

private:
    QMultiHash<QString, QPointer<QSslSocket>> _idle;
};

// One HTTP/1.1 GET over TLS, on a socket of the calling thread, following
// redirects only to the scheme, host and port it was asked of: a redirect
// elsewhere ends it with the redirect's own status. Or one post (setPost). The socket's pieces
// are read where they are decrypted: nothing is handed between threads
// piece by piece, which for a download of megabytes is most of its cost.
// Ends with finished(), once.
class HttpsGet : public QObject {
    Q_OBJECT
public:
    enum class Failure { None, Timeout, Connection, UntrustedCertificate, TooLarge };
    using Header = std::pair<QByteArray, QByteArray>;
    // Up to this size an announced body gets its whole buffer at once; past
    // it the buffer grows as the bytes come, so that a length the server
    // only claims reserves nothing.
    static constexpr qint64 reservedAtOnce = 16 * 1024 * 1024;

    // `cap`: the largest body taken; one larger fails as TooLarge.
    HttpsGet(QUrl url, QList<Header> headers, qint64 cap, std::shared_ptr<HttpsConnectionPool> pool,
             QObject *parent = nullptr);
    ~HttpsGet() override;

    // A post of `body` instead: sent on `opened` when given (a connection
    // opened ahead, ready or still opening, handed over), else on a new
    // one; never put back in the pool, and a redirect is its answer. When
    // `opened` fails before anything was written, the post goes once more
    // on a new connection; so does a `read` (the caller's word that it
    // changes nothing) when `opened` fails before any answer. A write once
    // written is never sent again: its failure is the answer.
    void setPost(QByteArray body, QSslSocket *opened = nullptr, bool read = false);

    // Starts; finished() may come before this returns.
    void start(std::chrono::milliseconds limit);
    // Ends it as a Connection failure (a time-out when `timedOut`).
    void abort(bool timedOut = false);

    bool isFinished() const { return _finished; }
    Failure failure() const { return _failure; }
    int status() const { return _status; }
    QByteArray takeBody() { return std::exchange(_body, {}); }
    const QByteArray &contentType() const { return _contentType; }
    const QUrl &url() const { return _url; }
    // How long the server keeps an idle connection, from its Keep-Alive
    // header (zero when it did not say).
    std::chrono::milliseconds serverIdleLimit() const { return _serverIdleLimit; }
    // How far the last connection got: TCP, and the TLS handshake.
    bool reachedServer() const { return _reachedServer; }
    bool secured() const { return _secured; }
    // With a failure, what the connection said and how far the exchange
    // had got, for the log.
    const QString &error() const { return _error; }

Q_SIGNALS:
    void finished();

private:
    enum class Framing { length, chunked, untilClose, none };
    enum class ChunkState { size, data, dataEnd, trailer };

    void _connect(bool reuse);
    void _send();
    void _onReadable();
    void _onError();
    bool _readHead();
    bool _readBody();
    bool _readChunks();
    void _complete();
    void _fail(Failure failure);
    void _finish();
    void _dropSocket();
    QString _stage() const;

    QUrl _url;
    QUrl _origin; // the address asked for; redirects stay on its server
    QList<Header> _headers;
    qint64 _cap;
    std::shared_ptr<HttpsConnectionPool> _pool;
    QPointer<QSslSocket> _socket;
    QPointer<QSslSocket> _opened; // handed over for a post, not yet used
    bool _post = false;
    bool _read = false;
    QByteArray _upload;
    bool _written = false;
    bool _reachedServer = false;
    bool _secured = false;
    QString _error;
    std::chrono::milliseconds _serverIdleLimit{0};
    QTimer _limit;
    bool _reused = false;
    bool _retried = false;
    bool _untrusted = false;
    quint64 _tlsEra = 0;
    bool _answerBegun = false;
    bool _finished = false;
    int _redirects = 0;

    QByteArray _head;
    bool _headRead = false;
    bool _keepAlive = true;
    Framing _framing = Framing::none;
    qint64 _length = 0;
    QByteArray _location;
    QByteArray _raw; // chunked bytes not yet decoded, from _rawOffset
    qsizetype _rawOffset = 0;
    ChunkState _chunkState = ChunkState::size;
    qint64 _chunkLeft = 0;

    Failure _failure = Failure::None;
    int _status = 0;
    QByteArray _body;
    QByteArray _contentType;
};
