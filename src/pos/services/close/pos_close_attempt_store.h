#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class GlobalData;

// A close whose outcome is in doubt, a close of the ticket already on its
// way, or a different request for a ticket with a pending close. What the
// user can do: look at the history, or repeat the very same request.
class PosCloseUncertainException : public std::exception {
public:
    PosCloseUncertainException();
    const char *what() const noexcept override;
    // "Fecho pendente de confirmação. Consulte o histórico. Só é possível
    // repetir o mesmo pedido, com o mesmo ComID."
    static QString text();
};

// The server accepted the close, but the secure store would not keep its
// reply: the close is done (the reply is here, in memory); only the stored
// copy that a later identical call would be answered from is missing.
class PosCloseNotKeptException : public std::exception {
public:
    PosCloseNotKeptException(QString reply, QString cause);
    const char *what() const noexcept override;
    const QString &reply() const { return _reply; }
    const QString &cause() const { return _cause; } // the store's words
    // What the user is told beside the invoice (Portuguese source).
    static QString text();

private:
    QString _reply;
    QString _cause;
};

// One payment a close sent (for a whole close, the payments written to the
// ticket before it): the payment type code and the amount, as sent.
struct PosPendingClosePayment {
    QString type;
    QString amount;

    bool operator==(const PosPendingClosePayment &other) const = default;
};

// What the point of sale knows of a close when it records it, kept beside
// the pending entry so that the close can be shown again after a restart.
// Every text is optional; the store fills in where and which ticket.
struct PosPendingCloseSummary {
    QString table;
    QString documentType;
    QString series;
    QString amount; // as sent
    QString total; // the chosen lines' total, "12,50"
    QString taxId;
    QString customerName;
    int lineCount = 0;
    bool whole = false; // a close of the whole ticket (POS.Close), else a partial close
    // A partial close: the quantity (in thousandths) each chosen line had on
    // the ticket when the close was made, by line number; what tells that
    // the close took its part of a line it did not take whole.
    QMap<QString, qint64> linesBefore;
    // What the close paid with, which tells its document from another
    // close of the ticket; empty when not known (a record made before it
    // was kept, a close that writes no payments).
    QList<PosPendingClosePayment> payments;

    bool operator==(const PosPendingCloseSummary &other) const = default;
};

// One pending close as the secure store (or the close journal) holds it.
struct PosPendingCloseRecord {
    QString key; // the secure-store entry
    QString apiUrl; // the session's apiUrl when it was recorded
    QString company;
    QString ticket;
    QDateTime recordedAt; // UTC; invalid when unknown
    PosPendingCloseSummary summary;
    QString comId; // empty when the entry does not read
    std::optional<QString> response; // the accepted reply, once there is one
    bool readable = true; // the entry is a JSON object
    bool running = false; // a send of it is on its way in this process
    QString entryText; // the entry as read; it is only forgotten unchanged
    // The request as first sent, for the review's repeat under the same
    // ComId; empty for a close recorded without it. The journal's has an
    // empty Session: the repeat goes under the current session anyway.
    QString request;
    // Recorded in the close journal, the secure store having failed.
    bool journaled = false;

    bool operator==(const PosPendingCloseRecord &other) const = default;
};

// A pending close the user discarded, kept to be watched for: should its
// document appear in the history after all, the review says so.
struct PosDiscardedClose {
    QString key; // the pending entry's key
    QString apiUrl;
    QString company;
    QString ticket;
    QString comId;
    QDateTime recordedAt; // UTC
    QDateTime discardedAt; // UTC
    PosPendingCloseSummary summary;

    bool operator==(const PosDiscardedClose &other) const = default;
};

