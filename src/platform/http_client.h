#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <utility>

class HttpTransport;
class RequestAbort;

// The HTTP client that back-end clients share. A post runs under a time
// limit that covers the whole exchange and a size limit checked while the
// reply streams in, and tells a time-out, an untrusted certificate and a
// reply too large apart from every other failure. Only https addresses are
// served (HttpsOnly); any other fails at once as a Connection failure, with
// nothing sent. Closing it ends every exchange in flight. The exchanges run
// in the network engine (platform/network_engine.h), opened by the first.
class HttpClient {
public:
    using Header = std::pair<QByteArray, QByteArray>;

    // Own: connections of the client's own, gone with it. Shared: the
    // process's pool, kept between clients made on the GUI thread, so that
    // the next client to the same server finds the connection open (no new
    // network thread, connection or TLS handshake). A shared client still
    // has its own limits, and closing it ends only its own exchanges.
    // Ready: each post on a connection of its own, on a socket of the
    // calling thread, for exactly one request (the caller asks the server
    // to close it); the GUI thread keeps the next one opened ahead
    // (ReadyConnection), so a post rarely waits for a connection.
    enum class Pool { own, shared, ready };

    // What a post is, as its caller says: a read changes nothing on the
    // server, so one whose kept or opened-ahead connection closed before
    // any answer goes once more on a fresh connection (as a download
    // does). A write is never sent twice: once written, what became of it
    // is unknown.
    enum class PostKind { write, read };

    struct Response {
        // TooLarge: the body grew past the size allowed; it was cut off.
        enum class Failure { None, Timeout, Connection, UntrustedCertificate, TooLarge };
        Failure failure = Failure::None;
        // The HTTP status when an answer came; with Connection, the status
        // of an answer that broke off after its headers (else 0).
        int status = 0;
        QByteArray body;
        QByteArray contentType; // the answer's Content-Type header, as sent
        // How far the last connection got: a server that does not speak TLS
        // at the address is reached but never secured. Posts through the
        // network manager tell only whether TLS was set up.
        enum class Reached { nothing, server, secured };
        Reached reached = Reached::nothing;
        // With a failure, what the connection said (for the log).
        QString error;

        // Failed as a server that does not speak TLS at the address fails:
        // reached, its handshake failed, or the time ran out before TLS was
        // set up.
        bool tlsNotAnswered() const
        {
            return (failure == Failure::Timeout && reached != Reached::secured)
                || (failure == Failure::Connection && reached == Reached::server);
        }
    };

    explicit HttpClient(Pool pool = Pool::own);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // `abort`, when given and aborted, ends the post as a Connection failure
    // (nothing is sent when it was aborted before).
    QCoro::Task<Response> post(QUrl url, QByteArray body, QList<Header> headers, std::chrono::milliseconds limit,
                               std::shared_ptr<RequestAbort> abort = {}, PostKind kind = PostKind::write);
    // A download under the same kind of limit, on a connection of the
    // calling thread (kept for the next download like the manager's).
    // Redirects are followed only on the same server (scheme, host and
    // port); one elsewhere is answered as it came, with its status. A body that grows
    // past `maxBytes` (when not negative) is cut off and fails with TooLarge.
    QCoro::Task<Response> get(QUrl url, QList<Header> headers, std::chrono::milliseconds limit, qint64 maxBytes = -1);

    void close();
    bool isClosed() const { return _closed; }

    // Whether a TLS session with the server of `url` (its host and port) is
    // kept for the next client to resume. Sessions live in memory only.
    static bool keepsTlsSession(const QUrl &url);
    // Drops every kept session, and those that exchanges in flight would
    // keep: on sign-out and when the server changes.
    static void forgetTlsSessions();

    // Well above the largest real reply.
    static constexpr qint64 defaultReplyLimit = 64 * 1024 * 1024;
    // How far the network thread reads ahead of the body taken so far.
    static constexpr qint64 readAhead = 1024 * 1024;
    qint64 replyLimit() const { return _replyLimit; }
    void setReplyLimit(qint64 bytes) { _replyLimit = bytes; }

private:
    bool _canSend(const QUrl &url) const;
    // The engine's, made on the first request; null when the engine cannot
    // be opened.
    HttpTransport *_transport();

    Pool _pool;
    std::unique_ptr<HttpTransport> _opened;
    bool _closed = false;
    qint64 _replyLimit = defaultReplyLimit;
};
