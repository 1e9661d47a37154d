/*
 * Puts questions to an AI service over HTTPS and turns its replies, whole or line by line, into
 * answers or exceptions. ask, topQuestions and clearHistory each build a payload and pass it to
 * _send, which waits for the head of the reply and lets its content type decide how the body is
 * read. While lines come in, progress goes to the caller's callback and the last other object is
 * kept as the answer. feedback takes a separate road, a SOAP message to a second host, and
 * feedbackOutcome translates its failure into what the caller may assume was stored.
 */
#include "services/assistant/bv_ai_service.h"

#include "platform/http_client.h"
#include "platform/network_engine.h"
#include "services/client/reply_document.h"
#include "services/client/xml_request_writer.h"
#include "support/brevant_config.h"
#include "support/format_exception.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <cmath>
#include <coroutine>

namespace {

const QString _invalidReply = QStringLiteral("O serviço IA devolveu uma resposta inválida.");

QByteArray _microseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

// A JSON value as the text the service means by it.
QString _text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 9.0e15, just under 2^53, a double holds each whole number exactly, so 1250.0 reads
        // "1250" and a numeric 0 matches the tests for "0". Other numbers get 17 digits, enough to
        // read back the same double.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        // Null and a missing member both read as no text, so callers can ask for a member without
        // checking that it is there.
        return {};
    }
}

// Progress is marked by a "fim" of 0, as a number or as text. An object without "fim" counts as an
// answer.
bool _isProgress(const QJsonObject &object)
{
    return object.contains(u"fim") && _text(object.value(u"fim")) == u"0";
}

// A leading "data:" and the blanks after it.
QString _withoutDataPrefix(const QString &line)
{
    if (!line.startsWith(u"data:"))
        return line;
    // Starts past the five characters of "data:", so "data:  {}" gives "{}".
    qsizetype at = 5;
    while (at < line.size() && line.at(at).isSpace())
        ++at;
    return line.mid(at);
}

// Whether the condition came true within the limit.
QCoro::Task<bool> _until(StreamedReply &reply, std::function<bool()> condition, std::chrono::milliseconds limit)
{
    // The limit covers the whole wait: each turn waits just for the time left, and a change that
    // does not meet the condition buys no more. The condition is tested before the clock, so one
    // that already holds succeeds even with a limit of 0.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        const auto left = limit - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds(0))
            co_return false;
        QCoro::Task<bool> waiting = reply.changed(left);
        co_await std::move(waiting);
    }
    co_return true;
}

} // namespace

BvAiResponse BvAiResponse::fromJson(const QJsonObject &object)
{
    if (object.contains(u"erro")) {
        const QString error = _text(object.value(u"erro"));
        // An "erro" that is null, blank or 0 means success. Anything else throws, with
        // "erro_texto" as the message if present: an "erro" of 5 alone throws "5".
        if (!error.isEmpty() && error != u"0")
            throw BvAiException(object.contains(u"erro_texto") ? _text(object.value(u"erro_texto")) : error);
    }
    BvAiResponse response;
    response.text = textFrom(object);
    response.sql = _text(object.value(u"sql"));
    // Read through its text, so 1250 and "1250" both count. A value that is no whole number leaves
    // the time unset instead of failing the answer.
    if (object.contains(u"took_ms")) {
        bool ok = false;
        const qint64 elapsed = _text(object.value(u"took_ms")).toLongLong(&ok);
        if (ok)
            response.elapsedMs = elapsed;
    }
    response.requestId = _text(object.value(u"request_id"));
    if (object.value(u"chart_spec").isObject())
        response.chartSpec = object.value(u"chart_spec").toObject();
    if (object.contains(u"file_name"))
        response.fileName = _text(object.value(u"file_name"));
    if (object.contains(u"file_bytes"))
        response.fileBytes = _text(object.value(u"file_bytes"));
    return response;
}

