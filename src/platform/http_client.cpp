/*
 * Checks each request, then hands it to a transport taken from the network engine on first use.
 * Both post and get refuse a closed client or a disallowed address before asking for the
 * transport, so a refused request never opens the engine. The reply limit is read at each call.
 */
#include "platform/http_client.h"

#include "platform/https_only.h"
#include "platform/network_engine.h"
#include "support/request_abort.h"

#include <algorithm>

HttpClient::HttpClient(Pool pool) : _pool(pool) { }

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::close()
{
    // Set first, so a request made while the transport is closing is already refused. The
    // destructor closes again, so the transport's close must bear repeated calls.
    _closed = true;
    if (_opened)
        _opened->close();
}

bool HttpClient::keepsTlsSession(const QUrl &url)
{
    // Nothing was kept while the engine was never opened.
    NetworkEngine *engine = NetworkEngine::ifOpen();
    return engine && engine->keepsTlsSession(url);
}

void HttpClient::forgetTlsSessions()
{
    if (NetworkEngine *engine = NetworkEngine::ifOpen())
        engine->forgetTlsSessions();
}

bool HttpClient::_canSend(const QUrl &url) const
{
    return !_closed && HttpsOnly::allows(url);
}

HttpTransport *HttpClient::_transport()
{
    if (!_opened) {
        // Without an engine _opened stays empty, and the next request tries again.
        if (NetworkEngine *engine = NetworkEngine::instance())
            _opened = engine->transport(_pool);
    }
    return _opened.get();
}

QCoro::Task<HttpClient::Response> HttpClient::post(QUrl url, QByteArray body, QList<Header> headers,
                                                   std::chrono::milliseconds limit, std::shared_ptr<RequestAbort> abort,
                                                   PostKind kind)
{
    if (!_canSend(url) || (abort && abort->isAborted()))
        co_return Response{.failure = Response::Failure::Connection};
    HttpTransport *transport = _transport();
    if (!transport)
        co_return Response{.failure = Response::Failure::Connection};
    Response answered = co_await transport->post(std::move(url), std::move(body), std::move(headers), limit,
                                                 std::move(abort), _replyLimit, kind);
    co_return answered;
}

QCoro::Task<HttpClient::Response> HttpClient::get(QUrl url, QList<Header> headers, std::chrono::milliseconds limit,
                                                  qint64 maxBytes)
{
    if (!_canSend(url))
        co_return Response{.failure = Response::Failure::Connection};
    HttpTransport *transport = _transport();
    if (!transport)
        co_return Response{.failure = Response::Failure::Connection};
    // A negative maxBytes leaves only the client's limit. With the default of 64 MiB, -1 gives 64
    // MiB, 1000 gives 1000 bytes and 100 MiB gives 64 MiB.
    const qint64 cap = maxBytes >= 0 ? std::min(maxBytes, _replyLimit) : _replyLimit;
    Response answered = co_await transport->get(std::move(url), std::move(headers), limit, cap);
    co_return answered;
}
