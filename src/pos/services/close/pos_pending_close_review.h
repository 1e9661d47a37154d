#pragma once

#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/reports/pos_history_document.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class GlobalData;

// The review refused a step; its text is for the user (Portuguese source,
// translated where it is shown).
class PosPendingCloseRefused : public std::runtime_error {
public:
    explicit PosPendingCloseRefused(const QString &message)
        : std::runtime_error(message.toStdString()), _message(message)
    { }
    const QString &message() const { return _message; }

private:
    QString _message;
};

// What the server's history says of a pending close.
enum class PosPendingCloseFinding {
    accepted, // the server's accepted reply is stored: the document exists
    found, // the history shows a document that names this close, or is tied to it
    // The history shows a sale of the close's amount that neither names the
    // close nor is tied to it by its table and a ticket that no longer
    // holds the close's lines: it cannot tell whether it is this close.
    unlinked,
    notFound, // the history answered, reaches back past the close, and shows none
    // As `notFound`, but the history shows a partial close's ticket closed
    // by another sale (closed whole on another terminal), and the ticket
    // does not show that it still holds the close's lines: once the close
    // can no longer commit, it is settled without a document of its own.
    closedElsewhere,
    // The history answered but does not reach back to the close's time (no
    // documents, or only later ones): it cannot show the close is missing.
    unknown,
    unavailable, // the history could not be read: nothing can be decided
};

struct PosPendingCloseCheck {
    PosPendingCloseRecord close;
    PosPendingCloseFinding finding = PosPendingCloseFinding::unavailable;
    QList<PosHistoryDocument> documents; // the history's documents that may be this close
    // closedElsewhere: the history's documents that closed the close's ticket.
    QList<PosHistoryDocument> closedBy;
    // closedElsewhere: the history cannot tell whether one of them is this
    // close's own (no ComId, payments or time to tell it from another
    // terminal's close of the ticket); the user is asked to check it
    // before settling.
    bool closerUnknown = false;
    QString issuedTicket; // from the accepted reply
    // The server's limit for a close has surely passed since it was
    // recorded: a request on its way can no longer commit.
    bool pastServerLimit = false;
    // When that limit passes (UTC), once the history showed no document of
    // the close; invalid before.
    QDateTime serverLimitAt;
    // Whether the server's open ticket still holds the close's lines; none
    // when it was not read or could not be.
    std::optional<bool> ticketHoldsLines;
};

// A discarded close whose document the history shows after all.
struct PosLateDocument {
    PosDiscardedClose close;
    QList<PosHistoryDocument> documents; // every document that may be it or its close made anew
};

// The supervised way out of a close (whole or partial) left pending: its request
// carries the session identifier, so once the user has signed in again it
// can never be repeated, and the ticket would stay refused for good. The
// point of sale lists the pending closes, checks the server's history for
// each, shows the finding and the documents, and only after the user's word
// on a plain warning confirms it (the document exists), discards it (it
// does not) or settles it (another sale closed its ticket). Nothing is
// confirmed, discarded or settled without a check that read the history,
// nor while a send of it is on its way.
class PosPendingCloseReview {
public:
    // The server's latest documents (the ticket says which close is meant),
    // or none when the history could not be read.
    using HistoryReader =
        std::function<QCoro::Task<std::optional<QList<PosHistoryDocument>>>(GlobalData session, QString ticket)>;

    // The server's latest documents (POS.Get 0.2), as the history screen
    // lists them; none without a reply or with one that is not a readable
    // point-of-sale answer (an HTML page, a fault). Errors of the reader
    // pass through.
    static QCoro::Task<std::optional<QList<PosHistoryDocument>>> serverHistory(GlobalData session, QString ticket);

    // The pending closes of the session's server and company, oldest first.
    static QCoro::Task<QList<PosPendingCloseRecord>> pending(GlobalData session);
    // Reads the history (not for a close whose accepted reply is stored) and
    // keeps the documents that may be this close: those that name it, else
    // the same sales issued on its table once the server's open ticket no
    // longer holds the close's lines (found; listed too beside documents
    // that only sit on a partial close's ticket, which may be the rest of
    // it closed for the same amount); other same sales leave it unlinked,
    // shown but never confirmed as it. "Not found" only when the
    // history holds a document dated `coverMargin` or more before the close
    // was recorded: else the close may lie beyond it. PosPendingCloseRefused
    // while a send of it is on its way; an expired session passes through.
    // A history that shows no document leads on to the server's open ticket
    // once the server's close limit has passed, to see whether it still
    // holds the close's lines; one that shows the close's ticket closed by
    // another sale, and none of this close, says so (closedElsewhere), and
    // says too when it cannot tell whether that sale was this close
    // (closerUnknown).
    static QCoro::Task<PosPendingCloseCheck> check(GlobalData session, PosPendingCloseRecord close,
                                                   HistoryReader history);
    // The same against the server's history.
    static QCoro::Task<PosPendingCloseCheck> check(GlobalData session, PosPendingCloseRecord close);
    // After a check that read the history and the user's word: the close
    // counts as done and its request is never sent again.
    static QCoro::Task<> confirm(PosPendingCloseCheck check);
    // After a check that found no document and the user's word: the record
    // goes, so the ticket can be closed again.
    static QCoro::Task<> discard(PosPendingCloseCheck check);
    // After a check that found the close's ticket closed by another sale
    // and the user's word: the record goes, as on a discard, and nothing is
    // printed as this close's.
    static QCoro::Task<> settle(PosPendingCloseCheck check);
    // The way out when the history cannot tell: the close's own request sent
    // again under its first ComId (the server answers a ComId it has seen
    // with that close, never with a second document), in the current
    // session. The check of the close as it then stands: `accepted` once
    // the server took it, so its invoice can follow. PosPendingCloseRefused
    // with what went wrong (why no reply came, or what the server said);
    // the close then stays pending as it was.
    static QCoro::Task<PosPendingCloseCheck> repeat(GlobalData session, PosPendingCloseCheck checked);
    // The discarded closes of the session's server and company whose
    // document the history shows after all: one issued before the discard,
    // or two or more since the close was recorded (the discarded close and
    // the close made anew). A close discarded `watchDays` ago without one
    // stops being watched. Empty when the history could not be read.
    static QCoro::Task<QList<PosLateDocument>> lateDocuments(GlobalData session, HistoryReader history);
    static QCoro::Task<QList<PosLateDocument>> lateDocuments(GlobalData session);
    static constexpr int watchDays = 7;
    // Once the user has been told: the close is no longer watched for.
    static QCoro::Task<> acknowledge(PosLateDocument late);
    static QString lateDocumentText(const PosLateDocument &late);

