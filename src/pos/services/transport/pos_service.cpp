/*
 * Builds the identifier of a point-of-sale request, posts its envelope and turns the reply into
 * text, rows or an exception. `send` hands back what the transport gave, unjudged, while `_answer`
 * lets a reply through only after a chain of checks. `_rows` joins `_answer` to `_readRows`, which
 * applies the caller's row rule to the accepted text. Both senders take the address from
 * `_apiOverride` and the read or write kind from the envelope. The request counter is the one
 * state kept between calls.
 */
#include "pos/services/transport/pos_service.h"

#include "pos/models/global_data.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "support/format_exception.h"
#include "support/number_text.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(_posService, "brevant.pos.service")

int _requestCounter = 0; // 0 to 999, shared by every request of the process

HttpClient::PostKind _kind(const PosServiceEnvelope &envelope)
{
    return envelope.isReadOnly() ? HttpClient::PostKind::read : HttpClient::PostKind::write;
}

// Filters first and cuts after, so punctuation never uses up one of the 12 places: "{12-ab}" gives
// "12ab". The "0" keeps the tail from being empty, which `loggableComId` relies on.
QString _sessionTail(const QString &session)
{
    QString kept;
    kept.reserve(session.size());
    for (const QChar c : session) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            kept += c;
    }
    if (kept.isEmpty())
        return QStringLiteral("0");
    return kept.right(12);
}

} // namespace

QString PosService::newComId(const GlobalData &session)
{
    _requestCounter = (_requestCounter + 1) % 1000;
    // One clock reading serves both the date and the microseconds, so they cannot fall in
    // different seconds. With micros 1700000000123456, millis is 1700000000123 and the six digits
    // are 123456.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const qint64 millis = micros / 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis);
    // The zero padding keeps everything after the session tail at 23 characters; `loggableComId`
    // cuts by that width, so change the two together.
    return _sessionTail(session.sessao()) + local.toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral("%1").arg(micros % 1000000, 6, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(_requestCounter, 3, 10, QLatin1Char('0'));
}

QString PosService::loggableComId(const QString &comId)
{
    // yyyyMMddHHmmss, the microseconds and the counter: 23 characters.
    constexpr qsizetype timeAndCounter = 14 + 6 + 3;
    // Strictly longer, because a ComId has at least one session character in front: 24 characters
    // is the shortest, and 23 gives "?".
    return comId.size() > timeAndCounter ? comId.right(timeAndCounter) : QStringLiteral("?");
}

std::optional<QUrl> PosService::_apiOverride(const GlobalData &session)
{
    const QString api = session.apiUrl().trimmed();
    if (api.isEmpty())
        return std::nullopt;
    return SharedFunctions::serviceAddress(api);
}

QCoro::Task<std::optional<QString>> PosService::send(GlobalData session, PosServiceEnvelope envelope,
                                                     std::chrono::milliseconds timeout)
{
    const QString text = envelope.text();
    if (text.isNull()) {
        qCWarning(_posService) << "refused an envelope with an invalid element name";
        co_return std::nullopt;
    }
    std::optional<QString> reply = co_await SharedFunctions::soapPost(
        PosServiceEnvelope::soapAction(), text, _apiOverride(session), timeout, {}, _kind(envelope));
    co_return reply;
}

QCoro::Task<QString> PosService::_answer(GlobalData session, PosServiceEnvelope envelope, Confirm confirm,
                                         std::chrono::milliseconds timeout, std::shared_ptr<RequestAbort> abort)
{
    using Kind = PosRequestError::Kind;
    const QString text = envelope.text();
    if (text.isNull())
        throw FormatException(QStringLiteral("INVALID_REQUEST"));
    SharedFunctions::Exchange done = co_await SharedFunctions::exchange(
        PosServiceEnvelope::soapAction(), text, _apiOverride(session), timeout, std::move(abort), _kind(envelope));
    if (!done.reply || done.reply->trimmed().isEmpty())
        throw PosRequestError::noReplyFor(done);
    // Refers into `done`, which must outlive every use of it below.
    const QString &reply = *done.reply;
    const PosReplyVerdict verdict = PosReplyJudge::judge(reply);
    // A well-formed web page can read as XML, so being readable is not enough; this comes before
    // the fault and confirm checks, so a page is never accepted as an answer.
    if (!verdict.readable() || PosReplyReader::isPage(reply)) {
        qCInfo(_posService) << "a reply that does not read";
        throw PosRequestError::unreadable();
    }
    if (verdict.faulted())
        throw PosRequestError(Kind::fault, QStringLiteral("O servidor devolveu um erro SOAP."), verdict.detail());
    // Faults are already out, even for `answered`. `written` does not consult `failed()`:
    // `writeConfirmed()` alone decides.
    const bool accepted = confirm == Confirm::answered || (confirm == Confirm::unfailed && !verdict.failed())
        || (confirm == Confirm::written && PosReplyJudge::judge(reply).writeConfirmed());
    if (!accepted)
        throw PosRequestError(Kind::refused, QStringLiteral("O servidor recusou a operação."), verdict.detail());
    co_return reply;
}

QCoro::Task<RowList> PosService::_rows(GlobalData session, PosServiceEnvelope envelope, RowRule rows,
                                       Confirm confirm, std::shared_ptr<RequestAbort> abort)
{
    // `_answer` is awaited outside the try of `_readRows`, so its refusals and faults keep their
    // own kind instead of becoming unreadable.
    co_return _readRows(co_await _answer(std::move(session), std::move(envelope), confirm,
                                         SharedFunctions::defaultTimeout, std::move(abort)),
                        rows);
}

RowList PosService::_readRows(const QString &reply, RowRule rows)
{
    try {
        return rows(reply);
    } catch (const PosSessionExpiredException &) {
        // Caught ahead of the general handler, so an expired session reaches the caller as it is.
        throw;
    } catch (const std::exception &) {
        qCInfo(_posService) << "rows that do not read";
    }
    throw PosRequestError::unreadable();
}

PosServiceEnvelope PosService::_request(const GlobalData &session, QStringView action)
{
    return PosServiceEnvelope(session, newComId(session), action);
}

QString PosService::_orDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    // The fallback goes back exactly as given, untrimmed: " 7 " gives "7", while "  " gives the
    // fallback.
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString PosService::_withPoint(const QString &text)
{
    // The screens refuse such a text first; none goes out mangled.
    const std::optional<QString> point = NumberText::pointText(text);
    if (!point)
        throw FormatException(QStringLiteral("Indique um valor numérico válido."));
    return *point;
}
