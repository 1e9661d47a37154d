#pragma once

#include "platform/network_engine.h"

#include <QPointer>

class HttpsConnectionPool;
class HttpsGet;
class QNetworkAccessManager;
class QNetworkReply;

// HttpClient's exchanges over Qt Network: posts through a network manager
// (the client's own or the GUI thread's shared one) or, for the ready pool,
// each on a socket of the calling thread; downloads on sockets of the
// calling thread, kept for the next one.
class QtHttpTransport : public HttpTransport {
public:
    using Header = HttpClient::Header;
    using Response = HttpClient::Response;

    explicit QtHttpTransport(HttpClient::Pool pool);
    ~QtHttpTransport() override;

    QCoro::Task<Response> post(QUrl url, QByteArray body, QList<Header> headers, std::chrono::milliseconds limit,
                               std::shared_ptr<RequestAbort> abort, qint64 replyLimit,
                               HttpClient::PostKind kind) override;
    QCoro::Task<Response> get(QUrl url, QList<Header> headers, std::chrono::milliseconds limit,
                              qint64 cap) override;
    void close() override;

    static void forgetTlsSessions();

private:
    QCoro::Task<Response> _postOnSocket(QUrl url, QByteArray body, QList<Header> headers,
                                        std::chrono::milliseconds limit, std::shared_ptr<RequestAbort> abort,
                                        qint64 replyLimit, HttpClient::PostKind kind);
    static Response _response(HttpsGet &exchange);
    QCoro::Task<Response> _finish(QNetworkReply *reply, std::chrono::milliseconds limit, qint64 cap,
                                  std::shared_ptr<RequestAbort> abort = {});

    std::shared_ptr<QNetworkAccessManager> _manager;
    std::shared_ptr<HttpsConnectionPool> _connections;
    QList<QPointer<QNetworkReply>> _inFlight;
    QList<QPointer<HttpsGet>> _downloads;
    bool _readyPosts = false;
};
