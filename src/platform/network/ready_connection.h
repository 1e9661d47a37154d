#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>

class QSslSocket;

// The next connection for the point of sale's one-request connections,
// opened before it is needed: TCP and TLS done (resuming the kept TLS
// session), nothing sent. A post takes it, sends exactly one request on it
// and opens the next as soon as that request is out, so a queue of posts
// finds each connection ready. At most one is kept, on the GUI thread only
// (a socket serves only its own thread). Replaced when the server closes it
// or when it has waited longer than the server keeps an idle connection;
// dropped with the kept TLS sessions (sign-out, session end, another
// server) and when a server's certificate is refused.
class ReadyConnection : public QObject {
    Q_OBJECT
public:
    // How long a server is taken to keep an idle connection, unless it says.
    static constexpr std::chrono::milliseconds defaultIdleLimit{20000};
    // A server that closes idle connections at once gets no more than this
    // many replacements in a row before the next post.
    static constexpr int replacementsAfterClose = 2;

    ~ReadyConnection() override;

    // The GUI thread's, made on first use; null on any other thread.
    static ReadyConnection *ofThisThread();
    // Drops the GUI thread's, if any (callable from anywhere on that thread).
    static void dropAll();
    static void dropFor(const QUrl &url);

    // The connection to `url`'s server, ready or still opening, handed over
    // (the caller owns it and sends one request on it): null when there is
    // none, or it was found closed, stale or of a forgotten TLS session
    // before anything was sent. Nothing is opened in its place: the caller
    // prepares the next once its request is written.
    QSslSocket *take(const QUrl &url);
    // Opens one to `url`'s server unless one is there or opening.
    void prepare(const QUrl &url);
    // The server said how long it keeps an idle connection.
    void setServerIdleLimit(const QUrl &url, std::chrono::milliseconds limit);
    void drop();

    // Connections opened ahead so far, and whether one to `url`'s server is
    // ready now.
    int opened() const { return _opened; }
    bool isReady(const QUrl &url) const;

private:
    ReadyConnection() = default;
    void _open(const QUrl &url);
    void _onLost(QSslSocket *socket);
    void _replace();
    std::chrono::milliseconds _idleLimit(const QString &server) const;

    QPointer<QSslSocket> _socket;
    QUrl _url;
    QString _server;
    quint64 _era = 0;
    bool _encrypted = false;
    QElapsedTimer _readySince;
    QTimer _stale;
    int _lostInARow = 0;
    int _opened = 0;
    QHash<QString, std::chrono::milliseconds> _idleLimits;
};
