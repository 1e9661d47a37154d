/*
 * Gathers the facts of a point-of-sale reply in one pass of PosReplyReader, whose callbacks fill a
 * PosReplyVerdict as elements open, close and yield leaf values. Session expiry is settled apart,
 * by PosError::responseHasExpiredSession on the same text. The verdict's own methods then combine
 * the stored facts: refusingStatus() feeds failed(), and detail() picks the words to show.
 * PosError uses isErrorElement() too, so both agree on which names report errors.
 */
#include "pos/services/transport/pos_reply_judge.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_reader.h"

#include <QRegularExpression>

namespace {

// An error element that says there is none ("0", "false", ...).
bool _saysNoError(const QString &value)
{
    // The empty string belongs here because an empty error element reports nothing.
    static const QStringList none{"", "0", "false", "no", "nao", "não", "ok", "none", "null"};
    return none.contains(value.trimmed().toLower());
}

bool _isResultName(QStringView name)
{
    return name.endsWith(u"Result") || name == u"string" || name == u"return";
}

// A text that is an exception's message, not data.
bool _namesException(const QString &text)
{
    // Anchored at the start: "System.Exception: x" matches, "An Exception" does not, as no space
    // may come before the word.
    static const QRegularExpression exception(QStringLiteral("^[\\w.]*Exception\\b|^too many arguments"),
                                              QRegularExpression::CaseInsensitiveOption);
    return exception.match(text).hasMatch();
}

} // namespace

bool PosReplyJudge::isErrorElement(QStringView name)
{
    static const char *const names[] = {"faultstring", "faultcode",   "Erro",          "Error",
                                        "Codigo_Erro", "Erro_Codigo", "ErrorCode",     "Error_Code",
                                        "Erro_Texto",  "Error_Text",  "Mensagem_Erro", "ErrorMessage"};
    for (const char *known : names) {
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

PosReplyVerdict PosReplyJudge::judge(const std::optional<QString> &reply)
{
    return reply ? judge(*reply) : PosReplyVerdict();
}

PosReplyVerdict PosReplyJudge::judge(const QString &reply)
{
    PosReplyVerdict verdict;
    // A default verdict is not readable, so a blank reply counts as failed() and faulted(), with
    // an empty detail().
    if (reply.trimmed().isEmpty())
        return verdict;
    int documents = 0;
    int depth = 0; // in the reply's own document
    bool envelopeOpen = false;
    PosReplyReader::Reading reading;
    reading.failure = PosReplyReader::Failure::reported;
    reading.document = [&] {
        ++documents;
        depth = 0;
        return false;
    };
    reading.start = [&](QStringView name, const QXmlStreamAttributes &) {
        ++depth;
        // Only the first document can set _envelope, and only with Body directly under an Envelope
        // root; an envelope carried inside a value does not count.
        if (documents == 1 && depth == 1)
            envelopeOpen = name == u"Envelope";
        else if (documents == 1 && depth == 2 && envelopeOpen && name == u"Body")
            verdict._envelope = true;
        if (name.compare(u"Fault", Qt::CaseInsensitive) == 0)
            verdict._fault = true;
        else if (name.compare(u"MobResponse", Qt::CaseInsensitive) == 0)
            verdict._response = true;
    };
    reading.end = [&](QStringView) {
        --depth;
        return false;
    };
    reading.carries = [](QStringView name, QStringView value) {
        return PosReplyReader::carriesXml(name, value) || PosReplyReader::isEscaped(value);
    };
    reading.leaf = [&](QStringView name, const QString &value, bool plain) {
        if (plain && name.compare(u"Status", Qt::CaseInsensitive) == 0) {
            verdict._statuses.append(value);
        } else if (plain && isErrorElement(name)) {
            if (name.compare(u"faultstring", Qt::CaseInsensitive) == 0 && verdict._faultString.isEmpty())
                verdict._faultString = value;
            // A fault element counts even when it reads like "no error": faultcode "0" is kept,
            // Erro "0" is dropped.
            if (!_saysNoError(value) || name.startsWith(u"fault", Qt::CaseInsensitive))
                verdict._errors.append(value);
        } else if (plain && (depth == 0 || _isResultName(name)) && _namesException(value)) {
            // Reached only for a result leaf or with no element left open, so a customer note that
            // starts with an exception's name stays data.
            verdict._resultError = true;
        }
        if (value.compare(u"ok", Qt::CaseInsensitive) == 0)
            verdict._saysOk = true;
    };
    verdict._readable = PosReplyReader::read(reply, reading).end != PosReplyReader::End::notXml;
    // An empty faultstring gets past the test in the leaf callback; a null QString equals an empty
    // one, so it is dropped here.
    verdict._errors.removeAll(QString());
    verdict._sessionExpired = PosError::responseHasExpiredSession(reply);
    return verdict;
}

bool PosReplyVerdict::refusingStatus() const
{
    for (const QString &status : _statuses) {
        const QString value = status.toUpper();
        if (value == u"ERROR" || value == u"ERRO" || value == u"FAIL" || value == u"FAILED" || value == u"NOK"
            || value.startsWith(u"ERRO_"))
            return true;
    }
    return false;
}

bool PosReplyVerdict::failed() const
{
    return !_readable || _fault || refusingStatus() || !_errors.isEmpty() || _resultError;
}

bool PosReplyVerdict::faulted() const
{
    // Narrower than failed(): a lone Erro of "5" makes failed() true and leaves this false.
    return !_readable || _fault || _resultError;
}

QString PosReplyVerdict::detail() const
{
    if (!_faultString.isEmpty())
        return _faultString;
    if (!_errors.isEmpty())
        return _errors.join(QStringLiteral(" "));
    // The first status other than OK is given even if refusingStatus() does not know it: "OK",
    // "PENDING" yields "PENDING".
    for (const QString &status : _statuses) {
        if (status.compare(u"ok", Qt::CaseInsensitive) != 0)
            return status;
    }
    return {};
}
