#pragma once

#include "pos/services/transport/shared_functions.h"
#include "services/client/write_outcome.h"

#include <QByteArray>
#include <QString>
#include <exception>

// The point-of-sale session has ended on the server. The one failure the
// point-of-sale transport raises; the user has been warned by then.
class PosSessionExpiredException : public std::exception {
public:
    // Takes PosError::sessionMessage in the interface language of now.
    PosSessionExpiredException();
    const char *what() const noexcept override { return _text.constData(); }
    QString message() const { return QString::fromUtf8(_text); }

private:
    QByteArray _text;
};

// A point-of-sale operation that did not get what it asked for: no reply
// (the transport's reason as the text), a reply that does not read (a web
// page, not XML), a SOAP fault, or a write the server did not confirm.
// `message` is the user's text (Portuguese source, translated where it is
// shown); `detail` what the server said, empty when it said nothing.
class PosRequestError : public std::exception {
public:
    enum class Kind { noReply, unreadable, fault, refused };

    PosRequestError(Kind kind, QString message, QString detail = {},
                    SharedFunctions::NoReply noReply = SharedFunctions::NoReply::none);
    // No reply, for the transport's reason (none counts as unreadable).
    static PosRequestError noReplyFor(SharedFunctions::NoReply why);
    // The same in the exchange's own words (Exchange::noReplyText).
    static PosRequestError noReplyFor(const SharedFunctions::Exchange &done);
    // A reply that came but does not read.
    static PosRequestError unreadable();
    Kind kind() const { return _kind; }
    // What a write that failed so is known to have done: nothing left
    // (notSent), the server said no (refused: a fault or a refusal it
    // wrote), or it may have been written (unknown: sent, then no reply, or
    // one that does not read, an HTML page or a cut-off body among them).
    WriteOutcome outcome() const;
    // The outcome of a write that ended so: none is confirmed; this error
    // as outcome(); arguments refused before anything was built
    // (ArgumentException, or the FormatException "INVALID_REQUEST" of an
    // envelope the writer refused) are notSent; an expired session is
    // refused (the server answered, and wrote nothing); anything else,
    // other format errors among them, is unknown.
    static WriteOutcome outcomeOf(const std::exception_ptr &error);
    // Why no reply came (kind noReply).
    SharedFunctions::NoReply noReply() const { return _noReply; }
    const QString &message() const { return _message; }
    const QString &detail() const { return _detail; }
    const char *what() const noexcept override { return _text.constData(); }

private:
    Kind _kind;
    QString _message;
    QString _detail;
    SharedFunctions::NoReply _noReply;
    QByteArray _text;
};

namespace PosError {

// Whether a reply says the session has expired: one of the server's expiry
// phrases ("pos_session_expired", "session expired", "sessao expirada",
// "sessao terminada", "sessao invalida", "session invalid"), compared after
// foldAccents, inside a SOAP fault, a fault string or code, or an error
// element (Erro, Error, Codigo_Erro, Erro_Texto and their kin) of the reply
// or of the XML documents it carries, read by the one reply reader.
// Reply data (an article, a customer note) never counts. A reply that is
// not XML at all is the server's own message and is searched whole.
bool responseHasExpiredSession(const QString &response);
// "A sessão terminou. Volte a entrar." in the interface language.
QString sessionMessage();

} // namespace PosError