// Makes each close of a ticket, whole or partial, happen at most once per
// outcome.
// Before anything is sent, the fingerprint of the request and the ComId it
// will carry are written to the secure store under the ticket's key; the
// same request is then only ever sent again under that ComId, an accepted
// reply is kept and answers every later identical call without sending,
// and any other request for the ticket is refused until `confirm`.
//
//   ticket key  event                          result                              next
//   no entry    send                           entry written, then request sent    pending
//   pending     reply accepted                 reply stored and returned           answered
//   pending     reply not accepted             reply returned, nothing stored      pending
//   pending     no reply, blank reply          PosCloseUncertainException          pending
//   pending     send, same fingerprint         sent again under the stored ComId   as above
//               (or the same sale, signed in
//               again: the session left out)
//   pending or
//   answered    send, other fingerprint        PosCloseUncertainException, no send unchanged
//   answered    send, same fingerprint         stored reply returned, no send      answered
//   any         confirm                        entry deleted                       no entry
//   any         forget (after the history
//               check and the user's word)     entry deleted                       no entry
//   in flight   second send of the same key    PosCloseUncertainException at once  unchanged
//
// A whole close is sent even when the secure store fails (a shop is not
// kept from selling for its keyring): it is then recorded, listed, sent
// again and confirmed in the close journal (PosCloseJournal) exactly as in
// the store, its request kept without the session. A close that neither
// can record is not sent. The review reads both through the calls below.
//
// The fingerprint covers the whole request written without its ComId, the
// session identifier included. Beside it the entry keeps the fingerprint of
// the sale (the same without the session identifier): a close of the same
// sale after signing in again goes out as the pending close's own request
// under its ComId, never as a second document. Any other request for the
// ticket waits for PosPendingCloseReview to settle the pending close.
class PosCloseAttemptStore {
public:
    // reply, ComId -> whether the reply is the server's acceptance
    using AcceptanceCheck = std::function<bool(const QString &reply, const QString &comId)>;
    // ComId (empty for the fingerprint) -> the whole request; may throw on
    // a request that is not valid, before anything is recorded
    using RequestWriter = std::function<QString(const QString &comId)>;
    using ComIdMaker = std::function<QString()>;
    // request -> reply, or none
    using Transport = std::function<QCoro::Task<std::optional<QString>>(QString request)>;

    // What a failing secure store does to a close not yet recorded: keeps
    // it from going (SecureStoreException), or records it in the journal.
    enum class WhenStoreFails { refuse, journal };

    // The reply, sent or stored. Throws PosCloseUncertainException as the
    // table says; PosCloseNotKeptException when the reply was accepted and
    // the secure store (or the journal) failed to keep it; other errors of
    // the writer, the transport and the secure store pass through (a stored
    // entry that is not a JSON object: FormatException), and so does a
    // journal that does not read (PosCloseJournalException): nothing is
    // then sent.
    static QCoro::Task<QString> send(AcceptanceCheck accept, RequestWriter writer, QString fingerprintText,
                                     GlobalData session, ComIdMaker makeComId, QString ticket, Transport transport,
                                     PosPendingCloseSummary summary = {},
                                     WhenStoreFails whenStoreFails = WhenStoreFails::refuse);
    // Deletes the ticket's entry, in the journal and in the secure store:
    // the close is done and its invoice built.
    static QCoro::Task<> confirm(GlobalData session, QString ticket);

    // The secure store's failure, the first time a close went to the
    // journal for it; none after that until a close is recorded in the
    // store again (and it fails anew), so the user is told once.
    static std::optional<QString> storeUnavailableNotice();
    // What the user is told (Portuguese source): "{p0}" the store's failure.
    static QString storeUnavailableText();

    // "pos.close.pending." and the lower-case hex SHA-256 of the session's
    // apiUrl (as held), "|", its company, "|" and the ticket.
    static QString _key(const GlobalData &session, const QString &ticket);

    // Every pending close of this device, the journal's with the secure
    // store's, oldest first. Index items left by an interrupted write or
    // delete (no entry, no send running) are pruned; a store's copy of a
    // journal entry (a write given up on that landed later) is dropped. A
    // store that fails lists only the journal's, or throws when it has none;
    // a journal that does not read throws PosCloseJournalException.
    static QCoro::Task<QList<PosPendingCloseRecord>> pendingCloses();
    // Deletes a pending close as it was listed: false, and nothing deleted,
    // when a send of it is running or its entry changed since.
    static QCoro::Task<bool> forget(PosPendingCloseRecord record);
    // The same for a close the user discarded: once deleted, it is kept in
    // the list of discarded closes (a failure there is logged).
    static QCoro::Task<bool> discard(PosPendingCloseRecord record);
    // The discarded closes still watched for, oldest first.
    static QCoro::Task<QList<PosDiscardedClose>> discardedCloses();
    // Stops watching for a discarded close.
    static QCoro::Task<> dropDiscarded(QString key);
    // Sends a pending close again, as listed, with the request given (the
    // same request under the entry's ComId) and keeps the reply when it is
    // accepted. The stored reply, without sending, once there is one.
    // PosCloseUncertainException, nothing sent, when a send of it is
    // running or its entry is gone or changed since it was listed; and, the
    // entry unchanged, when no reply or a blank one came.
    static QCoro::Task<QString> repeat(PosPendingCloseRecord record, QString request, Transport transport,
                                       AcceptanceCheck accept);
    static bool isRunning(const QString &key);

    static const QString keyPrefix; // "pos.close.pending."
    // The list of pending entries with their summaries, written before the
    // entry itself, since the secure store cannot list its keys.
    static const QString indexKey; // "pos.close.index"
    static const QString discardedKey; // "pos.close.discarded"
};
