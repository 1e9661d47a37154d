#include "pos/services/close/pos_close_attempt_store.h"

#include "platform/secure_store.h"
#include "pos/models/global_data.h"
#include "pos/services/close/pos_close_journal.h"
#include "support/format_exception.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <utility>

const QString PosCloseAttemptStore::keyPrefix = QStringLiteral("pos.close.pending.");
const QString PosCloseAttemptStore::indexKey = QStringLiteral("pos.close.index");
const QString PosCloseAttemptStore::discardedKey = QStringLiteral("pos.close.discarded");

namespace {

Q_LOGGING_CATEGORY(_closeStore, "brevant.pos.closes")

const QByteArray _uncertainText = QStringLiteral("Fecho pendente de confirmação. Consulte o histórico. Só é possível "
                                                 "repetir o mesmo pedido, com o mesmo ComID.")
                                      .toUtf8();

// The keys of the closes whose send (or forget) has not finished.
QSet<QString> &_running()
{
    static QSet<QString> running;
    return running;
}

// The ComIds of entries whose write this process gave up on before their
// request left: such an entry may still land later, and is then no close.
QHash<QString, QString> &_unsent()
{
    static QHash<QString, QString> unsent;
    return unsent;
}

// Whether the user has been told the secure store failed, and why, once
// per failure: a close recorded in the store again starts afresh.
struct StoreNotice {
    std::optional<QString> cause; // not yet said
    bool said = false;
};

StoreNotice &_storeNotice()
{
    static StoreNotice notice;
    return notice;
}

QString _cause(const SecureStoreException &error)
{
    return error.detail().isEmpty() ? error.message() : error.detail();
}

struct RunningMark {
    QString key;
    ~RunningMark() { _running().remove(key); }
};

// The index is one entry shared by every ticket: its read, change and write
// run one at a time, in the order they asked.
class IndexLock {
public:
    struct Acquire {
        IndexLock *lock;
        bool await_ready() const noexcept
        {
            if (lock->_held)
                return false;
            lock->_held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { lock->_waiters.append(waiter); }
        void await_resume() const noexcept { }
    };

    Acquire acquire() { return Acquire{this}; }

