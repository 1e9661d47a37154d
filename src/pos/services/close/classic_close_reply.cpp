/*
 * Puts a reply to a close write before PosReplyJudge and answers from the verdict it keeps.
 * Whether the write was taken and whether it failed are two separate questions to that verdict.
 * The message methods search its statuses and errors for known codes, then fall back to more
 * general texts.
 */
#include "pos/services/close/classic_close_reply.h"

ClassicCloseReply ClassicCloseReply::read(const QString &reply)
{
    ClassicCloseReply result;
    result._verdict = PosReplyJudge::judge(reply);
    return result;
}

bool ClassicCloseReply::soapOk() const
{
    return _verdict.writeConfirmed();
}

bool ClassicCloseReply::soapOk(const std::optional<QString> &reply)
{
    return reply && read(*reply).soapOk();
}

bool ClassicCloseReply::hasCloseError() const
{
    return _verdict.failed();
}

bool ClassicCloseReply::_hasCode(QStringView code) const
{
    // Pointers can be taken here because both accessors return references; the verdict owns the
    // lists.
    for (const QStringList *texts : {&_verdict.statuses(), &_verdict.errors()}) {
        for (const QString &text : *texts) {
            if (text.contains(code, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

QString ClassicCloseReply::closeErrorText(const PosText &text) const
{
    const QString required = text.ui(QStringLiteral("required"));
    if (_hasCode(u"erro_talao_contribuinte_obrigatorio"))
        return text.ui(QStringLiteral("taxId")) + QStringLiteral(": ") + required;
    if (_hasCode(u"erro_nota_credito_referencia_obrigatoria")) {
        const QStringList fields{text.ui(QStringLiteral("documentType")), text.ui(QStringLiteral("series")),
                                 text.ui(QStringLiteral("number")), text.ui(QStringLiteral("reason"))};
        return fields.join(QStringLiteral(", ")) + QStringLiteral(": ") + required;
    }
    if (_hasCode(u"erro_alterar_documento_erro_numeracao") || _hasCode(u"erro_talao_serie_nula"))
        return text.ui(QStringLiteral("serverCloseNumberingError"));
    // An unreadable reply without a known code skips this and is reported as a close that could
    // not be confirmed.
    if (_verdict.readable() && _verdict.failed())
        return text.ui(QStringLiteral("serverCloseError"));
    return text.ui(QStringLiteral("closeConfirmFailed"));
}

QString ClassicCloseReply::detail() const
{
    if (!_verdict.errors().isEmpty())
        return _verdict.errors().join(QStringLiteral(" "));
    for (const QString &status : _verdict.statuses()) {
        // The first status other than OK is given, refusing or not.
        if (status.compare(u"ok", Qt::CaseInsensitive) != 0)
            return status;
    }
    return {};
}
