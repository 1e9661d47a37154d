/*
 * Judges the server's reply to a close write. Reading walks the XML once and gathers faults,
 * statuses, error texts and signs of success into a Scan, which is then copied into the result
 * object. The questions asked afterwards work on those copies and never parse again. Signs of
 * failure outweigh signs of success, and the user's text is chosen by looking for known codes in
 * the gathered statuses and errors.
 */
#include "pos/services/classic_close_reply.h"

#include "pos/services/pos_soap_rows.h"

namespace {

// Where the server reports an error, as the other point-of-sale readers
// take it.
bool _isErrorElement(QStringView name)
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

// An error element that says there is none ("0", "false", ...).
bool _saysNoError(const QString &value)
{
    // The empty entry makes a blank error element count as no error, blanks being trimmed first.
    static const QStringList none{"", "0", "false", "no", "nao", "não", "ok", "none", "null"};
    return none.contains(value.trimmed().toLower());
}

struct Scan {
    bool fault = false;
    bool response = false;
    bool saysOk = false;
    QStringList statuses;
    QStringList errors;
};

// Reads the reply and the documents it carries; false when the reply itself
// is not XML. A carried document that does not read is the server's text,
// not ours to judge.
bool _scan(const QString &reply, Scan &scan)
{
    PosSoapXml::Walker walker;
    walker.start = [&scan](QStringView name) {
        if (name.compare(u"Fault", Qt::CaseInsensitive) == 0)
            scan.fault = true;
        else if (name.compare(u"MobResponse", Qt::CaseInsensitive) == 0)
            scan.response = true;
    };
    walker.carries = [](QStringView name, const QString &value) {
        return PosSoapXml::carriesXml(name, value) || PosSoapXml::isEscaped(value);
    };
    walker.leaf = [&scan](QStringView name, const QString &value, bool plain) {
        if (plain && name.compare(u"Status", Qt::CaseInsensitive) == 0) {
            scan.statuses.append(value);
        } else if (plain && _isErrorElement(name)) {
            // A fault element is kept whatever it says, so a faultcode of "0" is an error while an
            // Erro of "0" is not. Empty ones are taken out again in read().
            if (!_saysNoError(value) || name.startsWith(u"fault", Qt::CaseInsensitive))
                scan.errors.append(value);
        }
        // Stands outside the chain above, so a Status of "OK" is both listed as a status and taken
        // as a sign of success.
        if (value.compare(u"ok", Qt::CaseInsensitive) == 0)
            scan.saysOk = true;
    };
    return PosSoapXml::walk(reply, walker) != PosSoapXml::WalkEnd::notXml;
}

} // namespace

ClassicCloseReply ClassicCloseReply::read(const QString &reply)
{
    ClassicCloseReply result;
    Scan scan;
    // A blank reply is not walked and leaves the scan at its defaults. When the walk fails, what
    // it gathered until then is still copied below.
    result._readable = !reply.trimmed().isEmpty() && _scan(reply, scan);
    result._fault = scan.fault;
    result._response = scan.response;
    result._saysOk = scan.saysOk;
    result._statuses = scan.statuses;
    result._errors = scan.errors;
    result._errors.removeAll(QString());
    return result;
}

bool ClassicCloseReply::_refusingStatus() const
{
    for (const QString &status : _statuses) {
        const QString value = status.toUpper();
        if (value == u"ERROR" || value == u"ERRO" || value == u"FAIL" || value == u"FAILED" || value == u"NOK"
            || value.startsWith(u"ERRO_"))
            return true;
    }
    return false;
}

bool ClassicCloseReply::soapOk() const
{
    // One error is enough to refuse, even when the same reply also says OK.
    if (!_readable || _fault || _refusingStatus() || !_errors.isEmpty())
        return false;
    return _saysOk || _response;
}

bool ClassicCloseReply::soapOk(const std::optional<QString> &reply)
{
    return reply && read(*reply).soapOk();
}

bool ClassicCloseReply::hasCloseError() const
{
    // Not the opposite of soapOk(): a readable reply with no error, no OK and no MobResponse gives
    // false from both.
    return !_readable || _fault || _refusingStatus() || !_errors.isEmpty();
}

bool ClassicCloseReply::_hasCode(QStringView code) const
{
    for (const QStringList *texts : {&_statuses, &_errors}) {
        for (const QString &text : *texts) {
            // The code may stand anywhere in the text, so one wrapped in a longer message still
            // matches.
            if (text.contains(code, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

QString ClassicCloseReply::closeErrorText(const PosText &text) const
{
    const QString required = text.ui(QStringLiteral("required"));
    // The known codes come first because a status that starts with "ERRO_" also counts as refusing
    // and would end at the general text further down.
    if (_hasCode(u"erro_talao_contribuinte_obrigatorio"))
        return text.ui(QStringLiteral("taxId")) + QStringLiteral(": ") + required;
    if (_hasCode(u"erro_nota_credito_referencia_obrigatoria")) {
        const QStringList fields{text.ui(QStringLiteral("documentType")), text.ui(QStringLiteral("series")),
                                 text.ui(QStringLiteral("number")), text.ui(QStringLiteral("reason"))};
        return fields.join(QStringLiteral(", ")) + QStringLiteral(": ") + required;
    }
    if (_hasCode(u"erro_alterar_documento_erro_numeracao") || _hasCode(u"erro_talao_serie_nula"))
        return text.ui(QStringLiteral("serverCloseNumberingError"));
    if (_fault || _refusingStatus() || !_errors.isEmpty())
        return text.ui(QStringLiteral("serverCloseError"));
    return text.ui(QStringLiteral("closeConfirmFailed"));
}

QString ClassicCloseReply::detail() const
{
    if (!_errors.isEmpty())
        return _errors.join(QStringLiteral(" "));
    for (const QString &status : _statuses) {
        if (status.compare(u"ok", Qt::CaseInsensitive) != 0)
            return status;
    }
    return {};
}
