#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a point-of-sale reply says about the request, read by the one reply
// reader: its SOAP fault, its Status elements, its error elements (Erro,
// Error, Codigo_Erro, faultstring and their kin) and a result that is an
// error message in place of data, in the reply and in the documents it
// carries (escaped, in XML_ parts, or in a ...Result leaf). Data of the
// reply (a customer's name, a note) is never judged, whatever words it
// holds. Each operation keeps its own rule for what confirms it; the
// verdict gives it the facts.
class PosReplyVerdict {
public:
    // The reply reads as XML.
    bool readable() const { return _readable; }
    // The reply is a SOAP Envelope holding a Body.
    bool envelope() const { return _envelope; }
    // Some element, at any depth, is a SOAP Fault.
    bool fault() const { return _fault; }
    // The trimmed text of the first faultstring.
    const QString &faultString() const { return _faultString; }
    // A MobResponse element stands in the reply.
    bool response() const { return _response; }
    // Some value reads exactly "OK", in any case.
    bool saysOk() const { return _saysOk; }
    // A write taken: nothing failed, and some value says "OK" or the reply
    // is a point-of-sale response at all.
    bool writeConfirmed() const { return !failed() && (_saysOk || _response); }
    // The trimmed texts of the Status elements.
    const QStringList &statuses() const { return _statuses; }
    // The trimmed texts of the error elements that report an error.
    const QStringList &errors() const { return _errors; }
    // A Status of ERROR, ERRO, FAIL, FAILED, NOK or ERRO_...
    bool refusingStatus() const;
    // The result itself is the server's error message: the root of the
    // reply, or a ...Result, "string" or "return" leaf, whose whole text
    // names an exception ("System.Exception: ...", "SqlException") or says
    // "too many arguments".
    bool resultError() const { return _resultError; }
    // The reply reports a failure: not XML, a fault, a refusing Status, an
    // error element or an error result.
    bool failed() const;
    // The reply answers nothing: not XML, a fault, or an exception in place
    // of the result. Errors reported inside the data are left to the
    // operation's own rule.
    bool faulted() const;
    // The server says the session has ended (as PosError reads it).
    bool sessionExpired() const { return _sessionExpired; }
    // What the server said about the failure (the fault string, else the
    // errors, else a status other than OK); empty when it said nothing.
    QString detail() const;

private:
    friend class PosReplyJudge;

    bool _readable = false;
    bool _envelope = false;
    bool _fault = false;
    QString _faultString;
    bool _response = false;
    bool _saysOk = false;
    QStringList _statuses;
    QStringList _errors;
    bool _resultError = false;
    bool _sessionExpired = false;
};

class PosReplyJudge {
public:
    static PosReplyVerdict judge(const QString &reply);
    // No reply judges as unreadable.
    static PosReplyVerdict judge(const std::optional<QString> &reply);
    // An element where the server reports an error, by its name without
    // prefix, in any case.
    static bool isErrorElement(QStringView localName);
};
