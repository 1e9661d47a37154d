#include "services/client/write_outcome.h"

#include "services/client/brevant_exception.h"
#include "support/number_text.h"
#include "texts/ferv_text.h"

#include <QDateTime>

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

namespace WriteOutcomes {

namespace {

QCoro::Task<Reread> _keepFound(std::function<QCoro::Task<Created>()> find, std::shared_ptr<Created> found)
{
    *found = co_await find();
    co_return found->reread;
}

} // namespace

WriteOutcome ofNoReply(SoapTransport::NoReply why)
{
    using NoReply = SoapTransport::NoReply;
    switch (why) {
    case NoReply::noAddress:
    case NoReply::notHttps:
    case NoReply::untrustedCertificate: // refused in the handshake, before the request went
        return WriteOutcome::notSent;
    case NoReply::none:
        return WriteOutcome::confirmed;
    case NoReply::timeout:
    case NoReply::connection:
    case NoReply::tooLarge:
    case NoReply::unreadable:
    case NoReply::redirected:
        break;
    }
    return WriteOutcome::unknown;
}

WriteOutcome ofFailure(std::exception_ptr error)
{
    if (!error)
        return WriteOutcome::confirmed;
    try {
        std::rethrow_exception(error);
    } catch (const BrevantException &failure) {
        if (failure.hasCode(BrevantException::notSent))
            return WriteOutcome::notSent;
        // The client's own refusal (an address that is not https, a field it
        // cannot carry) happens before anything leaves.
        if (failure.hasCode(BrevantException::invalidRequest) && !failure.fromServer())
            return WriteOutcome::notSent;
        if (failure.hasCode(BrevantException::timeout) || failure.hasCode(BrevantException::connection)
            || failure.hasCode(BrevantException::unreadableReply) || failure.hasCode(BrevantException::unconfirmed))
            return WriteOutcome::unknown;
        return WriteOutcome::refused;
    } catch (...) {
    }
    // Anything else was raised by this program before or around the request.
    return WriteOutcome::notSent;
}

Sent Sent::of(const Row &fields)
{
    Sent sent;
    for (const auto &[name, value] : fields)
        sent.add(name, value);
    return sent;
}

Sent &Sent::add(QStringList names, QString value, Same same)
{
    _values.append(Value{std::move(names), std::move(value), std::move(same)});
    return *this;
}

Sent &Sent::add(const QString &name, QString value, Same same)
{
    return add(QStringList{name}, std::move(value), std::move(same));
}

std::optional<QString> Sent::Value::in(const Row &row) const
{
    for (const QString &name : names) {
        if (row.contains(name))
            return row.value(name);
    }
    return std::nullopt;
}

bool Sent::Value::matches(const QString &held) const
{
    return same ? same(held, value) : sameValue(held, value);
}

Sent::Match Sent::match(const Row &row) const
{
    bool carried = false, lacking = false;
    for (const Value &sent : _values) {
        const std::optional<QString> held = sent.in(row);
        if (!held) {
            lacking = true;
            continue;
        }
        if (!sent.matches(*held))
            return Match::differs;
        carried = true;
    }
    if (!carried)
        return Match::none;
    return lacking ? Match::missing : Match::all;
}

namespace {

std::optional<QDateTime> _dateTime(const QString &text)
{
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    if (iso.size() == 10) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        return date.isValid() ? std::optional<QDateTime>(date.startOfDay()) : std::nullopt;
    }
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODate);
    return moment.isValid() ? std::optional<QDateTime>(moment) : std::nullopt;
}

