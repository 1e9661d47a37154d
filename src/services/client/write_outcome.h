#pragma once

#include "models/row.h"
#include "services/client/soap_transport.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <QStringList>
#include <functional>
#include <optional>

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

// What a write sent, as the data read back carries it: each value under the
// names the read may give it (the first one present is read), compared as
// `sameValue` does unless the write names its own comparison.
class Sent {
public:
    using Same = std::function<bool(const QString &held, const QString &sent)>;

    Sent() = default;
    // Every field of a request, read back under its own name.
    static Sent of(const Row &fields);

    Sent &add(QStringList names, QString value, Same same = {});
    Sent &add(const QString &name, QString value, Same same = {});
    bool isEmpty() const { return _values.isEmpty(); }

    // How a row holds what was sent.
    enum class Match {
        all, // every value, each as sent
        missing, // each value it carries is as sent, but some it does not carry
        differs, // a value it carries is not as sent
        none, // it carries none of the values
    };
    Match match(const Row &row) const;
    // The row holds every value, each as sent.
    bool heldBy(const Row &row) const { return match(row) == Match::all; }

    struct Value {
        QStringList names;
        QString value;
        Same same;

        // The value the row gives under the first of the names it has.
        std::optional<QString> in(const Row &row) const;
        bool matches(const QString &held) const;
    };
    const QList<Value> &values() const { return _values; }

private:
    QList<Value> _values;
};

// Whether two texts of one field say the same: blanks around ignored, equal
// as numbers (a comma or a point as decimal mark), as times ("09:00" and
// "09:00:00") or as dates and times ("2025-03-12" and "2025-03-12 00:00:00").
// Anything else the server rewrote reads as another value.
bool sameValue(const QString &held, const QString &sent);

// A row's identity in its list.
using RowKey = std::function<QString(const Row &)>;

// How a write shows in the data read again, recognised from what it sent;
// never from a count of rows or from any difference, which another user's
// change in the meantime would also make. Only this write's own trace counts
// as done: a row that matches in part, one that was there before, or a read
// that lacks a field sent cannot tell. The one case no read can tell is
// another user's write identical in every field sent.
// Added: one row whose key the earlier read did not have holds every value
// sent. Any other new row (another user's, one with a value rewritten, one
// that lacks a field sent) cannot tell: unclear. No new row at all: not
// shown (with nothing sent to recognise, that is all it can say).
Reread added(const RowList &before, const RowList &after, const RowKey &key, const Sent &sent,
             Row *found = nullptr);
// Changed: every field this write changes holds the value sent, emptied
// ones included, and those it sent unchanged still hold it (shown); or each
// field it changes that the read gives still holds what the editor opened
// (not shown). Fields it did not send count neither way. Any other mix, a
// field it changes that the read does not give, or the row gone: unclear.
// A write that changes nothing counts as shown when the data holds what it
// sent.
Reread changed(const Row &opened, const std::optional<Row> &stored, const Sent &sent);
// Removed: the row with this key is gone (shown) or still there (not shown).
Reread removed(const RowList &after, const RowKey &key, const QString &id);
// An update that changed the row's key: the row keyed `oldId` gone and one
// new row holding every value sent (shown), or the old row still there and
// no new row holding them (not shown). Anything else: unclear.
Reread rekeyed(const RowList &before, const RowList &after, const RowKey &key, const QString &oldId,
               const Sent &sent);

// A write described for a list read before and after it: the rule above
// that fits it.
class Expected {
public:
    static Expected added(RowKey key, Sent sent);
    // A list whose rows have no key: a row is new when the list holds more
    // rows of its content than before.
    static Expected addedUnkeyed(Sent sent);
    // The row keyed `id`, as the list held it before, against the list now.
    static Expected changed(RowKey key, QString id, Sent sent);
    // An update that gives the row another key (see `rekeyed`).
    static Expected rekeyed(RowKey key, QString oldId, Sent sent);
    static Expected removed(RowKey key, QString id);
    // A list whose rows have no key: the rows holding `sent` (the removed
    // row's own values) are one fewer (shown) or as many (not shown).
    static Expected removedHolding(Sent sent);
    // Maybe a row more in a log: a new row that holds what was sent shows
    // it; its absence proves nothing.
    static Expected logged(RowKey key, Sent sent);
    // Nothing the list holds can tell.
    static Expected unknowable();
    // A write whose rows tell in a way of their own (a list replaced as a
    // whole, every line removed).
    static Expected judged(std::function<Reread(const RowList &before, const RowList &after)> judge);

    Reread in(const RowList &before, const RowList &after) const;

private:
    enum class Kind { added, addedUnkeyed, changed, rekeyed, removed, removedHolding, logged, judged, none };
    Kind _kind = Kind::none;
    RowKey _key;
    QString _id;
    Sent _sent;
    std::function<Reread(const RowList &, const RowList &)> _judge;
};

// A create whose outcome is unknown, looked for in a list read when the
// write started and again after, as `added` judges it: one new row holding
// every value sent is the record made (shown); no new row, the create did
// not go through (notShown); any other new row cannot tell.
struct Created {
    Reread reread = Reread::unclear;
    Row row; // the record made, when shown
};
Created findCreated(const RowList &before, const RowList &after, const RowKey &key, const Sent &sent);

// Reads the whole record of a row a list gave (none when it cannot), for the
// fields the list leaves out.
using RecordReader = std::function<QCoro::Task<std::optional<Row>>(Row listed)>;
// As above, where the list does not carry every field sent: each new row
// that holds what the list carries is read whole through `read` and judged
// on the record (a record that cannot be read cannot tell).
QCoro::Task<Created> findCreated(RowList before, RowList after, RowKey key, Sent sent, RecordReader read);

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