    // Whether `repeat` applies: the history could not tell (or shows no
    // document while the request may still commit; several that may be it,
    // or a sale it cannot tie to the close), and the close's request was
    // kept. Never once another sale closed the close's ticket: the close
    // can no longer go as it was made; it waits for the server's limit and
    // is then settled.
    static bool canRepeat(const PosPendingCloseCheck &check);
    // The close's request as first sent, under the current session: the
    // same elements, the same ComId. A null text when it does not read.
    static QString sameRequest(const GlobalData &session, const PosPendingCloseRecord &close);

    // Whether the history reaches back to a close recorded at `recordedAt`
    // (UTC): some document's date (local time of the server) lies at least
    // `coverMargin` before it, so a clock a little off cannot pass a later
    // document for an earlier one.
    static bool coversClose(const QList<PosHistoryDocument> &documents, const QDateTime &recordedAt);
    static constexpr int coverMarginSeconds = 10 * 60;
    // How far the server's clock may lag the device's: a document dated
    // earlier than this before the close was recorded is another sale.
    static constexpr int clockSkewSeconds = 2 * 60;

    // How long the server may take to commit a close it received, past the
    // client's own limit: the preference `serverCloseLimitKey` in seconds,
    // else `defaultServerCloseLimitSeconds`. Until it has passed since the
    // close was recorded, the close is never discarded.
    static QCoro::Task<qint64> serverCloseLimitSeconds();
    static constexpr qint64 defaultServerCloseLimitSeconds = 15 * 60;
    static const QString serverCloseLimitKey; // "pos.close.serverLimitSeconds"

    // Whether the server's open ticket still holds the close's lines (a
    // whole close: the ticket is open with lines; a partial close: each
    // chosen line with all it had when the close was made, or, for a close
    // recorded without that, at least the chosen quantity). None when the
    // ticket or the recorded request could not be read.
    static QCoro::Task<std::optional<bool>> ticketHoldsLines(GlobalData session, PosPendingCloseRecord close);

    // The ticket the confirmed document was issued from, for its invoice:
    // the accepted reply's issued ticket, else that of the one document the
    // history shows; empty when it is not known which.
    static QString documentTicket(const PosPendingCloseCheck &check);

    // On the user's word, once the history was read; never while it shows
    // a sale it cannot tie to the close (only the repeat tells then).
    static bool canConfirm(const PosPendingCloseCheck &check);
    static bool canDiscard(const PosPendingCloseCheck &check);
    // As a discard: once the server's close limit has passed and the ticket,
    // read on the server, no longer holds the close's lines.
    static bool canSettle(const PosPendingCloseCheck &check);

    // How a history document stands to a close. It may be the close only
    // when the server issued it at or after the close was recorded (less
    // `clockSkewSeconds`), on the close's table (or a table it does not
    // say), paid as the close was where the row says how it was paid, and
    // it names the close wherever it can: a ComId on the row must be the
    // close's; a whole close's document carries the close's ticket. It
    // names the close by its ComId, by the close's issued ticket, or by a
    // source ticket (`Talao_Origem`) that is the close's with the close's
    // type, series, total and customer tax number.
    // Another terminal's close of the ticket lands on the close's ticket
    // too, so a row there names the close only when it was issued since
    // the close was made and paid as it was (for a partial close, whose
    // document gets a ticket of its own, also of its type, series, total and
    // customer tax number). A row there issued before the close, paid
    // otherwise, or (partial) of another type, series, total or customer is
    // the ticket closed by another sale (closedElsewhere); one that says
    // neither (no payments, no date) cannot be told from the close
    // (cannotTell): never taken for it. A partial close's document that
    // only agrees in type, series, total and customer tax number is the
    // same sale, not yet tied to the close. A row whose ComId is the
    // close's is it, whatever else it says.
    enum class Match { none, names, sameSale, closedElsewhere, cannotTell };
    static Match match(const PosPendingCloseRecord &close, const PosHistoryDocument &document,
                       const QString &issuedTicket = {});
    // Whether the document may be the close: it names the close or is the
    // same sale.
    static bool mayBe(const PosPendingCloseRecord &close, const PosHistoryDocument &document,
                      const QString &issuedTicket = {});

    // Texts in the current language.
    static QString title();
    static QString describe(const PosPendingCloseRecord &close);
    static QString findingText(const PosPendingCloseCheck &check);
    // One document as the review shows it: number, date and time, total,
    // table, ticket.
    static QString documentText(const PosHistoryDocument &document);
    static QString candidateQuestion(const PosHistoryDocument &document);
    static QString confirmWarning(const PosPendingCloseCheck &check);
    static QString discardWarning();
    // Asks the user to check the document first when the history cannot
    // tell whose close it was.
    static QString settleWarning(const PosPendingCloseCheck &check);
    static QString repeatOffer();
    static QString invoiceMissingText();
};