BvAiResponse BvAiResponse::fromBody(const QString &body)
{
    const QString text = body.trimmed();
    if (text.isEmpty())
        throw BvAiException(QStringLiteral("O serviço IA devolveu uma resposta vazia."));
    // A body that is one JSON value, even spread over several lines, is settled here, without the
    // progress test.
    if (const auto whole = decodeLine(text))
        return fromJson(*whole);
    const QStringList lines = text.split(u'\n');
    // Read from the end, as the answer is the last line that decodes and is not progress. With a
    // progress line, {"resposta":"b"} and "[DONE]", the last does not decode and the middle one is
    // returned.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto object = decodeLine(_withoutDataPrefix(line));
        if (!object || _isProgress(*object))
            continue;
        return fromJson(*object);
    }
    throw BvAiException(_invalidReply);
}

std::optional<QJsonObject> BvAiResponse::decodeLine(const QString &line)
{
    // Wrapped in a list, so a bare string or number decodes as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(u'[' + line.toUtf8() + u']', &error);
    // The size test refuses what the wrapping would let through: a blank line makes an empty list,
    // and "1,2" a list of two.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().first();
    if (value.isObject())
        return value.toObject();
    // A bare value takes the name textFrom looks for first, so "42" on a line gives the answer
    // "42".
    return QJsonObject{{QStringLiteral("resposta"), _text(value)}};
}

QString BvAiResponse::textFrom(const QJsonObject &object)
{
    // The first name with a value wins, even an empty one: with "resposta" blank and "texto"
    // filled, the result is blank. Null counts as absent.
    for (const QStringView name : {u"resposta", u"texto", u"message"}) {
        const QJsonValue value = object.value(name);
        if (!value.isUndefined() && !value.isNull())
            return _text(value);
    }
    return {};
}

BvAiService::BvAiService(QString host, QString feedbackHost)
    : _feedbackClient(std::make_shared<HttpClient>())
{
    // Each host falls back on its own configured one, so a caller may give either alone.
    if (host.isEmpty())
        host = BrevantConfig::aiHost();
    if (feedbackHost.isEmpty())
        feedbackHost = BrevantConfig::aiFeedbackHost();
    // The settings name hosts; the scheme is ours, so nothing goes out in clear.
    _endpoint = QUrl(QStringLiteral("https://") + host + u'/');
    _feedbackEndpoint = QUrl(QStringLiteral("https://") + feedbackHost + QStringLiteral("/service.asmx"));
}

BvAiService::~BvAiService() = default;

QUrl BvAiService::defaultEndpoint()
{
    return QUrl(QStringLiteral("https://") + BrevantConfig::aiHost() + u'/');
}

QString BvAiService::accessLevel(const BrevantSession &session)
{
    // Names are compared without regard to case, and the first match ends the search even when its
    // value is blank.
    for (const auto &[name, value] : session.raw) {
        if (name.toLower() == u"nivel")
            return value.trimmed();
    }
    return {};
}

QString BvAiService::language(const BrevantSession &session)
{
    const QString code = session.lingua.trimmed().toLower();
    // Plain Portuguese is settled by the session's country: "PT" with a "pais" of "BR" gives
    // "pt-br", any other country or none "pt-pt".
    if (code == u"pt" || code == u"pt-pt") {
        for (const auto &[name, value] : session.raw) {
            if (name.toLower() == u"pais")
                return value.toLower() == u"br" ? QStringLiteral("pt-br") : QStringLiteral("pt-pt");
        }
        return QStringLiteral("pt-pt");
    }
    if (code == u"br" || code == u"pt-br")
        return QStringLiteral("pt-br");
    if (code == u"es" || code == u"es-es")
        return QStringLiteral("es-es");
    // A code not known here passes on in lower case, and a blank one becomes "pt-pt".
    return code.isEmpty() ? QStringLiteral("pt-pt") : code;
}

