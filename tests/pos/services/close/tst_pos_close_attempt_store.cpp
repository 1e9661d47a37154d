// A partial close happens at most once per outcome: recorded before it is
// sent, repeated only as the same request under its first ComId, answered
// from the store once accepted, never sent twice at the same time.
#include "fake_backend.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/close/pos_close_service.h"
#include "support/format_exception.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FakeBackend::Reply)

using TestSupport::run;

namespace {

// A store that gives up waiting for the first write of a pending entry,
// which lands all the same, as a keyring answering past its time limit does.
class StoreThatGivesUpOnce : public MemorySecureStore {
public:
    bool givenUp = false;

    QCoro::Task<> write(QString key, QString value) override
    {
        co_await MemorySecureStore::write(key, std::move(value));
        if (!givenUp && key.startsWith(PosCloseAttemptStore::keyPrefix)) {
            givenUp = true;
            throw SecureStoreException(QStringLiteral("O armazenamento seguro não respondeu a tempo."));
        }
    }
};

// A store that gives up on each write of a pending entry and holds it
// back until the test lets it land, as a keyring answering long past its
// time limit does.
class StoreThatLandsLate : public MemorySecureStore {
public:
    QHash<QString, QString> held;

    QCoro::Task<> write(QString key, QString value) override
    {
        if (key.startsWith(PosCloseAttemptStore::keyPrefix)) {
            held.insert(key, value);
            throw SecureStoreException(QStringLiteral("O armazenamento seguro não respondeu a tempo."));
        }
        co_await MemorySecureStore::write(std::move(key), std::move(value));
    }
    void land()
    {
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            values.insert(it.key(), it.value());
        held.clear();
    }
};

// How a secure store fails a whole close.
enum class StoreFailure {
    unavailable, // nothing answers
    writes, // it reads, and refuses every write
    givenUp, // it gives up on each write, which lands all the same
};

class FailingStore : public MemorySecureStore {
public:
    explicit FailingStore(StoreFailure failure) : _failure(failure) { }
    bool failing = true;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failing && _failure == StoreFailure::unavailable)
            _fail();
        return MemorySecureStore::read(std::move(key));
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (!failing) {
            co_await MemorySecureStore::write(std::move(key), std::move(value));
            co_return;
        }
        if (_failure == StoreFailure::givenUp && key.startsWith(PosCloseAttemptStore::keyPrefix))
            co_await MemorySecureStore::write(key, std::move(value));
        else if (_failure == StoreFailure::givenUp) {
            co_await MemorySecureStore::write(std::move(key), std::move(value));
            co_return;
        }
        _fail();
    }
    QCoro::Task<> remove(QString key) override
    {
        if (failing && _failure == StoreFailure::unavailable)
            _fail();
        return MemorySecureStore::remove(std::move(key));
    }

private:
    [[noreturn]] static void _fail()
    {
        throw SecureStoreException(QStringLiteral("O armazenamento seguro não respondeu."),
                                   QStringLiteral("keyring locked"));
    }
    StoreFailure _failure;
};

// The whole of a ticket closed with the fixture's document.
PosCloseRequest _wholeClose(const QString &ticket = QStringLiteral("77"))
{
    PosCloseRequest close = CloseFixtures::partialClose().close;
    close.ticket = ticket;
    close.amount = QStringLiteral("0");
    return close;
}

} // namespace

Q_DECLARE_METATYPE(StoreFailure)