std::optional<QTime> _time(const QString &text)
{
    for (const QString &format : {QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

// Each row keyed by its content and its place among the rows equal to it.
const QString _contentKey = QStringLiteral("\x01content");

RowList _numbered(const RowList &rows)
{
    QHash<QString, int> seen;
    RowList numbered;
    numbered.reserve(rows.size());
    for (const Row &row : rows) {
        QString content;
        for (const auto &[name, value] : row)
            content += name + u'\x02' + value + u'\x03';
        Row keyed = row;
        keyed.insert(_contentKey, content + QString::number(++seen[content]));
        numbered.append(keyed);
    }
    return numbered;
}

bool _looksNumeric(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && c != u'.' && c != u',' && c != u'-' && c != u'+' && !c.isSpace())
            return false;
    }
    return !text.isEmpty();
}

} // namespace

bool sameValue(const QString &held, const QString &sent)
{
    const QString a = held.trimmed();
    const QString b = sent.trimmed();
    if (a == b)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (_looksNumeric(a) && _looksNumeric(b)) {
        const std::optional<double> x = NumberText::read(a);
        const std::optional<double> y = NumberText::read(b);
        if (x && y)
            return *x == *y;
    }
    if (const auto x = _time(a), y = _time(b); x && y)
        return *x == *y;
    if (const auto x = _dateTime(a), y = _dateTime(b); x && y)
        return *x == *y;
    return false;
}

Reread added(const RowList &before, const RowList &after, const RowKey &key, const Sent &sent, Row *found)
{
    if (!key)
        return Reread::unclear;
    QSet<QString> known;
    for (const Row &row : before)
        known.insert(key(row));
    QSet<QString> fresh;
    bool unknown = false; // a new row that is not this write, or cannot tell
    qsizetype matching = 0;
    Row match;
    for (const Row &row : after) {
        const QString identity = key(row);
        if (identity.isEmpty()) {
            // Without a key, nothing says whether the row is new.
            const Sent::Match match = sent.match(row);
            unknown = unknown || match == Sent::Match::all || match == Sent::Match::missing;
            continue;
        }
        if (known.contains(identity) || fresh.contains(identity))
            continue;
        fresh.insert(identity);
        if (sent.heldBy(row)) {
            ++matching;
            match = row;
        } else {
            unknown = true;
        }
    }
    if (matching == 1 && !unknown) {
        if (found)
            *found = match;
        return Reread::shown;
    }
    if (matching > 0 || unknown)
        return Reread::unclear;
    return Reread::notShown;
}

Reread changed(const Row &opened, const std::optional<Row> &stored, const Sent &sent)
{
    if (!stored)
        return Reread::unclear;
    qsizetype read = 0, changing = 0, unread = 0, asSent = 0, asOpened = 0;
    bool unchangedHeld = true;
    for (const Sent::Value &value : sent.values()) {
        const std::optional<QString> held = value.in(*stored);
        const std::optional<QString> before = value.in(opened);
        if (held)
            ++read;
        if (before && value.matches(*before)) {
            // Sent as it was: the write leaves it so, unless another user
            // changed it since.
            unchangedHeld = unchangedHeld && (!held || value.matches(*held));
            continue;
        }
        ++changing;
        if (!held) {
            ++unread; // not among what the read gives
            continue;
        }
        if (value.matches(*held))
            ++asSent;
        else if (before && (value.same ? value.same(*held, *before) : sameValue(*held, *before)))
            ++asOpened;
    }
    if (changing == 0) // nothing to change: the data holds it, or cannot say
        return read > 0 && unchangedHeld ? Reread::shown : Reread::unclear;
    if (asSent == changing && unchangedHeld)
        return Reread::shown;
    // One request: a field it changes still as opened says it was not applied.
    if (asSent == 0 && asOpened > 0 && asOpened == changing - unread)
        return Reread::notShown;
    return Reread::unclear;
}

Reread removed(const RowList &after, const RowKey &key, const QString &id)
{
    if (!key || id.trimmed().isEmpty())
        return Reread::unclear;
    for (const Row &row : after) {
        if (key(row) == id)
            return Reread::notShown;
    }
    return Reread::shown;
}

