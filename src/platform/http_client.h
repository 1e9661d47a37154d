#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// The HTTP client that back-end clients share. A post runs under a time
// limit that covers the whole exchange, and tells a time-out apart from
// every other failure. Closing it ends every exchange in flight.
class HttpClient {
public:
    using Header = std::pair<QByteArray, QByteArray>;

    struct Response {
        enum class Failure { None, Timeout, Connection };
        Failure failure = Failure::None;
        int status = 0; // the HTTP status when an answer came
        QByteArray body;
        QByteArray contentType; // the answer's Content-Type header, as sent
    };

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    QCoro::Task<Response> post(QUrl url, QByteArray body, QList<Header> headers, std::chrono::milliseconds limit);

    void close();
    bool isClosed() const { return _closed; }

private:
    std::unique_ptr<QNetworkAccessManager> _manager;
    QList<QPointer<QNetworkReply>> _inFlight;
    bool _closed = false;
};