class TestPosCloseAttemptStore : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    std::shared_ptr<MemorySecureStore> _store;
    std::unique_ptr<QTemporaryDir> _journalFolder;

    QString _journalPath() const { return PosCloseJournal::currentPath(); }
    QByteArray _journalBytes() const
    {
        QFile file(_journalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject _journalEntry() const
    {
        const QJsonObject journal = QJsonDocument::fromJson(_journalBytes()).object();
        return QJsonDocument::fromJson(journal.value(_entryKey()).toString().toUtf8()).object();
    }
    QList<FakeBackend::Request> _wholeClosesSent() const { return _backend.mobRequests(QStringLiteral("POS.Close")); }

    GlobalData _session(const QString &sessao = CloseFixtures::firstSession) const
    {
        return CloseFixtures::session(_backend.url(), sessao);
    }
    QString _entryKey() const { return PosCloseAttemptStore::_key(_session(), QStringLiteral("77")); }
    QJsonObject _entry() const { return QJsonDocument::fromJson(_store->values.value(_entryKey()).toUtf8()).object(); }
    QList<FakeBackend::Request> _closesSent() const { return _backend.mobRequests(QStringLiteral("POS.PartialClose")); }
    auto _close(const PosPartialCloseRequest &request = CloseFixtures::partialClose(),
                const QString &sessao = CloseFixtures::firstSession)
    {
        return run(PosCloseService::partialClosePOS(_session(sessao), request));
    }

    // The server loses the first request's answer, then answers normally.
    void _loseFirstReply(FakeBackend::Reply lost)
    {
        auto count = std::make_shared<int>(0);
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"),
                                 [count, lost](const FakeBackend::Request &request) {
                                     return ++*count == 1 ? lost : CloseFixtures::ack(request);
                                 });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_backend.listenTrusted()); }

    void init()
    {
        _backend.clearRequests();
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), CloseFixtures::ack);
        _backend.setMobResponder(QStringLiteral("POS.Close"), CloseFixtures::wholeAck);
        _store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(_store);
        // A journal of each test's own, never the program's data folder.
        _journalFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(_journalFolder->isValid());
        PosCloseJournal::setPath(_journalFolder->filePath(QStringLiteral("pos-close-journal.json")));
    }

    void cleanup() { PosCloseJournal::setPath({}); }

    void recordedBeforeSending()
    {
        bool recorded = false;
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), [&](const FakeBackend::Request &request) {
            const QJsonObject entry = _entry();
            recorded = entry.value("comId").toString() == request.comId
                && entry.value("fingerprint").toString().size() == 64 && !entry.contains("response")
                && _store->values.value(PosCloseAttemptStore::indexKey).contains(_entryKey());
            return CloseFixtures::ack(request);
        });
        const auto outcome = _close();
        QVERIFY(outcome.ok());
        QVERIFY(recorded);
        // Accepted: the reply is kept, the keys in their documented order.
        const QString stored = _store->values.value(_entryKey());
        QVERIFY(stored.startsWith(QStringLiteral("{\"fingerprint\":\"")));
        QVERIFY(stored.indexOf(QStringLiteral("\"comId\"")) < stored.indexOf(QStringLiteral("\"response\"")));
        QCOMPARE(_entry().value("response").toString(), (*outcome.value)->rawReply);
        QVERIFY(_entryKey().startsWith(QStringLiteral("pos.close.pending.")));
        QCOMPARE(_entryKey().size(), 18 + 64);
    }

    void lostReplyIsResentUnderTheFirstComId_data()
    {
        QTest::addColumn<FakeBackend::Reply>("lost");
        QTest::newRow("connection dropped") << FakeBackend::drop();
        QTest::newRow("blank reply") << FakeBackend::ok("  \n");
        QTest::newRow("error status without body") << FakeBackend::status(502);
    }

    void lostReplyIsResentUnderTheFirstComId()
    {
        QFETCH(FakeBackend::Reply, lost);
        _loseFirstReply(lost);
        const auto first = _close();
        QVERIFY(first.errorAs<PosCloseUncertainException>());
        QCOMPARE(QString::fromUtf8(first.errorAs<PosCloseUncertainException>()->what()),
                 PosCloseUncertainException::text());
        QVERIFY(!_entry().contains("response"));

        const auto second = _close();
        QVERIFY(second.ok());
        const QList<FakeBackend::Request> sent = _closesSent();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].comId, sent[0].comId);
        QCOMPARE(sent[1].body, sent[0].body);
        QCOMPARE(_entry().value("comId").toString(), sent[0].comId);
    }

    void otherRequestWhilePendingIsRefused_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("one line's quantity") << 0;
        QTest::newRow("the caller's fingerprint") << 1;
        QTest::newRow("signed in again, one line's quantity") << 2;
    }

    void otherRequestWhilePendingIsRefused()
    {
        QFETCH(int, change);
        _loseFirstReply(FakeBackend::drop());
        QVERIFY(_close().errorAs<PosCloseUncertainException>());
        const QString pendingComId = _closesSent().value(0).comId;

        PosPartialCloseRequest changed = CloseFixtures::partialClose();
        QString sessao = CloseFixtures::firstSession;
        if (change == 0)
            changed.lines[0].selectedQuantity = 1;
        else if (change == 1)
            changed.fingerprint += QStringLiteral(" ");
        else {
            changed.lines[0].selectedQuantity = 1;
            sessao = CloseFixtures::laterSession;
        }
        QVERIFY(_close(changed, sessao).errorAs<PosCloseUncertainException>());
        QCOMPARE(_closesSent().size(), 1);
        QCOMPARE(_entry().value("comId").toString(), pendingComId);

        // Once confirmed, the changed request is a new close with a new ComId.
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("77"))).ok());
        QVERIFY(!_store->values.contains(_entryKey()));
        QVERIFY(!_store->values.contains(PosCloseAttemptStore::indexKey));
        QVERIFY(_close(changed, sessao).ok());
        QCOMPARE(_closesSent().size(), 2);
        QVERIFY(_closesSent().value(1).comId != pendingComId);
    }

    // The same sale closed again after signing in is the pending close
    // itself: its own request, under its ComId, in the new session; the
    // server answers that ComId with the one document.
    void sameSaleSignedInAgainGoesUnderItsComId()
    {
        _loseFirstReply(FakeBackend::drop());
        QVERIFY(_close().errorAs<PosCloseUncertainException>());
        const FakeBackend::Request first = _closesSent().value(0);

        const auto again = _close(CloseFixtures::partialClose(), CloseFixtures::laterSession);
        QVERIFY(again.ok());
        QCOMPARE(_closesSent().size(), 2);
        const FakeBackend::Request second = _closesSent().value(1);
        QCOMPARE(second.comId, first.comId);
        QCOMPARE(second.session, CloseFixtures::laterSession);
        QCOMPARE(second.body, QByteArray(first.body).replace(CloseFixtures::firstSession.toUtf8(),
                                                               CloseFixtures::laterSession.toUtf8()));
        QVERIFY(_entry().value("response").isString());
        QCOMPARE(_entry().value("comId").toString(), first.comId);
    }

    void secondConcurrentSendFailsAtOnce()
    {
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), [](const FakeBackend::Request &request) {
            FakeBackend::Reply reply = CloseFixtures::ack(request);
            reply.delayMs = 300;
            return reply;
        });
        // Tasks start at once: the first is on its way when the second asks.
        QCoro::Task<std::optional<PosPartialCloseAck>> first = PosCloseService::partialClosePOS(
            _session(), CloseFixtures::partialClose());
        const auto second = _close();
        QVERIFY(second.errorAs<PosCloseUncertainException>());
        QVERIFY(_closesSent().size() <= 1);

        const auto firstOutcome = run(std::move(first));
        QVERIFY(firstOutcome.ok());
        QCOMPARE((*firstOutcome.value)->issuedTicket, QStringLiteral("501"));
        QCOMPARE(_closesSent().size(), 1);
        // Another ticket is not held up by it.
        QVERIFY(!PosCloseAttemptStore::isRunning(_entryKey()));
    }

    void acceptedReplyIsAnsweredFromTheStore()
    {
        const auto first = _close();
        QVERIFY(first.ok());
        const auto again = _close();
        QVERIFY(again.ok());
        QCOMPARE(*again.value, *first.value);
        QCOMPARE(_closesSent().size(), 1);
    }

    void refusedReplyLeavesTheClosePending()
    {
        auto count = std::make_shared<int>(0);
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), [count](const FakeBackend::Request &request) {
            return FakeBackend::ok(FakeBackend::mobResult(
                CloseFixtures::ackXml(request.comId, ++*count == 1 ? QStringLiteral("nok") : QStringLiteral("ok"))));
        });
        const auto refused = _close();
        QCOMPARE(refused.errorAs<FormatException>()->message(), QStringLiteral("POS.PartialClose retornou NOK."));
        QVERIFY(!_entry().contains("response"));
        // Status in lower case is accepted; the same request, the same ComId.
        QVERIFY(_close().ok());
        QCOMPARE(_closesSent().value(1).comId, _closesSent().value(0).comId);
        QVERIFY(_entry().contains("response"));
    }

    // A write of the pending entry given up on, then landed: nothing was
    // sent under its ComId, so it holds no close. The next close of the
    // ticket replaces it (another sale) or goes under it (the same sale),
    // and a listing drops it.
    void entryLandedAfterGivingUpIsNoClose_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("another sale of the ticket replaces it") << "other";
        QTest::newRow("the same sale goes under it") << "same";
        QTest::newRow("the listing drops it") << "list";
    }

    void entryLandedAfterGivingUpIsNoClose()
    {
        QFETCH(QString, next);
        auto store = std::make_shared<StoreThatGivesUpOnce>();
        SecureStore::setInstance(store);
        const QString key = _entryKey();
        QVERIFY(_close().errorAs<SecureStoreException>());
        QVERIFY(_closesSent().isEmpty());
        QVERIFY(store->values.contains(key));
        const QString orphan = QJsonDocument::fromJson(store->values.value(key).toUtf8()).object().value("comId").toString();

        if (next == u"list") {
            QVERIFY(run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
            QVERIFY(!store->values.contains(key));
            QVERIFY(!store->values.contains(PosCloseAttemptStore::indexKey));
            return;
        }
        PosPartialCloseRequest request = CloseFixtures::partialClose();
        if (next == u"other")
            request.lines[0].selectedQuantity = 1;
        QVERIFY(_close(request).ok());
        QCOMPARE(_closesSent().size(), 1);
        const QString comId = _closesSent().first().comId;
        QCOMPARE(comId == orphan, next == u"same");
        const QJsonObject entry = QJsonDocument::fromJson(store->values.value(key).toUtf8()).object();
        QCOMPARE(entry.value("comId").toString(), comId);
        QVERIFY(entry.value("response").isString());
        QCOMPARE(run(PosCloseAttemptStore::pendingCloses()).value->size(), 1);
    }

    // A whole close on a device whose secure store fails is recorded in the
    // journal before it leaves, without the session; its accepted reply
    // replaces the entry there, the listing shows it (never the store's
    // late copy as a second close) and the close's confirmation removes it.
    void wholeCloseGoesToTheJournalWhenTheStoreFails_data()
    {
        QTest::addColumn<StoreFailure>("failure");
        QTest::newRow("store unavailable") << StoreFailure::unavailable;
        QTest::newRow("store refusing writes") << StoreFailure::writes;
        QTest::newRow("store giving up on writes that land later") << StoreFailure::givenUp;
    }

    void wholeCloseGoesToTheJournalWhenTheStoreFails()
    {
        QFETCH(StoreFailure, failure);
        // A close recorded in the store: a failure from now on is said.
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose(QStringLiteral("90")))).ok());
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("90"))).ok());
        _backend.clearRequests();
        auto store = std::make_shared<FailingStore>(failure);
        SecureStore::setInstance(store);
        bool journaledFirst = false;
        _backend.setMobResponder(QStringLiteral("POS.Close"), [&](const FakeBackend::Request &request) {
            const QJsonObject entry = _journalEntry();
            journaledFirst = entry.value("comId").toString() == request.comId && !entry.contains("response");
            return CloseFixtures::wholeAck(request);
        });
        const auto closed = run(PosCloseService::closePOS(_session(), _wholeClose()));
        QVERIFY(closed.ok());
        QVERIFY(closed.value->soapOk());
        QCOMPARE(_wholeClosesSent().size(), 1);
        QVERIFY(journaledFirst);
        const QString comId = _wholeClosesSent().first().comId;
        QCOMPARE(_journalEntry().value("comId").toString(), comId);
        QVERIFY(_journalEntry().value("response").toString().contains(QStringLiteral("OK")));
        // The user's alone, and never the session.
        QCOMPARE(QFile::permissions(_journalPath())
                     & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(!_journalBytes().contains(CloseFixtures::firstSession.toUtf8()));
        QVERIFY(_wholeClosesSent().first().body.contains(CloseFixtures::firstSession.toUtf8()));

        const QList<PosPendingCloseRecord> listed = *run(PosCloseAttemptStore::pendingCloses()).value;
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed.first().journaled);
        QCOMPARE(listed.first().comId, comId);
        QVERIFY(listed.first().response);
        QVERIFY(listed.first().summary.whole);
        QVERIFY(listed.first().request.contains(QStringLiteral("<Session></Session>")));
        QVERIFY(listed.first().request.contains(QStringLiteral("POS.Close")));
        if (failure == StoreFailure::givenUp)
            QVERIFY(!store->values.contains(_entryKey()));

        // Said once while the store keeps failing.
        QCOMPARE(PosCloseAttemptStore::storeUnavailableNotice(), std::optional<QString>("keyring locked"));
        QVERIFY(!PosCloseAttemptStore::storeUnavailableNotice());
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose(QStringLiteral("78")))).ok());
        QVERIFY(!PosCloseAttemptStore::storeUnavailableNotice());

        store->failing = false;
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("77"))).ok());
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("78"))).ok());
        QVERIFY(!QFile::exists(_journalPath()));
        QVERIFY(run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QVERIFY(store->values.isEmpty());
    }

    // A whole close recorded in the journal, its entry's write to the secure
    // store given up on: should that write land once the close is done, the
    // next listing drops it, and nothing of the close stays behind.
    void lateEntryOfADoneCloseIsDropped_data()
    {
        QTest::addColumn<bool>("landsAfterTheClose");
        QTest::newRow("the write lands once the close is done") << true;
        QTest::newRow("the write lands before the close is done") << false;
    }

    void lateEntryOfADoneCloseIsDropped()
    {
        QFETCH(bool, landsAfterTheClose);
        auto store = std::make_shared<StoreThatLandsLate>();
        SecureStore::setInstance(store);
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose())).ok());
        QCOMPARE(_wholeClosesSent().size(), 1);
        const QString comId = _wholeClosesSent().first().comId;
        QCOMPARE(_journalEntry().value("comId").toString(), comId);
        if (!landsAfterTheClose)
            store->land();

        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("77"))).ok());
        QVERIFY(!QFile::exists(_journalPath()));
        store->land();
        QCOMPARE(store->values.contains(_entryKey()), landsAfterTheClose);

        QVERIFY(run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QVERIFY(!store->values.contains(_entryKey()));
        QVERIFY(!store->values.contains(PosCloseAttemptStore::indexKey));
        QVERIFY(!QFile::exists(_journalPath()));
    }

    // A journaled close whose reply was lost is the ticket's pending close
    // as a stored one is: another request waits, the same sale goes again
    // only under its ComId (after signing in, the store back or not), and
    // the store, once back, is said to be failing again only at its next
    // failure.
    void journaledCloseGoesAgainOnlyUnderItsComId_data()
    {
        QTest::addColumn<bool>("storeBack");
        QTest::newRow("the store still unavailable") << false;
        QTest::newRow("the store back") << true;
    }

    void journaledCloseGoesAgainOnlyUnderItsComId()
    {
        QFETCH(bool, storeBack);
        auto lost = std::make_shared<int>(0);
        _backend.setMobResponder(QStringLiteral("POS.Close"), [lost](const FakeBackend::Request &request) {
            return ++*lost == 1 ? FakeBackend::drop() : CloseFixtures::wholeAck(request);
        });
        _store->unavailable = true;
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose())).errorAs<PosRequestError>());
        const QString comId = _wholeClosesSent().value(0).comId;
        QVERIFY(!_journalEntry().contains("response"));
        _store->unavailable = !storeBack;

        PosCloseRequest other = _wholeClose();
        other.documentType = QStringLiteral("FS");
        QVERIFY(run(PosCloseService::closePOS(_session(CloseFixtures::laterSession), other))
                    .errorAs<PosCloseUncertainException>());
        QVERIFY(run(PosCloseService::partialClosePOS(_session(CloseFixtures::laterSession), CloseFixtures::partialClose()))
                    .error);
        QCOMPARE(_wholeClosesSent().size(), 1);
        QVERIFY(_closesSent().isEmpty());

        QVERIFY(run(PosCloseService::closePOS(_session(CloseFixtures::laterSession), _wholeClose())).ok());
        QCOMPARE(_wholeClosesSent().size(), 2);
        QCOMPARE(_wholeClosesSent().value(1).comId, comId);
        QCOMPARE(_wholeClosesSent().value(1).session, CloseFixtures::laterSession);
        QVERIFY(_journalEntry().contains("response"));
        QVERIFY(!_store->values.contains(_entryKey()));
        QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("77"))).ok() == storeBack);
        QVERIFY(!QFile::exists(_journalPath()));

        if (storeBack) {
            // Recorded in the store again: a later failure is said anew.
            (void)PosCloseAttemptStore::storeUnavailableNotice();
            QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose(QStringLiteral("79")))).ok());
            QVERIFY(_store->values.contains(PosCloseAttemptStore::_key(_session(), QStringLiteral("79"))));
            _store->unavailable = true;
            QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose(QStringLiteral("80")))).ok());
            QVERIFY(PosCloseAttemptStore::storeUnavailableNotice());
            QVERIFY(run(PosCloseAttemptStore::confirm(_session(), QStringLiteral("80"))).errorAs<SecureStoreException>());
            QVERIFY(!QFile::exists(_journalPath()));
        }
    }

    // The server refuses a journaled close: nothing was issued, so its
    // entry goes as a stored one does, and the ticket is free again.
    void refusedJournaledCloseFreesTheTicket()
    {
        _store->unavailable = true;
        _backend.setMobResponder(QStringLiteral("POS.Close"), [](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::mobResult(
                QStringLiteral("<Status>ERRO</Status><Codigo_Erro>ERRO_TALAO_SERIE_NULA</Codigo_Erro>")));
        });
        const auto refused = run(PosCloseService::closePOS(_session(), _wholeClose()));
        QVERIFY(refused.ok());
        QVERIFY(refused.value->hasCloseError());
        QVERIFY(!QFile::exists(_journalPath()));
        _backend.setMobResponder(QStringLiteral("POS.Close"), CloseFixtures::wholeAck);
        PosCloseRequest other = _wholeClose();
        other.series = QStringLiteral("B");
        QVERIFY(run(PosCloseService::closePOS(_session(), other)).ok());
        QCOMPARE(_wholeClosesSent().size(), 2);
        QVERIFY(_wholeClosesSent().value(1).comId != _wholeClosesSent().value(0).comId);
    }

    // A journal that does not read may hold a close: no close goes, whole
    // or partial, the store working or not, and the listing says why.
    void damagedJournalKeepsEveryCloseBack()
    {
        const QByteArray damaged("{\"pos.close.index\":");
        {
            QFile file(_journalPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(damaged);
        }
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose())).errorAs<PosCloseJournalException>());
        QVERIFY(_close().errorAs<PosCloseJournalException>());
        _store->unavailable = true;
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose())).errorAs<PosCloseJournalException>());
        QVERIFY(_wholeClosesSent().isEmpty());
        QVERIFY(_closesSent().isEmpty());
        const auto listed = run(PosCloseAttemptStore::pendingCloses());
        QCOMPARE(listed.errorAs<PosCloseJournalException>()->path(), _journalPath());
        QCOMPARE(_journalBytes(), damaged);
    }

    // Neither the store nor the journal can record it: the whole close is
    // not sent.
    void unrecordedWholeCloseIsNotSent()
    {
        _store->unavailable = true;
        PosCloseJournal::setPath(_journalFolder->filePath(QStringLiteral("a-file/pos-close-journal.json")));
        {
            QFile file(_journalFolder->filePath(QStringLiteral("a-file")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(run(PosCloseService::closePOS(_session(), _wholeClose())).errorAs<PosCloseJournalException>());
        QVERIFY(_wholeClosesSent().isEmpty());
    }

    void keysSeparateServersAndCompanies()
    {
        const QUrl server = _backend.url();
        const QString key = PosCloseAttemptStore::_key(CloseFixtures::session(server), QStringLiteral("77"));
        QCOMPARE(PosCloseAttemptStore::_key(CloseFixtures::session(server, CloseFixtures::laterSession), "77"), key);
        QVERIFY(PosCloseAttemptStore::_key(CloseFixtures::session(server, CloseFixtures::firstSession, "2"), "77")
                != key);
        QVERIFY(PosCloseAttemptStore::_key(CloseFixtures::session(QUrl("https://other/service.asmx")), "77") != key);
        QVERIFY(PosCloseAttemptStore::_key(CloseFixtures::session(server), "78") != key);
    }

    void failuresPassThroughAndReleaseTheTicket()
    {
        _store->unavailable = true;
        QVERIFY(_close().errorAs<SecureStoreException>());
        // A partial close is never sent unrecorded, nor journaled.
        QVERIFY(!QFile::exists(_journalPath()));
        _store->unavailable = false;

        _store->values.insert(_entryKey(), QStringLiteral("not json"));
        QVERIFY(_close().errorAs<FormatException>());
        QVERIFY(_closesSent().isEmpty());
        QVERIFY(!PosCloseAttemptStore::isRunning(_entryKey()));
        _store->values.clear();

        // An expired session leaves the close pending, to be repeated as it was.
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"),
                                 [](const FakeBackend::Request &) { return FakeBackend::sessionExpired(); });
        QVERIFY(_close().errorAs<PosSessionExpiredException>());
        QVERIFY(_entry().contains("comId"));
        QVERIFY(!PosCloseAttemptStore::isRunning(_entryKey()));
    }
};

QTEST_GUILESS_MAIN(TestPosCloseAttemptStore)
#include "tst_pos_close_attempt_store.moc"
