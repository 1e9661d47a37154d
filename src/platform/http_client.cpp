#include "platform/http_client.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

HttpClient::HttpClient() : _manager(std::make_unique<QNetworkAccessManager>())
{ }

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::close()
{
    _closed = true;
    const auto inFlight = std::exchange(_inFlight, {});
    for (const auto &reply : inFlight) {
        if (reply)
            reply->abort();
    }
}

QCoro::Task<HttpClient::Response> HttpClient::post(QUrl url, QByteArray body, QList<Header> headers,
                                                   std::chrono::milliseconds limit)
{
    Response response;
    if (_closed || !url.isValid() || url.scheme().isEmpty()) {
        response.failure = Response::Failure::Connection;
        co_return response;
    }

    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Replies are read whole; a redirect of a SOAP post is never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = _manager->post(request, body);
    _inFlight.append(reply);
    auto timedOut = std::make_shared<bool>(false);
    auto *limitTimer = new QTimer(reply);
    limitTimer->setSingleShot(true);
    QObject::connect(limitTimer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    limitTimer->start(limit);

    co_await qCoro(reply).waitForFinished();
    limitTimer->stop();
    _inFlight.removeAll(reply);

    const auto error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are network or proxy failures and 300-399 protocol
    // failures; the others are HTTP answers whose body still counts.
    const bool transportFailed = (error > 0 && error < 200) || (error >= 300 && error < 400);
    if (*timedOut) {
        response.failure = Response::Failure::Timeout;
    } else if (transportFailed || !status.isValid()) {
        response.failure = Response::Failure::Connection;
    } else {
        response.status = status.toInt();
        response.body = reply->readAll();
    }
    reply->deleteLater();
    co_return response;
}