Reread rekeyed(const RowList &before, const RowList &after, const RowKey &key, const QString &oldId,
               const Sent &sent)
{
    if (!key || oldId.trimmed().isEmpty())
        return Reread::unclear;
    const bool oldKept = std::any_of(after.cbegin(), after.cend(), [&](const Row &row) { return key(row) == oldId; });
    const Reread madeNew = added(before, after, key, sent);
    if (!oldKept)
        return madeNew == Reread::shown ? Reread::shown : Reread::unclear;
    // The old row still there: the write did not give it the new key, unless
    // a row holding what it sent appeared beside it.
    bool holdingNew = false;
    QSet<QString> known;
    for (const Row &row : before)
        known.insert(key(row));
    for (const Row &row : after)
        holdingNew = holdingNew || (!known.contains(key(row)) && sent.match(row) != Sent::Match::differs
                                    && sent.match(row) != Sent::Match::none);
    return holdingNew ? Reread::unclear : Reread::notShown;
}

Expected Expected::added(RowKey key, Sent sent)
{
    Expected expected;
    expected._kind = Kind::added;
    expected._key = std::move(key);
    expected._sent = std::move(sent);
    return expected;
}

Expected Expected::addedUnkeyed(Sent sent)
{
    Expected expected = added({}, std::move(sent));
    expected._kind = Kind::addedUnkeyed;
    return expected;
}

Expected Expected::changed(RowKey key, QString id, Sent sent)
{
    Expected expected = added(std::move(key), std::move(sent));
    expected._kind = Kind::changed;
    expected._id = std::move(id);
    return expected;
}

Expected Expected::rekeyed(RowKey key, QString oldId, Sent sent)
{
    Expected expected = changed(std::move(key), std::move(oldId), std::move(sent));
    expected._kind = Kind::rekeyed;
    return expected;
}

Expected Expected::removed(RowKey key, QString id)
{
    Expected expected = added(std::move(key), Sent());
    expected._kind = Kind::removed;
    expected._id = std::move(id);
    return expected;
}

Expected Expected::removedHolding(Sent sent)
{
    Expected expected = added({}, std::move(sent));
    expected._kind = Kind::removedHolding;
    return expected;
}

Expected Expected::logged(RowKey key, Sent sent)
{
    Expected expected = added(std::move(key), std::move(sent));
    expected._kind = Kind::logged;
    return expected;
}

Expected Expected::unknowable()
{
    return Expected();
}

Expected Expected::judged(std::function<Reread(const RowList &, const RowList &)> judge)
{
    Expected expected;
    expected._kind = judge ? Kind::judged : Kind::none;
    expected._judge = std::move(judge);
    return expected;
}

Reread Expected::in(const RowList &before, const RowList &after) const
{
    const auto keyed = [this](const RowList &rows) -> std::optional<Row> {
        if (!_key || _id.trimmed().isEmpty())
            return std::nullopt;
        for (const Row &row : rows) {
            if (_key(row) == _id)
                return row;
        }
        return std::nullopt;
    };
    switch (_kind) {
    case Kind::added:
        return WriteOutcomes::added(before, after, _key, _sent);
    case Kind::addedUnkeyed:
        return WriteOutcomes::added(_numbered(before), _numbered(after),
                                    [](const Row &row) { return row.value(_contentKey); }, _sent);
    case Kind::changed:
        // A row the earlier read did not have: every value sent counts.
        return WriteOutcomes::changed(keyed(before).value_or(Row()), keyed(after), _sent);
    case Kind::rekeyed:
        return WriteOutcomes::rekeyed(before, after, _key, _id, _sent);
    case Kind::removed:
        return WriteOutcomes::removed(after, _key, _id);
    case Kind::removedHolding: {
        if (_sent.isEmpty())
            return Reread::unclear;
        const auto holding = [this](const RowList &rows) {
            return std::count_if(rows.cbegin(), rows.cend(), [this](const Row &row) { return _sent.heldBy(row); });
        };
        const qsizetype was = holding(before), is = holding(after);
        if (is == was - 1)
            return Reread::shown;
        return is == was && was > 0 ? Reread::notShown : Reread::unclear;
    }
    case Kind::judged:
        return _judge(before, after);
    case Kind::logged: {
        const Reread found = WriteOutcomes::added(before, after, _key, _sent);
        return found == Reread::notShown ? Reread::unclear : found;
    }
    case Kind::none:
        break;
    }
    return Reread::unclear;
}

