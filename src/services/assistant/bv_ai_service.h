#pragma once

#include "models/brevant_session.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class HttpClient;
class StreamedPoster;

// One answer of the assistant.
struct BvAiResponse {
    QString text; // plain or HTML
    QString sql;
    std::optional<qint64> elapsedMs;
    QString requestId;
    std::optional<QJsonObject> chartSpec;
    std::optional<QString> fileName;
    std::optional<QString> fileBytes; // Base64

    // Throws BvAiException when the object carries an error.
    static BvAiResponse fromJson(const QJsonObject &object);
    // A whole reply body: one JSON value, or JSON lines of which the last
    // answer line counts.
    static BvAiResponse fromBody(const QString &body);
    // One line as an object: a JSON object as it is, any other JSON value as
    // {"resposta": its text}; none when the line is not JSON.
    static std::optional<QJsonObject> decodeLine(const QString &line);
    // The first of "resposta", "texto" and "message" present and not null.
    static QString textFrom(const QJsonObject &object);
};

// The failure of the assistant road, with a message written for the user.
class BvAiException : public std::exception {
public:
    // `unanswered`: sent, and what came back is no answer (a page, an error
    // status), so it may have been recorded.
    explicit BvAiException(QString message, bool unanswered = false)
        : _message(std::move(message)), _what(_message.toUtf8()), _unanswered(unanswered)
    { }
    const QString &message() const { return _message; }
    bool unanswered() const { return _unanswered; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
    bool _unanswered = false;
};

// No answer in time, or no connection: the screen says the service did not
// respond.
class BvAiTransportException : public std::exception {
public:
    // Untrusted: the certificate was refused before the request left.
    enum class Kind { Timeout, Connection, Untrusted };
    explicit BvAiTransportException(Kind kind) : _kind(kind) { }
    Kind kind() const { return _kind; }
    const char *what() const noexcept override
    {
        return _kind == Kind::Timeout  ? "assistant: time-out"
            : _kind == Kind::Untrusted ? "assistant: certificate refused"
                                       : "assistant: connection failed";
    }

private:
    Kind _kind;
};

struct BvAiLimits {
    std::chrono::milliseconds head{30000}; // to the response head
    std::chrono::milliseconds body{180000}; // a whole body
    std::chrono::milliseconds lineGap{180000}; // between two streamed lines
    std::chrono::milliseconds feedback{30000}; // a whole rating exchange
};

// The client of the AI assistant service: questions and two commands go as
// JSON to its endpoint, replies come whole or as a stream of JSON lines.
// Ratings go to a back-office SOAP endpoint. Both are reached over HTTPS;
// the hosts are build settings.
class BvAiService {
public:
    using StatusCallback = std::function<void(const QString &)>;

    // Hosts with an optional port, without a scheme: the client adds https.
    explicit BvAiService(QString host = {}, QString feedbackHost = {});
    ~BvAiService();
    BvAiService(const BvAiService &) = delete;
    BvAiService &operator=(const BvAiService &) = delete;

    // https://<assistant host>/ and https://<feedback host>/service.asmx.
    static QUrl defaultEndpoint();
    const QUrl &endpoint() const { return _endpoint; }
    const QUrl &feedbackEndpoint() const { return _feedbackEndpoint; }
    void setLimits(BvAiLimits limits) { _limits = limits; }

    QCoro::Task<BvAiResponse> ask(BrevantSession session, QString prompt, QString model, QString module,
                                  StatusCallback onStatus, QString program);
    QCoro::Task<QStringList> topQuestions(BrevantSession session, QString model);
    QCoro::Task<> clearHistory(BrevantSession session, QString model, QString module, QString program);
    // What a failed rating (feedback) means: not sent, refused, or unknown
    // when it left and no answer came.
    static WriteOutcome feedbackOutcome(std::exception_ptr failure);
    QCoro::Task<> feedback(BrevantSession session, QString answer, QString ideal, bool like, QString module,
                           QString program, QString question);

    // The request's members in the order they are written; throws
    // FormatException when the session lacks its identifier, company or user.
    using Payload = QList<std::pair<QString, QString>>;
    static Payload payload(const BrevantSession &session, const QString &prompt, const QString &model,
                               bool command = false, const QString &module = QStringLiteral("Geral"),
                               const QString &program = QStringLiteral("kovra"));

    // The payload as one JSON object text, members in their order.
    static QByteArray payloadJson(const Payload &payload);

    static QString accessLevel(const BrevantSession &session);
    static QString language(const BrevantSession &session);
    static QString plainText(const QString &text);
    static QStringList parseTopQuestions(const QString &text);
    // The last path component of a name the server sent, safe to offer as a
    // file name; "resposta" when nothing usable is left.
    static QString safeFileName(const QString &name);

private:
    QCoro::Task<BvAiResponse> _send(Payload payload, bool stream, StatusCallback onStatus);

    QUrl _endpoint;
    QUrl _feedbackEndpoint;
    std::shared_ptr<StreamedPoster> _poster; // made by the first question
    std::shared_ptr<HttpClient> _feedbackClient;
    BvAiLimits _limits;
};
