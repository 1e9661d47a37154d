#pragma once

#include "platform/http_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class RequestAbort;

// One HttpClient's exchanges, made by the network engine: its connections
// (its own, the shared pool's or those opened ahead) live in the module.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // As HttpClient::post and get, which have checked the address, that the
    // client is open and that the post was not aborted; `replyLimit` is the
    // client's allowance.
    virtual QCoro::Task<HttpClient::Response> post(QUrl url, QByteArray body, QList<HttpClient::Header> headers,
                                                   std::chrono::milliseconds limit, std::shared_ptr<RequestAbort> abort,
                                                   qint64 replyLimit, HttpClient::PostKind kind) = 0;
    virtual QCoro::Task<HttpClient::Response> get(QUrl url, QList<HttpClient::Header> headers,
                                                  std::chrono::milliseconds limit, qint64 cap) = 0;
    // Ends every exchange in flight; nothing more is sent.
    virtual void close() = 0;
};

// A post whose answer is read as it streams in. Letting it go ends the
// exchange when it has not finished.
class StreamedReply {
public:
    virtual ~StreamedReply() = default;

    virtual bool isFinished() const = 0;
    // The HTTP status once the answer's head has come, else 0.
    virtual int status() const = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    // Finished with a failure (of the connection, or an HTTP error status).
    virtual bool failed() const = 0;
    virtual bool canReadLine() const = 0;
    virtual QByteArray readLine() = 0;
    virtual QByteArray readAll() = 0;
    // Waits for anything new (the head, bytes, the end) or for the limit:
    // false when the limit passed first. Resumes on a later turn of the
    // event loop, never inside the reply's own signal.
    virtual QCoro::Task<bool> changed(std::chrono::milliseconds limit) = 0;
};

// Connections of their own for streamed posts; kept by each exchange, so a
// reply outlives whoever made the poster.
class StreamedPoster {
public:
    virtual ~StreamedPoster() = default;

    // Redirects are never followed.
    virtual std::unique_ptr<StreamedReply> post(QUrl url, QList<HttpClient::Header> headers, QByteArray body) = 0;
};

// Qt Network, reached only through this interface: it lives in a module of
// its own (with every connection, kept TLS session and pool), opened by the
// first request, so the program starts without loading it. The module uses
// Qt, QCoro and this interface, with the network code that lives only in it.
class NetworkEngine {
public:
    // How a direct TCP connection failed.
    enum class TcpFailure { none, timedOut, refused, hostNotFound, closed, other };
    struct TcpConnection {
        int descriptor = -1; // the caller's to close
        TcpFailure failure = TcpFailure::none;
    };

    virtual ~NetworkEngine() = default;

    virtual std::unique_ptr<HttpTransport> transport(HttpClient::Pool pool) = 0;
    virtual std::shared_ptr<StreamedPoster> streamedPoster() = 0;
    virtual bool keepsTlsSession(const QUrl &url) = 0;
    virtual void forgetTlsSessions() = 0;

    // Adds a PEM file's certificates to the default TLS configuration; false
    // when the file holds none.
    virtual bool addCertificateAuthorities(const QString &pemFile) = 0;
    // Those added so far, as PEM.
    virtual QByteArray addedAuthorities() = 0;

    // A TCP connection to a device of the local network (never through a
    // proxy), handed over as a descriptor of its own once connected.
    virtual QCoro::Task<TcpConnection> connectDirect(QString host, quint16 port, std::chrono::milliseconds limit) = 0;

    // The module's engine, opened on the first call (the authorities that
    // TlsTrust remembered are added first); null (with a warning) when the
    // module cannot be opened.
    static NetworkEngine *instance();
    // The engine when the module is open already, else null: opens nothing.
    static NetworkEngine *ifOpen();
};