Created findCreated(const RowList &before, const RowList &after, const RowKey &key, const Sent &sent)
{
    Created found;
    found.reread = added(before, after, key, sent, &found.row);
    if (found.reread != Reread::shown)
        found.row = Row();
    return found;
}

QCoro::Task<Created> findCreated(RowList before, RowList after, RowKey key, Sent sent, RecordReader read)
{
    if (!key)
        co_return Created{};
    QSet<QString> known;
    for (const Row &row : before)
        known.insert(key(row));
    // Each new row the list shows only in part, completed by its record.
    RowList completed;
    completed.reserve(after.size());
    for (const Row &row : after) {
        const QString identity = key(row);
        if (!read || identity.isEmpty() || known.contains(identity) || sent.match(row) != Sent::Match::missing) {
            completed.append(row);
            continue;
        }
        std::optional<Row> record;
        try {
            record = co_await read(row);
        } catch (...) {
            record.reset();
        }
        if (!record) {
            completed.append(row); // still lacking: cannot tell
            continue;
        }
        Row whole = row;
        for (const auto &[name, value] : *record)
            whole.insert(name, value);
        completed.append(whole);
    }
    co_return findCreated(before, completed, key, sent);
}

QCoro::Task<Settlement> settle(std::exception_ptr failure, QString failureText,
                               std::function<void(const QString &)> announce,
                               std::function<QCoro::Task<Reread>()> reread)
{
    Settlement settled{.outcome = ofFailure(failure)};
    if (settled.outcome != WriteOutcome::unknown) {
        settled.text = std::move(failureText);
        co_return settled;
    }
    if (announce)
        announce(unknownText());
    settled.reread = Reread::failed;
    if (reread) {
        try {
            settled.reread = co_await reread();
        } catch (...) {
            settled.reread = Reread::failed;
        }
    }
    settled.text = rereadText(settled.reread);
    co_return settled;
}

QCoro::Task<CreateSettlement> settleCreate(std::exception_ptr failure, QString failureText,
                                           std::function<void(const QString &)> announce,
                                           std::function<QCoro::Task<Created>()> find)
{
    const auto found = std::make_shared<Created>();
    std::function<QCoro::Task<Reread>()> reread;
    if (find)
        reread = [find, found] { return _keepFound(find, found); };
    const Settlement settled = co_await settle(std::move(failure), std::move(failureText), std::move(announce), reread);
    co_return CreateSettlement{settled, settled.done() ? found->row : Row()};
}

QString unknownText()
{
    return FervText::tr(QStringLiteral(
        "O servidor não deu uma resposta clara: a operação pode ter sido feita. A ler os dados de novo…"));
}

QString rereadText(Reread found)
{
    switch (found) {
    case Reread::shown:
        return FervText::tr(QStringLiteral(
            "O servidor não deu uma resposta clara, mas os dados lidos de novo mostram a operação feita."));
    case Reread::notShown:
        return FervText::tr(QStringLiteral(
            "O servidor não deu uma resposta clara e os dados lidos de novo não mostram a operação. Pode repeti-la."));
    case Reread::unclear:
        return FervText::tr(
            QStringLiteral("O servidor não deu uma resposta clara: a operação pode ter sido feita. Os dados foram "
                           "lidos de novo; confirme neles antes de repetir."));
    case Reread::failed:
        break;
    }
    return FervText::tr(
        QStringLiteral("O servidor não deu uma resposta clara: a operação pode ter sido feita e não foi possível ler "
                       "os dados de novo. Atualize antes de repetir."));
}

} // namespace WriteOutcomes