QString BvAiService::plainText(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("<\\s*br\\s*/?\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(QStringLiteral("<\\s*/\\s*(p|div|li)\\s*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression entity(QStringLiteral("&(nbsp|amp|lt|gt|quot|#39|apos);"));
    QString out = text;
    // Breaks and block ends must become line breaks before the tags go, since the tag pattern
    // matches them too. Entities are decoded after that, so "&lt;b&gt;" survives as the text "<b>"
    // instead of being removed as a tag.
    out.replace(lineBreak, QStringLiteral("\n")).replace(blockEnd, QStringLiteral("\n")).remove(tag);
    // Each entity once, in one pass: "&amp;lt;" stays "&lt;".
    QString decoded;
    decoded.reserve(out.size());
    qsizetype from = 0;
    for (auto it = entity.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(out).mid(from, match.capturedStart() - from);
        const QStringView name = match.capturedView(1);
        if (name == u"nbsp")
            decoded += u' ';
        else if (name == u"amp")
            decoded += u'&';
        else if (name == u"lt")
            decoded += u'<';
        else if (name == u"gt")
            decoded += u'>';
        else if (name == u"quot")
            decoded += u'"';
        else
            decoded += u'\'';
        from = match.capturedEnd();
    }
    // The text after the last entity, or all of it when there was none.
    decoded += QStringView(out).mid(from);
    return decoded.trimmed();
}

QStringList BvAiService::parseTopQuestions(const QString &text)
{
    static const QRegularExpression option(QStringLiteral("<option\\b([^>]*)>(.*?)</option\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression value(QStringLiteral("\\bvalue\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = option.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The two quoting styles fill different groups and the other stays empty, so joining them
        // gives the value whichever was used. Without a value, or with an empty one, the option's
        // label is the question.
        const QRegularExpressionMatch attribute = value.match(match.captured(1));
        QString raw = attribute.hasMatch() ? attribute.captured(1) + attribute.captured(2) : QString();
        if (raw.isEmpty())
            raw = match.captured(2);
        const QString question = plainText(raw);
        // Compared after cleaning, so options that differ just in markup count as one. The first
        // keeps its place.
        if (!question.isEmpty() && !out.contains(question))
            out.append(question);
    }
    return out;
}

QString BvAiService::safeFileName(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Both kinds of slash separate, on every platform: "a/b\c.pdf" gives "c.pdf". A split has at
    // least one part, so constLast has something to return; after a trailing slash it is empty and
    // the fallback name is used.
    QString last = name.split(separators).constLast();
    last.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1F\\x7F]")));
    last = last.trimmed();
    // Leading dots go, so ".env" becomes "env", and ".." ends up empty and gets the fallback name.
    while (last.startsWith(u'.'))
        last.remove(0, 1);
    // Trimmed again, since removing the dots can bare a blank: ". x" becomes "x".
    last = last.trimmed();
    return last.isEmpty() ? QStringLiteral("resposta") : last;
}

// With command set, the module and program given are ignored for "Geral" and "Command", as
// topQuestions does. clearHistory sends a command text as well but leaves it unset, so its own
// module and program go along.
BvAiService::Payload BvAiService::payload(const BrevantSession &session, const QString &prompt, const QString &model,
                                          bool command, const QString &module, const QString &program)
{
    // All three must hold more than blanks, else this throws before _send is reached. The level is
    // not required and may go empty.
    if (session.sessao.trimmed().isEmpty() || session.empresa.trimmed().isEmpty()
        || session.utilizador.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Sessão IA incompleta. Volte a iniciar sessão."));
    return {
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("empresa"), session.empresa},
        {QStringLiteral("sessao"), session.sessao},
        {QStringLiteral("user"), session.utilizador},
        {QStringLiteral("nivel"), accessLevel(session)},
        {QStringLiteral("programa"), command ? QStringLiteral("Command") : program},
        {QStringLiteral("modulo"), command ? QStringLiteral("Geral") : module},
        {QStringLiteral("modelo"), model},
        {QStringLiteral("lingua"), language(session)},
        {QStringLiteral("quem"), QStringLiteral("Veyla")},
        {QStringLiteral("servidor"), session.server()},
    };
}

QByteArray BvAiService::payloadJson(const Payload &payload)
{
    // QJsonObject sorts its members; the order is written by hand, each text
    // escaped by the JSON writer.
    const auto quoted = [](const QString &text) {
        // The writer takes a list, not a bare string, so the text goes in a list of one and the
        // two brackets are cut off: ["a\"b"] leaves "a\"b".
        const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return list.mid(1, list.size() - 2);
    };
    QByteArray out = "{";
    for (const auto &[name, value] : payload) {
        if (out.size() > 1)
            out += ',';
        out += quoted(name) + ':' + quoted(value);
    }
    return out + '}';
}

QCoro::Task<BvAiResponse> BvAiService::ask(BrevantSession session, QString prompt, QString model, QString module,
                                           StatusCallback onStatus, QString program)
{
    Payload sent = payload(session, prompt, model, false, module, program);
    QCoro::Task<BvAiResponse> sending = _send(std::move(sent), true, std::move(onStatus));
    BvAiResponse response = co_await std::move(sending);
    co_return response;
}

QCoro::Task<QStringList> BvAiService::topQuestions(BrevantSession session, QString model)
{
    Payload sent = payload(session, QStringLiteral("command select_top_perguntas"), model, true);
    // No streaming is asked for and there is no one to tell of progress, but _send still reads by
    // lines if the reply's content type says so.
    QCoro::Task<BvAiResponse> sending = _send(std::move(sent), false, StatusCallback());
    const BvAiResponse response = co_await std::move(sending);
    co_return parseTopQuestions(response.text);
}

QCoro::Task<> BvAiService::clearHistory(BrevantSession session, QString model, QString module, QString program)
{
    Payload sent = payload(session, QStringLiteral("command clear history"), model, false, module, program);
    QCoro::Task<BvAiResponse> sending = _send(std::move(sent), false, StatusCallback());
    // The answer is dropped, but the wait is needed: an "erro" in the reply, an empty reply or a
    // lost connection throws to the caller from here.
    co_await std::move(sending);
}

QCoro::Task<BvAiResponse> BvAiService::_send(Payload payload, bool stream, StatusCallback onStatus)
{
    // A copy taken before the first wait, so a later change does not reach an exchange under way.
    // After that wait nothing below reads a member of the service.
    const BvAiLimits limits = _limits;
    // The engine's connections, made by the first question.
    if (!_poster) {
        NetworkEngine *engine = NetworkEngine::instance();
        // The poster stays unset on this path, so the next question tries again.
        if (!engine)
            throw BvAiTransportException(BvAiTransportException::Kind::Connection);
        _poster = engine->streamedPoster();
    }
    QList<HttpClient::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")},
        {QByteArrayLiteral("x-request-id"), _microseconds()},
    };
    if (stream)
        headers.append({QByteArrayLiteral("x-ai-stream"), QByteArrayLiteral("1")});
    // Letting it go ends the exchange when the reading stops early (a
    // failure, or the caller gave up).
    const std::unique_ptr<StreamedReply> owned = _poster->post(_endpoint, headers, payloadJson(payload));
    StreamedReply &reply = *owned;
    // The end counts as well: a connection lost before any status stops the wait at once instead
    // of using up the limit.
    const std::function<bool()> headArrived = [&reply] { return reply.isFinished() || reply.status() != 0; };
    const std::function<bool()> finished = [&reply] { return reply.isFinished(); };
    const std::function<bool()> lineOrEnd = [&reply] { return reply.canReadLine() || reply.isFinished(); };
    QCoro::Task<bool> heading = _until(reply, headArrived, limits.head);
    const bool headed = co_await std::move(heading);
    const int status = reply.status();
    // Must come before the test for status 0. After a timeout the status is 0 too, and would be
    // reported as a lost connection.
    if (!headed)
        throw BvAiTransportException(BvAiTransportException::Kind::Timeout);
    if (status == 0)
        throw BvAiTransportException(BvAiTransportException::Kind::Connection);
    if (status != 200)
        throw BvAiException(QStringLiteral("O serviço IA respondeu com HTTP %1.").arg(status));

    const QString contentType = QString::fromUtf8(reply.rawHeader("Content-Type")).toLower();
    // What the server declares decides, not whether streaming was asked for. Matching parts of the
    // lowered text lets "application/x-ndjson; charset=utf-8" through, while "application/json" is
    // read whole.
    const bool streamed = contentType.contains(u"ndjson") || contentType.contains(u"json-seq")
        || contentType.contains(u"event-stream") || contentType.contains(u"text/plain");
    if (!streamed) {
        QCoro::Task<bool> reading = _until(reply, finished, limits.body);
        const bool whole = co_await std::move(reading);
        if (!whole)
            throw BvAiTransportException(BvAiTransportException::Kind::Timeout);
        // finished is also true for a reply that broke off, so this test keeps half a body from
        // being read as an answer.
        if (reply.failed())
            throw BvAiTransportException(BvAiTransportException::Kind::Connection);
        co_return BvAiResponse::fromBody(QString::fromUtf8(reply.readAll()));
    }

    QString received;
    std::optional<QJsonObject> pending;
    const auto take = [&](QByteArray raw) {
        if (raw.endsWith('\n'))
            raw.chop(1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A fresh decoder for each line works because the byte of a line break is never part of a
        // longer UTF-8 character. Being stateless, it counts a character cut short as an error
        // instead of holding it back. The decoding takes place on assignment to QString, so
        // hasError has to be asked after it.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString line = decoder.decode(raw);
        if (decoder.hasError())
            throw FormatException(QStringLiteral("A resposta do serviço IA não é UTF-8 válido."));
        // Kept for lines that do not decode too: if none gives an answer, fromBody gets the whole
        // text and can still read one JSON value spread over several lines.
        received += line + u'\n';
        const QString content = _withoutDataPrefix(line.trimmed());
        // The "[DONE]" mark is skipped and does not stop the reading; the end of the reply does.
        if (content.isEmpty() || content == u"[DONE]")
            return;
        const auto object = BvAiResponse::decodeLine(content);
        if (!object)
            return;
        if (_isProgress(*object)) {
            const QString text = BvAiResponse::textFrom(*object);
            if (!text.isEmpty() && onStatus)
                onStatus(text);
            return;
        }
        // A later object replaces an earlier one. An "erro" in it is not looked at until the reply
        // has ended, when fromJson reads the object that was kept.
        pending = *object;
    };

    QElapsedTimer sinceLine;
    sinceLine.start();
    for (;;) {
        // All complete lines are taken before the end is tested, so lines that arrive together
        // with it are not lost.
        while (reply.canReadLine()) {
            take(reply.readLine());
            sinceLine.restart();
        }
        if (reply.isFinished()) {
            if (reply.failed())
                throw BvAiTransportException(BvAiTransportException::Kind::Connection);
            // A last line without its line break is never offered by canReadLine, so it is picked
            // up here.
            const QByteArray rest = reply.readAll();
            if (!rest.isEmpty())
                take(rest);
            break;
        }
        // The limit is on the silence between lines, not on the whole answer: a long one may go on
        // as long as lines keep coming. Bytes that do not complete a line do not renew it.
        const auto left = limits.lineGap - std::chrono::milliseconds(sinceLine.elapsed());
        QCoro::Task<bool> waiting = _until(reply, lineOrEnd, std::max(left, std::chrono::milliseconds(0)));
        const bool woke = co_await std::move(waiting);
        if (!woke)
            throw BvAiTransportException(BvAiTransportException::Kind::Timeout);
    }
    // The kept object wins. Otherwise the collected text is read again as a whole, which throws if
    // it is empty or holds just progress.
    if (pending)
        co_return BvAiResponse::fromJson(*pending);
    co_return BvAiResponse::fromBody(received);
}

QCoro::Task<> BvAiService::feedback(BrevantSession session, QString answer, QString ideal, bool like, QString module,
                                    QString program, QString question)
{
    XmlRequestWriter body;
    // The calls follow the order of the elements in the message, and the two end calls close "xml"
    // and then "job". A blank ideal answer is replaced by the answer itself, so "Resposta" and
    // "Ideal" then hold the same text.
    body.element(u"Session", session.sessao)
        .start(u"job")
        .start(u"xml", {{u"ComId", QString::fromLatin1(_microseconds())}})
        .element(u"Action", u"IA.PUT_QUESTION")
        .element(u"Empresa", session.empresa)
        .element(u"Pergunta", question)
        .element(u"Resposta", answer)
        .element(u"Ideal", ideal.trimmed().isEmpty() ? answer : ideal)
        .element(u"Programa", program)
        .element(u"Modulo", module)
        .element(u"Nivel", accessLevel(session))
        .element(u"Like", like ? u"1" : u"0")
        .element(u"Utilizador", session.utilizador)
        .end()
        .end();
    const QString serviceNamespace = BrevantConfig::serviceNamespace();
    const QByteArray envelope = XmlRequestWriter::soapEnvelope(u"Mob", serviceNamespace, body);
    const QString refused = QStringLiteral("Não foi possível guardar a avaliação da resposta.");
    if (envelope.isEmpty())
        throw BvAiException(refused);
    const QList<HttpClient::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("SOAPAction"), (serviceNamespace + QStringLiteral("Mob")).toUtf8()},
    };
    // Its own reference keeps the client alive during the wait, even if the service goes.
    const std::shared_ptr<HttpClient> client = _feedbackClient;
    const HttpClient::Response response = co_await client->post(_feedbackEndpoint, envelope, headers, _limits.feedback);
    using Failure = HttpClient::Response::Failure;
    // The two failures with a kind of their own come first, as the last test would take them in as
    // well.
    if (response.failure == Failure::Timeout)
        throw BvAiTransportException(BvAiTransportException::Kind::Timeout);
    if (response.failure == Failure::UntrustedCertificate)
        throw BvAiTransportException(BvAiTransportException::Kind::Untrusted);
    if (response.failure != Failure::None)
        throw BvAiTransportException(BvAiTransportException::Kind::Connection);
    // Recorded only when the server answered with a SOAP message that is no
    // fault: a proxy's page is no answer, and leaves it unknown.
    const std::optional<ReplyDocument> reply = response.status == 200 || response.status == 500
        ? ReplyDocument::parse(response.body)
        : std::nullopt;
    if (!reply)
        throw BvAiException(refused, true);
    // SOAP 1.1 sends its faults with HTTP 500, which is why such a body is parsed above. Even
    // without a fault in it, a 500 counts as refused.
    if (reply->hasFault() || response.status != 200)
        throw BvAiException(refused);
}

WriteOutcome BvAiService::feedbackOutcome(std::exception_ptr failure)
{
    if (!failure)
        return WriteOutcome::confirmed;
    try {
        std::rethrow_exception(failure);
    } catch (const BvAiTransportException &lost) {
        // An untrusted certificate stops the exchange before the message goes out, so nothing was
        // stored. After a timeout or a lost connection the server may already have it, so the
        // outcome stays unknown.
        return lost.kind() == BvAiTransportException::Kind::Untrusted ? WriteOutcome::notSent : WriteOutcome::unknown;
    } catch (const BvAiException &said) {
        return said.unanswered() ? WriteOutcome::unknown : WriteOutcome::refused;
    } catch (...) {
    }
    // Reached by any other exception, which is taken to mean the message did not go out.
    return WriteOutcome::notSent;
}
