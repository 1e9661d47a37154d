#pragma once

#include "models/row.h"
#include "services/client/soap_transport.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>

// What a write ended in, decided here for every screen so that none guesses
// on its own whether repeating is safe.
enum class WriteOutcome {
    notSent, // refused before the request left: repeating is safe
    refused, // a readable reply that says no: nothing was written
    confirmed,
    unknown, // sent, then no usable answer: it may have been written
};

namespace WriteOutcomes {

// The outcome of a post that brought no reply (none: an answer came, which
// the caller reads for refused or confirmed).
WriteOutcome ofNoReply(SoapTransport::NoReply why);

// The outcome of a back-office write that failed with this error: not sent
// when the client refused it before it left, unknown when it left and no
// usable answer came (time-out, broken connection, an unreadable or HTML
// reply, a reply without the confirmation the write needs), else refused. No error: confirmed.
WriteOutcome ofFailure(std::exception_ptr error);

// What reading again the data a write changed says of that write.
enum class Reread {
    shown, // the data holds the write: it counts as done
    notShown, // the data does not hold it: repeating is safe
    unclear, // the data cannot tell
    failed, // the data could not be read
};

// How a write shows in the rows it changed.
enum class Change {
    added, // one more row
    removed, // one row fewer
    changed, // the rows differ
    logged, // maybe a row more in a log: its absence proves nothing
    none, // the rows cannot tell
};

Reread compare(Change change, const RowList &before, const RowList &after);

// A create whose outcome is unknown, looked for in a list read before it was
// sent and again after: the rows with a key the first read did not have that
// match what was sent. One is the record made (shown); none, the create did
// not go through (notShown); more than one cannot tell.
struct Created {
    Reread reread = Reread::unclear;
    Row row; // the record made, when shown
};
Created findCreated(const RowList &before, const RowList &after, const std::function<QString(const Row &)> &key,
                    const std::function<bool(const Row &)> &matches);

// A failed write, settled: its outcome and, when unknown, what the re-read
// found. `text` is what the user is told, translated.
struct Settlement {
    WriteOutcome outcome = WriteOutcome::refused;
    Reread reread = Reread::unclear;
    QString text;

    // Unknown, but the data read again holds it: it counts as done.
    bool done() const { return outcome == WriteOutcome::unknown && reread == Reread::shown; }
};

// Settles a failed write. For not sent and refused, the failure's own text
// (`failureText`). For unknown, `announce` gets the text that says the write
// may have gone through and that the data is being read again, then
// `reread` reads it (a failure there counts as failed) and the text says
// what it found.
QCoro::Task<Settlement> settle(std::exception_ptr failure, QString failureText,
                               std::function<void(const QString &)> announce,
                               std::function<QCoro::Task<Reread>()> reread);

// A failed create, settled: as `settle`, with `find` looking for the record
// it may have made (as `findCreated` does); `created` is that record when
// it counts as done.
struct CreateSettlement : Settlement {
    Row created;
};
QCoro::Task<CreateSettlement> settleCreate(std::exception_ptr failure, QString failureText,
                                           std::function<void(const QString &)> announce,
                                           std::function<QCoro::Task<Created>()> find);

// The texts, translated.
QString unknownText();
QString rereadText(Reread found);

} // namespace WriteOutcomes