    void release()
    {
        if (_waiters.isEmpty()) {
            _held = false;
            return;
        }
        // The lock passes straight to the next waiter, which resumes from the
        // event loop rather than inside this holder's unwinding.
        const std::coroutine_handle<> next = _waiters.takeFirst();
        QTimer::singleShot(0, [next] { next.resume(); });
    }

private:
    bool _held = false;
    QList<std::coroutine_handle<>> _waiters;
};

IndexLock &_indexLock()
{
    static IndexLock lock;
    return lock;
}

struct IndexHold {
    ~IndexHold() { _indexLock().release(); }
};

struct Entry {
    QString fingerprint;
    QString comId;
    std::optional<QString> response;
    // The fingerprint of the sale alone, without the session identifier:
    // the same sale closed again after signing in goes out as this close.
    std::optional<QString> sale;
};

QString _sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The request with its session identifier left out: every request of the
// point of sale carries it in one Session element, its text escaped.
QString _withoutSession(QString request)
{
    static const QRegularExpression session(QStringLiteral("<Session>[^<]*</Session>"));
    return request.replace(session, QStringLiteral("<Session></Session>"));
}

QString _jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Written by hand to keep the keys in their documented order.
QString _encode(const Entry &entry)
{
    QString out = QStringLiteral("{\"fingerprint\":") + _jsonString(entry.fingerprint) + QStringLiteral(",\"comId\":")
        + _jsonString(entry.comId);
    if (entry.response)
        out += QStringLiteral(",\"response\":") + _jsonString(*entry.response);
    if (entry.sale)
        out += QStringLiteral(",\"sale\":") + _jsonString(*entry.sale);
    return out + u'}';
}

std::optional<QJsonObject> _object(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

Entry _decode(const QString &text)
{
    const std::optional<QJsonObject> object = _object(text);
    if (!object)
        throw FormatException(QStringLiteral("O registo do fecho pendente está danificado."));
    Entry entry;
    entry.fingerprint = object->value(u"fingerprint").toString();
    entry.comId = object->value(u"comId").toString();
    if (object->value(u"response").isString())
        entry.response = object->value(u"response").toString();
    if (object->value(u"sale").isString())
        entry.sale = object->value(u"sale").toString();
    return entry;
}

// The ComId of an entry as stored; empty when it does not read.
QString _comIdOf(const QString &text)
{
    const std::optional<QJsonObject> object = _object(text);
    return object ? object->value(u"comId").toString() : QString();
}

// What a pending and a discarded close both keep of the sale.
void _insertSale(QJsonObject &object, const PosPendingCloseSummary &summary)
{
    object.insert(QStringLiteral("table"), summary.table);
    object.insert(QStringLiteral("documentType"), summary.documentType);
    object.insert(QStringLiteral("series"), summary.series);
    object.insert(QStringLiteral("amount"), summary.amount);
    object.insert(QStringLiteral("total"), summary.total);
    object.insert(QStringLiteral("taxId"), summary.taxId);
    object.insert(QStringLiteral("whole"), summary.whole);
    if (!summary.linesBefore.isEmpty()) {
        QJsonObject lines;
        for (auto it = summary.linesBefore.cbegin(); it != summary.linesBefore.cend(); ++it)
            lines.insert(it.key(), it.value());
        object.insert(QStringLiteral("linesBefore"), lines);
    }
    // Optional: a record without it still reads.
    if (!summary.payments.isEmpty()) {
        QJsonArray payments;
        for (const PosPendingClosePayment &payment : summary.payments)
            payments.append(QJsonObject{{QStringLiteral("type"), payment.type},
                                        {QStringLiteral("amount"), payment.amount}});
        object.insert(QStringLiteral("payments"), payments);
    }
}

QJsonObject _summaryJson(const GlobalData &session, const QString &ticket, const PosPendingCloseSummary &summary,
                         const QString &request)
{
    QJsonObject object{
        {QStringLiteral("apiUrl"), session.apiUrl()},
        {QStringLiteral("company"), session.empresa()},
        {QStringLiteral("ticket"), ticket},
        {QStringLiteral("recordedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("customerName"), summary.customerName},
        {QStringLiteral("lineCount"), summary.lineCount},
        {QStringLiteral("request"), request},
    };
    _insertSale(object, summary);
    return object;
}

PosPendingCloseRecord _recordFromIndex(const QString &key, const QJsonObject &item)
{
    PosPendingCloseRecord record;
    record.key = key;
    record.apiUrl = item.value(u"apiUrl").toString();
    record.company = item.value(u"company").toString();
    record.ticket = item.value(u"ticket").toString();
    record.recordedAt = QDateTime::fromString(item.value(u"recordedAt").toString(), Qt::ISODateWithMs);
    record.summary.table = item.value(u"table").toString();
    record.summary.documentType = item.value(u"documentType").toString();
    record.summary.series = item.value(u"series").toString();
    record.summary.amount = item.value(u"amount").toString();
    record.summary.total = item.value(u"total").toString();
    record.summary.taxId = item.value(u"taxId").toString();
    record.summary.customerName = item.value(u"customerName").toString();
    record.summary.lineCount = item.value(u"lineCount").toInt();
    record.summary.whole = item.value(u"whole").toBool();
    const QJsonObject linesBefore = item.value(u"linesBefore").toObject();
    for (auto it = linesBefore.constBegin(); it != linesBefore.constEnd(); ++it)
        record.summary.linesBefore.insert(it.key(), it.value().toInteger());
    const QJsonArray payments = item.value(u"payments").toArray();
    for (const QJsonValue &payment : payments)
        record.summary.payments.append(PosPendingClosePayment{.type = payment.toObject().value(u"type").toString(),
                                                              .amount = payment.toObject().value(u"amount").toString()});
    record.request = item.value(u"request").toString();
    return record;
}

// The index as stored; an index that does not read is taken as empty, so a
// damaged one never blocks a close (its entries still refuse other requests).
QCoro::Task<QJsonObject> _readIndex(std::shared_ptr<SecureStore> store)
{
    const std::optional<QString> text = co_await store->read(PosCloseAttemptStore::indexKey);
    if (!text)
        co_return QJsonObject();
    const std::optional<QJsonObject> index = _object(*text);
    if (!index)
        qCWarning(_closeStore) << "the list of pending closes does not read; it starts again";
    co_return index.value_or(QJsonObject());
}

QCoro::Task<> _writeIndex(std::shared_ptr<SecureStore> store, QJsonObject index)
{
    if (index.isEmpty()) {
        co_await store->remove(PosCloseAttemptStore::indexKey);
        co_return;
    }
    co_await store->write(PosCloseAttemptStore::indexKey,
                          QString::fromUtf8(QJsonDocument(index).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> _addToIndex(std::shared_ptr<SecureStore> store, QString key, QJsonObject item)
{
    co_await _indexLock().acquire();
    IndexHold hold;
    QJsonObject index = co_await _readIndex(store);
    index.insert(key, item);
    co_await _writeIndex(store, index);
}

// A stale index item only costs a read when closes are listed, so a failure
// here is logged and the deletion stands.
QCoro::Task<> _removeFromIndex(std::shared_ptr<SecureStore> store, QString key)
{
    try {
        co_await _indexLock().acquire();
        IndexHold hold;
        QJsonObject index = co_await _readIndex(store);
        if (index.contains(key)) {
            index.remove(key);
            co_await _writeIndex(store, index);
        }
    } catch (const SecureStoreException &error) {
        qCWarning(_closeStore) << "a pending close was deleted but stays listed:" << error.detail();
    }
}

// Entries whose write was given up on may land after their close was done
// (or dropped as never sent), outside the list of pending closes: each is
// deleted when it shows.
QCoro::Task<> _dropLandedEntries(std::shared_ptr<SecureStore> journal, std::shared_ptr<SecureStore> store)
{
    const QHash<QString, QString> givenUp = _unsent();
    for (auto it = givenUp.cbegin(); it != givenUp.cend(); ++it) {
        // A close on its way, or held in the journal, is no landed copy.
        if (_running().contains(it.key()))
            continue;
        const std::optional<QString> journaled = co_await journal->read(it.key());
        if (journaled)
            continue;
        const std::optional<QString> stored = co_await store->read(it.key());
        if (!stored || _comIdOf(*stored) != it.value())
            continue;
        qCInfo(_closeStore) << "an entry that landed after its close was settled is dropped";
        co_await store->remove(it.key());
        co_await _removeFromIndex(store, it.key());
        if (_unsent().value(it.key()) == it.value())
            _unsent().remove(it.key());
    }
}

// Sends the recorded request under its ComId; an accepted reply is kept
// in the entry. No reply or a blank one leaves the entry as it was.
QCoro::Task<QString> _sendAndKeep(std::shared_ptr<SecureStore> store, QString key, Entry entry, QString request,
                                  PosCloseAttemptStore::Transport transport,
                                  PosCloseAttemptStore::AcceptanceCheck accept)
{
    const std::optional<QString> reply = co_await transport(request);
    if (!reply || reply->trimmed().isEmpty())
        throw PosCloseUncertainException();
    if (!accept(*reply, entry.comId))
        co_return *reply;
    entry.response = *reply;
    std::optional<QString> failed;
    try {
        co_await store->write(key, _encode(entry));
    } catch (const SecureStoreException &error) {
        failed = error.detail().isEmpty() ? error.message() : error.detail();
    }
    if (failed) {
        // The close happened: the caller still gets its reply.
        qCWarning(_closeStore) << "an accepted close was not kept:" << *failed;
        throw PosCloseNotKeptException(*reply, *failed);
    }
    co_return *reply;
}

} // namespace

PosCloseNotKeptException::PosCloseNotKeptException(QString reply, QString cause)
    : _reply(std::move(reply)), _cause(std::move(cause))
{ }

const char *PosCloseNotKeptException::what() const noexcept
{
    return "the accepted reply of a close was not kept";
}

QString PosCloseNotKeptException::text()
{
    return QStringLiteral("O fecho foi concluído, mas o armazenamento seguro não guardou a resposta do servidor "
                          "para reimpressão ({p0}).");
}

PosCloseUncertainException::PosCloseUncertainException() = default;

const char *PosCloseUncertainException::what() const noexcept
{
    return _uncertainText.constData();
}

QString PosCloseUncertainException::text()
{
    return QString::fromUtf8(_uncertainText);
}

QString PosCloseAttemptStore::_key(const GlobalData &session, const QString &ticket)
{
    return keyPrefix + _sha256Hex(session.apiUrl() + u'|' + session.empresa() + u'|' + ticket);
}

bool PosCloseAttemptStore::isRunning(const QString &key)
{
    return _running().contains(key);
}

QCoro::Task<QString> PosCloseAttemptStore::send(AcceptanceCheck accept, RequestWriter writer, QString fingerprintText,
                                                GlobalData session, ComIdMaker makeComId, QString ticket,
                                                Transport transport, PosPendingCloseSummary summary,
                                                WhenStoreFails whenStoreFails)
{
    const QString key = _key(session, ticket);
    // Consulted and filled in one step: two sends of one ticket never both
    // reach the secure store.
    if (_running().contains(key))
        throw PosCloseUncertainException();
    _running().insert(key);
    RunningMark running{key};

    const QString unsent = writer(QString());
    const QString fingerprint = _sha256Hex(unsent + u'|' + fingerprintText);
    const QString sale = _sha256Hex(_withoutSession(unsent) + u'|' + fingerprintText);
    const bool mayJournal = whenStoreFails == WhenStoreFails::journal;
    std::shared_ptr<SecureStore> store = SecureStore::instance();
    std::shared_ptr<SecureStore> journal = PosCloseJournal::instance();
    std::optional<QString> storeFailure;
    std::optional<QString> stored;
    try {
        std::optional<QString> read = co_await store->read(key);
        stored = std::move(read);
    } catch (const SecureStoreException &error) {
        if (!mayJournal)
            throw;
        // A pending close the store holds cannot be seen now; the shop
        // still closes, as it did before closes were recorded.
        storeFailure = _cause(error);
    }
    // The ticket's close may be in either; a journal that does not read
    // keeps every close from going.
    const std::optional<QString> journaled = co_await journal->read(key);
    // A store write given up on that landed later is a copy of the
    // journal's entry, no close of its own.
    if (stored && journaled && !_comIdOf(*journaled).isEmpty() && _comIdOf(*stored) == _comIdOf(*journaled))
        stored.reset();
    if (stored && journaled)
        throw PosCloseUncertainException();
    std::shared_ptr<SecureStore> holder = journaled ? journal : store;
    const std::optional<QString> existing = journaled ? journaled : stored;
    Entry entry;
    bool fresh = !existing;
    if (existing) {
        entry = _decode(*existing);
        // The same sale under a new session is this close again: its own
        // request under its ComId, which the server never issues twice.
        const bool same = entry.fingerprint == fingerprint || (entry.sale && *entry.sale == sale);
        // An entry whose write was given up before anything left, landed
        // since: never sent, so the next close of the ticket replaces it.
        const bool orphan = !journaled && !entry.comId.isEmpty() && _unsent().value(key) == entry.comId;
        if (orphan && !same)
            fresh = true;
        else if (!same || entry.comId.isEmpty())
            throw PosCloseUncertainException();
    }
    if (fresh) {
        entry = Entry{fingerprint, makeComId(), std::nullopt, sale};
        const QString first = writer(entry.comId);
        // Listed first, then recorded, and only then sent: a crash at any
        // point leaves either nothing sent or a close that can be found and
        // sent again as it was.
        bool recorded = false;
        if (!storeFailure) {
            try {
                co_await _addToIndex(store, key, _summaryJson(session, ticket, summary, first));
                co_await store->write(key, _encode(entry));
                recorded = true;
            } catch (const SecureStoreException &error) {
                _unsent().insert(key, entry.comId);
                if (!mayJournal)
                    throw;
                storeFailure = _cause(error);
            }
        }
        if (recorded) {
            _storeNotice() = {};
        } else {
            // The journal keeps no session: the review's repeat goes under
            // the session of its day.
            co_await _addToIndex(journal, key, _summaryJson(session, ticket, summary, _withoutSession(first)));
            co_await journal->write(key, _encode(entry));
            holder = journal;
            qCWarning(_closeStore) << "the secure store failed; the close is recorded in the close journal:"
                                   << *storeFailure;
            if (!_storeNotice().said && !_storeNotice().cause)
                _storeNotice().cause = *storeFailure;
        }
    }
    // The store's copy, should the given-up write land, stays an orphan
    // while the journal holds the close.
    if (holder == store)
        _unsent().remove(key);
    const QString request = writer(entry.comId);
    if (entry.response)
        co_return *entry.response;

    co_return co_await _sendAndKeep(holder, key, entry, request, transport, accept);
}

std::optional<QString> PosCloseAttemptStore::storeUnavailableNotice()
{
    StoreNotice &notice = _storeNotice();
    if (notice.said || !notice.cause)
        return std::nullopt;
    notice.said = true;
    return std::exchange(notice.cause, std::nullopt);
}

QString PosCloseAttemptStore::storeUnavailableText()
{
    return QStringLiteral("O armazenamento seguro deste posto não está disponível ({p0}). Os fechos ficam registados "
                          "no diário de fechos, na pasta de dados do programa, até que volte a estar.");
}

QCoro::Task<QString> PosCloseAttemptStore::repeat(PosPendingCloseRecord record, QString request, Transport transport,
                                                  AcceptanceCheck accept)
{
    if (_running().contains(record.key))
        throw PosCloseUncertainException();
    _running().insert(record.key);
    RunningMark running{record.key};

    std::shared_ptr<SecureStore> store = record.journaled ? PosCloseJournal::instance() : SecureStore::instance();
    const std::optional<QString> stored = co_await store->read(record.key);
    if (!stored || *stored != record.entryText || !_object(*stored))
        throw PosCloseUncertainException();
    Entry entry = _decode(*stored);
    if (entry.comId.isEmpty() || entry.comId != record.comId)
        throw PosCloseUncertainException();
    if (entry.response)
        co_return *entry.response;

    co_return co_await _sendAndKeep(store, record.key, entry, request, transport, accept);
}

QCoro::Task<> PosCloseAttemptStore::confirm(GlobalData session, QString ticket)
{
    const QString key = _key(session, ticket);
    const QString givenUp = _unsent().value(key); // a write of the entry given up on
    // The journal first: it answers while the secure store may not.
    std::shared_ptr<SecureStore> journal = PosCloseJournal::instance();
    const std::optional<QString> journaled = co_await journal->read(key);
    if (journaled) {
        co_await journal->remove(key);
        co_await _removeFromIndex(journal, key);
    }
    std::shared_ptr<SecureStore> store = SecureStore::instance();
    const std::optional<QString> stored = co_await store->read(key);
    co_await store->remove(key);
    // A given-up write that has not landed yet may land still: it stays
    // watched for, and the listing drops it once it shows.
    if (stored && _comIdOf(*stored) == givenUp)
        _unsent().remove(key);
    co_await _removeFromIndex(store, key);
}

namespace {

// The pending closes one store (the secure store or the journal) lists.
QCoro::Task<QList<PosPendingCloseRecord>> _pendingIn(std::shared_ptr<SecureStore> store, bool journaled)
{
    co_await _indexLock().acquire();
    IndexHold hold;
    QJsonObject index = co_await _readIndex(store);
    QList<PosPendingCloseRecord> records;
    QStringList stale;
    QStringList orphans;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
        PosPendingCloseRecord record = _recordFromIndex(it.key(), it.value().toObject());
        record.running = PosCloseAttemptStore::isRunning(record.key);
        record.journaled = journaled;
        const std::optional<QString> stored = co_await store->read(record.key);
        if (!stored) {
            // Listed, then never recorded (nothing was sent), or deleted and
            // still listed; a send running now records it in a moment.
            if (!record.running)
                stale.append(record.key);
            continue;
        }
        record.entryText = *stored;
        if (_object(*stored).has_value()) {
            const Entry entry = _decode(*stored);
            record.comId = entry.comId;
            record.response = entry.response;
        } else {
            record.readable = false;
        }
        // Landed after this process gave up on it, and never sent: no close.
        if (!journaled && !record.running && !record.comId.isEmpty()
            && _unsent().value(record.key) == record.comId) {
            orphans.append(record.key);
            continue;
        }
        records.append(record);
    }
    for (const QString &key : std::as_const(orphans)) {
        qCInfo(_closeStore) << "a pending entry never sent is dropped";
        co_await store->remove(key);
        _unsent().remove(key);
        index.remove(key);
        stale.append(key);
    }
    if (!stale.isEmpty()) {
        for (const QString &key : std::as_const(stale))
            index.remove(key);
        co_await _writeIndex(store, index);
    }
    co_return records;
}

} // namespace

QCoro::Task<QList<PosPendingCloseRecord>> PosCloseAttemptStore::pendingCloses()
{
    // The journal first: a journal that does not read is said, never
    // passed over.
    std::shared_ptr<SecureStore> journal = PosCloseJournal::instance();
    QList<PosPendingCloseRecord> records = co_await _pendingIn(journal, true);
    std::shared_ptr<SecureStore> store = SecureStore::instance();
    QList<PosPendingCloseRecord> inStore;
    try {
        co_await _dropLandedEntries(journal, store);
        QList<PosPendingCloseRecord> listed = co_await _pendingIn(store, false);
        inStore = std::move(listed);
    } catch (const SecureStoreException &error) {
        if (records.isEmpty())
            throw;
        qCWarning(_closeStore) << "the secure store failed; only the close journal's closes are listed:"
                               << _cause(error);
    }
    QStringList copies;
    for (const PosPendingCloseRecord &record : std::as_const(inStore)) {
        const auto journaled = std::find_if(records.cbegin(), records.cend(), [&record](const auto &other) {
            return other.key == record.key && !other.comId.isEmpty() && other.comId == record.comId;
        });
        if (journaled == records.cend())
            records.append(record);
        else if (!record.running)
            copies.append(record.key);
    }
    // The store's late copy of a journal entry: the journal holds that close.
    for (const QString &key : std::as_const(copies)) {
        try {
            co_await store->remove(key);
        } catch (const SecureStoreException &error) {
            qCWarning(_closeStore) << "a copy of a journal entry stays in the secure store:" << _cause(error);
            continue;
        }
        _unsent().remove(key);
        co_await _removeFromIndex(store, key);
    }
    std::stable_sort(
        records.begin(), records.end(),
        [](const PosPendingCloseRecord &a, const PosPendingCloseRecord &b) { return a.recordedAt < b.recordedAt; });
    co_return records;
}

QCoro::Task<bool> PosCloseAttemptStore::discard(PosPendingCloseRecord record)
{
    const bool forgotten = co_await forget(record);
    if (!forgotten)
        co_return false;
    const PosPendingCloseSummary &summary = record.summary;
    QJsonObject item{{QStringLiteral("apiUrl"), record.apiUrl},
                     {QStringLiteral("company"), record.company},
                     {QStringLiteral("ticket"), record.ticket},
                     {QStringLiteral("comId"), record.comId},
                     {QStringLiteral("recordedAt"), record.recordedAt.toUTC().toString(Qt::ISODateWithMs)},
                     {QStringLiteral("discardedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    _insertSale(item, summary);
    try {
        std::shared_ptr<SecureStore> store = SecureStore::instance();
        co_await _indexLock().acquire();
        IndexHold hold;
        const std::optional<QString> text = co_await store->read(discardedKey);
        QJsonObject list = text ? _object(*text).value_or(QJsonObject()) : QJsonObject();
        list.insert(record.key, item);
        co_await store->write(discardedKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    } catch (const SecureStoreException &error) {
        qCWarning(_closeStore) << "a discarded close is not watched for:" << error.detail();
    }
    co_return true;
}

QCoro::Task<QList<PosDiscardedClose>> PosCloseAttemptStore::discardedCloses()
{
    std::shared_ptr<SecureStore> store = SecureStore::instance();
    const std::optional<QString> text = co_await store->read(discardedKey);
    const QJsonObject list = text ? _object(*text).value_or(QJsonObject()) : QJsonObject();
    QList<PosDiscardedClose> closes;
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const QJsonObject item = it.value().toObject();
        const PosPendingCloseRecord record = _recordFromIndex(it.key(), item);
        closes.append(PosDiscardedClose{
            .key = it.key(),
            .apiUrl = record.apiUrl,
            .company = record.company,
            .ticket = record.ticket,
            .comId = item.value(u"comId").toString(),
            .recordedAt = record.recordedAt,
            .discardedAt = QDateTime::fromString(item.value(u"discardedAt").toString(), Qt::ISODateWithMs),
            .summary = record.summary,
        });
    }
    std::stable_sort(closes.begin(), closes.end(), [](const PosDiscardedClose &a, const PosDiscardedClose &b) {
        return a.recordedAt < b.recordedAt;
    });
    co_return closes;
}

QCoro::Task<> PosCloseAttemptStore::dropDiscarded(QString key)
{
    std::shared_ptr<SecureStore> store = SecureStore::instance();
    co_await _indexLock().acquire();
    IndexHold hold;
    const std::optional<QString> text = co_await store->read(discardedKey);
    QJsonObject list = text ? _object(*text).value_or(QJsonObject()) : QJsonObject();
    if (!list.contains(key))
        co_return;
    list.remove(key);
    if (list.isEmpty())
        co_await store->remove(discardedKey);
    else
        co_await store->write(discardedKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QCoro::Task<bool> PosCloseAttemptStore::forget(PosPendingCloseRecord record)
{
    if (_running().contains(record.key))
        co_return false;
    _running().insert(record.key);
    RunningMark running{record.key};

    std::shared_ptr<SecureStore> store = record.journaled ? PosCloseJournal::instance() : SecureStore::instance();
    const std::optional<QString> stored = co_await store->read(record.key);
    if (stored && *stored != record.entryText)
        co_return false;
    if (stored)
        co_await store->remove(record.key);
    co_await _removeFromIndex(store, record.key);
    co_return true;
}
