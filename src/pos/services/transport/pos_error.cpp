#include "pos/services/transport/pos_error.h"

#include "support/text_folding.h"

#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "services/client/brevant_error_text.h"
#include "support/argument_exception.h"
#include "support/format_exception.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const char *const _phrases[] = {"pos_session_expired", "session expired", "sessao expirada",
                                "sessao terminada",    "sessao invalida", "session invalid"};

bool _hasPhrase(const QString &normalized)
{
    for (const char *phrase : _phrases) {
        if (normalized.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// Where "sess" stands, in any case, from `from` on; -1 when nowhere. A
// plain loop: a search that ignores case costs more than the rest of the
// check on a reply of thousands of rows.
qsizetype _nextSess(QStringView text, qsizetype from)
{
    const auto is = [](QChar c, char16_t lower) { return (c.unicode() | 0x20) == lower; };
    for (qsizetype i = from; i + 4 <= text.size(); ++i) {
        if (is(text[i], u's') && is(text[i + 1], u'e') && is(text[i + 2], u's') && is(text[i + 3], u's'))
            return i;
    }
    return -1;
}

// Whether any phrase stands anywhere in a whole reply. Every phrase holds
// "sess", at most four characters in: only the text around each "sess" is
// folded, not a reply of thousands of rows.
bool _replyHasPhrase(const QString &reply)
{
    constexpr qsizetype before = 4;
    constexpr qsizetype window = 24; // longer than the longest phrase
    for (qsizetype at = _nextSess(reply, 0); at >= 0; at = _nextSess(reply, at + 1)) {
        const qsizetype from = std::max<qsizetype>(0, at - before);
        if (_hasPhrase(foldAccents(reply.mid(from, window))))
            return true;
    }
    return false;
}

// Where the server reports an error: the SOAP fault with everything in it,
// and the error fields of reply rows.
bool _isErrorElement(QStringView localName)
{
    return localName.compare(u"Fault", Qt::CaseInsensitive) == 0 || PosReplyJudge::isErrorElement(localName);
}

// Whether an error element of the reply, or of a document it carries, holds
// an expiry phrase; none when the reply is not XML.
std::optional<bool> _errorsExpire(const QString &reply)
{
    int errorDepth = 0; // open elements inside and including the outermost error element
    QString errorText;
    PosReplyReader::Reading walker;
    walker.failure = PosReplyReader::Failure::reported;
    walker.document = [&] {
        errorDepth = 0;
        errorText.clear();
        return false;
    };
    walker.start = [&](QStringView name, const QXmlStreamAttributes &) {
        if (errorDepth > 0 || _isErrorElement(name))
            ++errorDepth;
    };
    walker.text = [&](QStringView text) {
        if (errorDepth > 0)
            errorText += text;
    };
    walker.end = [&](QStringView) {
        if (errorDepth > 0 && --errorDepth == 0) {
            if (_hasPhrase(foldAccents(errorText)))
                return true;
            errorText.clear();
        }
        return false;
    };
    switch (PosReplyReader::read(reply, walker).end) {
    case PosReplyReader::End::stopped:
        return true;
    case PosReplyReader::End::notXml:
        return std::nullopt;
    case PosReplyReader::End::read:
        break;
    }
    return false;
}

} // namespace

PosSessionExpiredException::PosSessionExpiredException() : _text(PosError::sessionMessage().toUtf8())
{ }

namespace PosError {

bool responseHasExpiredSession(const QString &response)
{
    // Most replies hold no phrase anywhere; only those are read as XML.
    if (!_replyHasPhrase(response))
        return false;
    return _errorsExpire(response).value_or(true);
}

QString sessionMessage()
{
    return BrevantErrorText::localize(QStringLiteral("A sessão terminou. Volte a entrar."),
                                      QStringLiteral("SESSION_INVALID"));
}

} // namespace PosError

PosRequestError::PosRequestError(Kind kind, QString message, QString detail, SharedFunctions::NoReply noReply)
    : _kind(kind), _message(std::move(message)), _detail(std::move(detail)), _noReply(noReply), _text(_message.toUtf8())
{ }

PosRequestError PosRequestError::noReplyFor(SharedFunctions::NoReply why)
{
    using NoReply = SharedFunctions::NoReply;
    const NoReply reason = why == NoReply::none ? NoReply::unreadable : why;
    return PosRequestError(Kind::noReply, SharedFunctions::noReplyText(reason), {}, reason);
}

PosRequestError PosRequestError::noReplyFor(const SharedFunctions::Exchange &done)
{
    if (done.noReply == SharedFunctions::NoReply::none || done.noReplyText.isEmpty())
        return noReplyFor(done.noReply);
    return PosRequestError(Kind::noReply, done.noReplyText, {}, done.noReply);
}

PosRequestError PosRequestError::unreadable()
{
    return PosRequestError(Kind::unreadable, SharedFunctions::noReplyText(SharedFunctions::NoReply::unreadable));
}

WriteOutcome PosRequestError::outcome() const
{
    switch (_kind) {
    case Kind::noReply:
        return WriteOutcomes::ofNoReply(_noReply);
    case Kind::unreadable: // a web page or a cut-off body: the server may have written before it failed
        return WriteOutcome::unknown;
    case Kind::fault:
    case Kind::refused:
        break;
    }
    return WriteOutcome::refused;
}

WriteOutcome PosRequestError::outcomeOf(const std::exception_ptr &error)
{
    if (!error)
        return WriteOutcome::confirmed;
    try {
        std::rethrow_exception(error);
    } catch (const PosRequestError &failure) {
        return failure.outcome();
    } catch (const PosSessionExpiredException &) {
        return WriteOutcome::refused;
    } catch (const ArgumentException &) {
        return WriteOutcome::notSent;
    } catch (const FormatException &failure) {
        // An envelope the request writer refused never left; other format
        // errors (a reply that does not read or confirm) came after sending.
        if (failure.message() == u"INVALID_REQUEST")
            return WriteOutcome::notSent;
    } catch (...) {
    }
    return WriteOutcome::unknown;
}
