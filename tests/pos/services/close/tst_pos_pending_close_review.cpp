// The way out of a close left pending: found again after a restart,
// checked against the server's history, and confirmed or discarded only on
// what the history shows and the user's word. The crash test kills a real
// point of sale mid-close.
#include "fake_backend.h"
#include "file_secure_store.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_pending_close_review.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/transport/shared_functions.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(PosHistoryDocument)
Q_DECLARE_METATYPE(PosPendingCloseFinding)

using TestSupport::run;

namespace {

// The document the server issues for the fixture's close: a partial close
// gets a ticket of its own, a whole close keeps the ticket.
Row _issuedDocument(const QString &ticket = QStringLiteral("501"))
{
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss");
    return Row{{"Talao", ticket},       {"Tipo_Documento", "FR"},        {"Serie", "A"}, {"Numero_Documento", "15"},
               {"Valor_Total", "5,10"}, {"Contribuinte", "PT501964843"}, {"Mesa", "12"}, {"Data", now}};
}

// A document of the server's day, `minutes` from now, that is no close of
// ticket 77.
Row _otherDocument(int number, int minutes)
{
    const QString date = QDateTime::currentDateTime().addSecs(minutes * 60).toString(u"yyyy-MM-dd HH:mm:ss");
    return Row{{"Talao", QString::number(1000 + number)}, {"Tipo_Documento", "FS"}, {"Serie", "A"},
               {"Numero_Documento", QString::number(number)}, {"Valor_Total", "1,00"}, {"Data", date},
               {"Mesa", "3"}};
}

// How the server answers the history read.
enum class History { listing, html, noRows, laterOnly };

PosHistoryDocument _document(const QString &ticket, const QString &type, const QString &series, const QString &total,
                             const QString &vat)
{
    PosHistoryDocument document;
    document.ticket = ticket;
    document.documentType = type;
    document.series = series;
    document.total = total;
    document.customerVat = vat;
    return document;
}

// A close's steps give different results; the test only asks how it ended.
template<typename T> QCoro::Task<> _done(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

Q_DECLARE_METATYPE(History)

class TestPosPendingCloseReview : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    RowList _documents; // the server's documents, newest last
    RowList _earlier; // documents of the day before the close
    QSet<QString> _issuedComIds; // a close whose ComId the server has seen is never issued again
    History _history = History::listing;
    bool _issue = true; // whether the server issues a document for a close it receives
    bool _hold = false; // whether it keeps the reply to itself
    int _delayMs = 0; // how long it takes to answer
    std::optional<FakeBackend::Reply> _partialReply; // in place of the partial close's acknowledgement

    GlobalData _session(const QString &sessao = CloseFixtures::laterSession) const
    {
        return CloseFixtures::session(_backend.url(), sessao);
    }
    int _closesReceived() const { return _closeRequests().size(); }
    QList<FakeBackend::Request> _closeRequests() const
    {
        return _backend.mobRequests(QStringLiteral("POS.PartialClose"))
            + _backend.mobRequests(QStringLiteral("POS.Close"));
    }
    // The server issues a close it receives once per ComId: the same
    // request again is answered without a second document.
    void _issueOnce(const FakeBackend::Request &request, const QString &ticket)
    {
        if (_issue && !_issuedComIds.contains(request.comId)) {
            _issuedComIds.insert(request.comId);
            _documents.append(_issuedDocument(ticket));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_backend.listenTrusted());
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), [this](const FakeBackend::Request &request) {
            _issueOnce(request, QStringLiteral("501"));
            if (_partialReply)
                return *_partialReply;
            if (_hold)
                return FakeBackend::never();
            FakeBackend::Reply reply = CloseFixtures::ack(request);
            reply.delayMs = _delayMs;
            return reply;
        });
        _backend.setMobResponder(QStringLiteral("POS.Close"), [this](const FakeBackend::Request &request) {
            _issueOnce(request, QStringLiteral("77"));
            if (_hold)
                return FakeBackend::never();
            return CloseFixtures::wholeAck(request);
        });
        _backend.setMobResponder(QStringLiteral("POS.Get"), [this](const FakeBackend::Request &request) {
            if (request.elementText(QStringLiteral("Version")) == u"2.0") {
                // An issued document with its fiscal data, which its receipt is made from.
                RowList document;
                for (const Row &row : std::as_const(_documents)) {
                    if (row.value(QStringLiteral("Talao")) == request.elementText(QStringLiteral("Query")))
                        document.append(row);
                }
                return FakeBackend::ok(FakeBackend::mobRows(document));
            }
            switch (_history) {
            case History::html:
                return FakeBackend::ok(QByteArray("<html><body><h1>Em manuten\xc3\xa7\xc3\xa3o</h1></body></html>"));
            case History::noRows:
                return FakeBackend::ok(FakeBackend::mobRows({}));
            case History::laterOnly: {
                // Fifty documents issued since: the close lies beyond the latest 50.
                RowList later;
                for (int i = 0; i < 50; ++i)
                    later.append(_otherDocument(200 + i, 1));
                return FakeBackend::ok(FakeBackend::mobRows(later));
            }
            case History::listing:
                break;
            }
            return FakeBackend::ok(FakeBackend::mobRows(_documents + _earlier));
        });
    }

    void init()
    {
        _backend.clearRequests();
        _documents.clear();
        _issuedComIds.clear();
        _earlier = {_otherDocument(1, -120)};
        _history = History::listing;
        _issue = true;
        _hold = false;
        _delayMs = 0;
        _partialReply.reset();
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
    }

    void crashBeforeTheReply_data()
    {
        QTest::addColumn<bool>("issued");
        QTest::newRow("the server issued the document: confirmed") << true;
        QTest::newRow("the server lost the request: discarded, closed again") << false;
    }

    void crashBeforeTheReply()
    {
        QFETCH(bool, issued);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString storeFile = folder.filePath(QStringLiteral("secure-store.json"));
        _issue = issued;
        _hold = true;

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TlsTrust::environmentVariable), FakeBackend::trustedAuthority());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral(BREVANT_CLOSE_CRASH_CHILD),
                    {_backend.url().toString(), storeFile, QStringLiteral("partial")});
        QVERIFY(child.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(_closesReceived(), 1, 60000);
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next start, signed in again, on the same secure store.
        SecureStore::setInstance(std::make_shared<FileSecureStore>(storeFile));
        _hold = false;
        _issue = true;
        const GlobalData session = _session();
        // Its own request can no longer be repeated: the session is part of it.
        QVERIFY(run(PosService::partialClosePOS(session, CloseFixtures::partialClose()))
                    .errorAs<PosCloseUncertainException>());
        QCOMPARE(_closesReceived(), 1);

        const auto listed = run(PosPendingCloseReview::pending(session));
        QVERIFY(listed.ok());
        QCOMPARE(listed.value->size(), 1);
        const PosPendingCloseRecord close = listed.value->first();
        QCOMPARE(close.ticket, QStringLiteral("77"));
        QCOMPARE(close.summary.table, QStringLiteral("12"));
        QCOMPARE(close.summary.documentType, QStringLiteral("FR"));
        QCOMPARE(close.summary.total, QStringLiteral("5,10"));
        QCOMPARE(close.comId, _backend.mobRequests(QStringLiteral("POS.PartialClose")).value(0).comId);
        QVERIFY(!close.running);
        QVERIFY(PosPendingCloseReview::describe(close).contains(QStringLiteral("77")));

        const auto checked = run(PosPendingCloseReview::check(session, close));
        QVERIFY(checked.ok());
        const PosPendingCloseCheck check = *checked.value;
        if (issued) {
            QCOMPARE(check.finding, PosPendingCloseFinding::found);
            QCOMPARE(check.documents.size(), 1);
            QCOMPARE(check.documents.first().number, QStringLiteral("15"));
            QVERIFY(!PosPendingCloseReview::canDiscard(check));
            QVERIFY(run(PosPendingCloseReview::discard(check)).errorAs<PosPendingCloseRefused>());
            QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
        } else {
            QCOMPARE(check.finding, PosPendingCloseFinding::notFound);
            QVERIFY(PosPendingCloseReview::canDiscard(check));
            QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
            // Free again: the close is sent anew, under the new session.
            const auto again = run(PosService::partialClosePOS(session, CloseFixtures::partialClose()));
            QVERIFY(again.ok());
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        }
        QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());
        QCOMPARE(_documents.size(), 1);
    }

    // Killed at each point of a close, whole or partial (its record written
    // and the request not yet sent; the server committed it and the reply
    // was lost; the accepted reply stored, no receipt yet), then started
    // again under a new session: whatever the history answers, the close
    // ends with exactly one document on the server and its receipt made from
    // the server's data. "No document" is concluded only from a history
    // that reaches back past the close (the close is then made anew); where
    // the history cannot tell (an HTML page, a reply without rows, a window
    // of later documents) the same request goes again under its first
    // ComId, which the server never issues twice.
    void crashAtEachPointNeverDoubles_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("point");
        QTest::addColumn<History>("history");
        QTest::addColumn<PosPendingCloseFinding>("finding");
        const auto unknown = PosPendingCloseFinding::unknown;
        const auto unavailable = PosPendingCloseFinding::unavailable;
        for (const bool whole : {false, true}) {
            const char *kind = whole ? "whole" : "partial";
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s close, %s", kind, name);
            };
            row("before sending, history of the day: closed again")
                << whole << "before" << History::listing << PosPendingCloseFinding::notFound;
            row("before sending, HTML page: sent again") << whole << "before" << History::html << unavailable;
            row("before sending, no rows: sent again") << whole << "before" << History::noRows << unknown;
            row("committed, history of the day: confirmed")
                << whole << "committed" << History::listing << PosPendingCloseFinding::found;
            row("committed, HTML page: sent again") << whole << "committed" << History::html << unavailable;
            row("committed, no rows: sent again") << whole << "committed" << History::noRows << unknown;
            row("committed, beyond the latest 50: sent again") << whole << "committed" << History::laterOnly << unknown;
            row("accepted reply stored, HTML page: confirmed")
                << whole << "accepted" << History::html << PosPendingCloseFinding::accepted;
        }
    }

    void crashAtEachPointNeverDoubles()
    {
        QFETCH(bool, whole);
        QFETCH(QString, point);
        QFETCH(History, history);
        QFETCH(PosPendingCloseFinding, finding);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString storeFile = folder.filePath(QStringLiteral("secure-store.json"));
        _hold = point == u"committed";

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TlsTrust::environmentVariable), FakeBackend::trustedAuthority());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{_backend.url().toString(), storeFile,
                              whole ? QStringLiteral("whole") : QStringLiteral("partial")};
        if (point != u"committed")
            arguments.append(point);
        child.start(QStringLiteral(BREVANT_CLOSE_CRASH_CHILD), arguments);
        QVERIFY(child.waitForStarted());
        if (point == u"before") {
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("recorded"), 60000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(_closesReceived(), 1, 60000);
        }
        if (point == u"accepted") {
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("accepted"), 60000);
        }
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(_closesReceived(), point == u"before" ? 0 : 1);

        SecureStore::setInstance(std::make_shared<FileSecureStore>(storeFile));
        _hold = false;
        _history = history;
        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const auto checked = run(PosPendingCloseReview::check(session, close));
        QVERIFY(checked.ok());
        const PosPendingCloseCheck check = *checked.value;
        QCOMPARE(check.finding, finding);
        QCOMPARE(check.close.summary.whole, whole);
        QCOMPARE(check.close.summary.total, QStringLiteral("5,10"));

        QString receiptTicket; // the ticket the receipt is read from
        if (finding == PosPendingCloseFinding::unknown || finding == PosPendingCloseFinding::unavailable) {
            // Nothing decided from the history: the entry stays, says so, and
            // refuses a new close.
            QVERIFY(!PosPendingCloseReview::canDiscard(check));
            QVERIFY(run(PosPendingCloseReview::discard(check)).errorAs<PosPendingCloseRefused>());
            QVERIFY(!PosPendingCloseReview::findingText(check).isEmpty());
            const auto closeAgain = whole
                ? run(_done(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                     CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                     QStringLiteral("0"), QString())))
                : run(_done(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(session),
                                                       CloseFixtures::partialCloseValues(), QStringLiteral("77"))));
            QVERIFY(closeAgain.errorAs<ClassicCloseError>());
            QCOMPARE(_closesReceived(), point == u"before" ? 0 : 1);

            // The same request, under its first ComId, in the new session.
            QVERIFY(PosPendingCloseReview::canRepeat(check));
            const auto repeated = run(PosPendingCloseReview::repeat(session, check));
            QVERIFY(repeated.ok());
            QCOMPARE(repeated.value->finding, PosPendingCloseFinding::accepted);
            const FakeBackend::Request again = _closeRequests().last();
            QCOMPARE(again.comId, close.comId);
            QCOMPARE(again.session, CloseFixtures::laterSession);
            if (point == u"committed") {
                const QByteArray first = _closeRequests().first().body;
                QCOMPARE(again.body,
                         QByteArray(first).replace(CloseFixtures::firstSession.toUtf8(),
                                                   CloseFixtures::laterSession.toUtf8()));
            }
            receiptTicket = PosPendingCloseReview::documentTicket(*repeated.value);
            QVERIFY(run(PosPendingCloseReview::confirm(*repeated.value)).ok());
        } else if (finding == PosPendingCloseFinding::notFound) {
            QVERIFY(!PosPendingCloseReview::canRepeat(check));
            QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
            if (whole) {
                QVERIFY(run(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                     CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                     QStringLiteral("0"), QString()))
                            .ok());
                receiptTicket = QStringLiteral("77");
            } else {
                const auto closed = run(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(session),
                                                                   CloseFixtures::partialCloseValues(),
                                                                   QStringLiteral("77")));
                QVERIFY(closed.ok());
                receiptTicket = *closed.value;
            }
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        } else {
            QVERIFY(!PosPendingCloseReview::canDiscard(check));
            QVERIFY(!PosPendingCloseReview::canRepeat(check));
            receiptTicket = PosPendingCloseReview::documentTicket(check);
            QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
        }
        QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());

        // Exactly one document, and its receipt from the server's data.
        QCOMPARE(_documents.size(), 1);
        QCOMPARE(receiptTicket, _documents.first().value(QStringLiteral("Talao")));
        QCOMPARE(receiptTicket, whole ? QStringLiteral("77") : QStringLiteral("501"));
        const auto receipt = run(PosCloseFlow::issuedReceipt(session, receiptTicket, QStringLiteral("12")), 30000);
        QVERIFY(receipt.ok());
        QVERIFY(receipt.value->has_value());
        QCOMPARE((*receipt.value)->documentNumber, std::optional<QString>(QStringLiteral("15")));
    }

    // A repeat that does not end in the server's acceptance leaves the close
    // as it was, pending and repeatable, and says why.
    void failedRepeatKeepsTheClosePending_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("said");
        QTest::newRow("no reply") << "drop" << SharedFunctions::noReplyText(SharedFunctions::NoReply::connection);
        QTest::newRow("refused by the server") << "refused"
                                               << "POS.PartialClose retornou ERRO.";
        QTest::newRow("the entry changed since the check: nothing sent") << "changed"
                                                                         << "Este fecho mudou";
    }

    void failedRepeatKeepsTheClosePending()
    {
        QFETCH(QString, failure);
        QFETCH(QString, said);
        auto store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(store);
        _issue = false;
        _partialReply = FakeBackend::drop();
        QVERIFY(run(PosService::partialClosePOS(_session(CloseFixtures::firstSession), CloseFixtures::partialClose()))
                    .errorAs<PosCloseUncertainException>());
        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const auto noHistory = [](GlobalData, QString) -> QCoro::Task<std::optional<QList<PosHistoryDocument>>> {
            co_return std::nullopt;
        };
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close, noHistory)).value;
        QVERIFY(PosPendingCloseReview::canRepeat(check));
        if (failure == u"refused")
            _partialReply = FakeBackend::ok(
                FakeBackend::mobResult(CloseFixtures::ackXml(close.comId, QStringLiteral("ERRO"))));
        if (failure == u"changed")
            store->values.insert(close.key, close.entryText + QStringLiteral(" "));

        const auto repeated = run(PosPendingCloseReview::repeat(session, check));
        const std::optional<PosPendingCloseRefused> refused = repeated.errorAs<PosPendingCloseRefused>();
        QVERIFY(refused);
        QVERIFY2(refused->message().contains(said), qPrintable(refused->message()));
        QCOMPARE(_closesReceived(), failure == u"changed" ? 1 : 2);
        const QList<PosPendingCloseRecord> after = *run(PosPendingCloseReview::pending(session)).value;
        QCOMPARE(after.size(), 1);
        QVERIFY(!after.first().response);
        QCOMPARE(after.first().comId, close.comId);
    }

    void coversClose_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<bool>("covers");
        QTest::newRow("a document of an hour before") << QStringList{"2026-03-02 11:00:00"} << true;
        QTest::newRow("only later documents") << QStringList{"2026-03-02 12:31:00", "2026-03-02 13:00:00"} << false;
        QTest::newRow("within the clock margin") << QStringList{"2026-03-02 12:25:00"} << false;
        QTest::newRow("no dates") << QStringList{"", "ontem"} << false;
        QTest::newRow("no documents") << QStringList{} << false;
    }

    void coversClose()
    {
        QFETCH(QStringList, dates);
        QFETCH(bool, covers);
        QList<PosHistoryDocument> documents;
        for (const QString &date : std::as_const(dates)) {
            PosHistoryDocument document;
            document.date = date;
            documents.append(document);
        }
        const QDateTime recorded = QDateTime(QDate(2026, 3, 2), QTime(12, 30)).toUTC();
        QCOMPARE(PosPendingCloseReview::coversClose(documents, recorded), covers);
        QVERIFY(!PosPendingCloseReview::coversClose(documents, QDateTime()));
    }

    void mayBe_data()
    {
        QTest::addColumn<PosHistoryDocument>("document");
        QTest::addColumn<bool>("match");
        QTest::newRow("the close's own ticket") << _document("77", "FT", "B", "99,00", "") << true;
        QTest::newRow("a new ticket, same type, series, total and customer")
            << _document("501", " fr ", "a", "5.10", "PT 501 964 843") << true;
        QTest::newRow("no tax number on the history row") << _document("501", "FR", "A", "5,10", "") << true;
        QTest::newRow("another total") << _document("501", "FR", "A", "5,11", "501964843") << false;
        QTest::newRow("another type") << _document("501", "FS", "A", "5,10", "501964843") << false;
        QTest::newRow("another customer") << _document("501", "FR", "A", "5,10", "123456789") << false;
        QTest::newRow("no total") << _document("501", "FR", "A", "", "501964843") << false;
    }

    void mayBe()
    {
        QFETCH(PosHistoryDocument, document);
        QFETCH(bool, match);
        PosPendingCloseRecord close;
        close.ticket = QStringLiteral("77");
        close.summary = {.table = "12",
                         .documentType = "FR",
                         .series = "A",
                         .amount = "5.10",
                         .total = "5,10",
                         .taxId = "501964843",
                         .customerName = {},
                         .lineCount = 2};
        QCOMPARE(PosPendingCloseReview::mayBe(close, document), match);
    }

    // What cannot be decided is not decided; what changed meanwhile is not
    // touched; a close on its way cannot be reviewed.
    void nothingIsForgottenBlindly()
    {
        _delayMs = 1500;
        _issue = false;
        const GlobalData session = _session();
        QCoro::Task<std::optional<PosPartialCloseAck>> running = PosService::partialClosePOS(
            session, CloseFixtures::partialClose());
        QTRY_COMPARE(_closesReceived(), 1);
        PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        QVERIFY(close.running);
        QVERIFY(run(PosPendingCloseReview::check(session, close)).errorAs<PosPendingCloseRefused>());
        QVERIFY(!run(PosCloseAttemptStore::forget(close)).value.value());
        QVERIFY(run(std::move(running)).ok());

        // A close left pending (the same entry, in a store of its own).
        close.running = false;
        auto store = std::make_shared<MemorySecureStore>();
        store->values.insert(close.key, close.entryText);
        SecureStore::setInstance(store);

        // The history cannot be read: nothing can be decided.
        const auto noHistory = [](GlobalData, QString) -> QCoro::Task<std::optional<QList<PosHistoryDocument>>> {
            co_return std::nullopt;
        };
        const PosPendingCloseCheck unknown = *run(PosPendingCloseReview::check(session, close, noHistory)).value;
        QCOMPARE(unknown.finding, PosPendingCloseFinding::unavailable);
        QVERIFY(run(PosPendingCloseReview::confirm(unknown)).errorAs<PosPendingCloseRefused>());
        QVERIFY(run(PosPendingCloseReview::discard(unknown)).errorAs<PosPendingCloseRefused>());

        // Checked, then the entry changed: refused, and the entry stays.
        const PosPendingCloseCheck checked = *run(PosPendingCloseReview::check(session, close)).value;
        QCOMPARE(checked.finding, PosPendingCloseFinding::notFound);
        store->values.insert(close.key, close.entryText + QStringLiteral(" "));
        QVERIFY(run(PosPendingCloseReview::discard(checked)).errorAs<PosPendingCloseRefused>());
        QVERIFY(store->values.contains(close.key));
    }

    void acceptedCloseNeedsNoHistory()
    {
        const GlobalData session = _session();
        QVERIFY(run(PosService::partialClosePOS(session, CloseFixtures::partialClose())).ok());
        // The point of sale stopped before its receipt: the reply is kept.
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        QVERIFY(close.response.has_value());
        bool asked = false;
        const auto history = [&asked](GlobalData, QString) -> QCoro::Task<std::optional<QList<PosHistoryDocument>>> {
            asked = true;
            co_return QList<PosHistoryDocument>();
        };
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close, history)).value;
        QVERIFY(!asked);
        QCOMPARE(check.finding, PosPendingCloseFinding::accepted);
        QCOMPARE(check.issuedTicket, QStringLiteral("501"));
        QVERIFY(PosPendingCloseReview::findingText(check).contains(QStringLiteral("501")));
        QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
        QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());
    }

    // An entry that no longer reads refuses every close of its ticket; it is
    // listed and settled like any other.
    void damagedEntryIsSettledLikeAnyOther()
    {
        auto store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(store);
        _issue = false;
        QVERIFY(run(PosService::partialClosePOS(_session(), CloseFixtures::partialClose())).ok());
        store->values.insert(PosCloseAttemptStore::_key(_session(), QStringLiteral("77")),
                             QStringLiteral("{\"fingerprint\":"));
        QVERIFY(run(PosService::partialClosePOS(_session(), CloseFixtures::partialClose())).error);

        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(_session())).value->value(0);
        QVERIFY(!close.readable);
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(_session(), close)).value;
        QCOMPARE(check.finding, PosPendingCloseFinding::notFound);
        QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
        QVERIFY(run(PosService::partialClosePOS(_session(), CloseFixtures::partialClose())).ok());
        QCOMPARE(_closesReceived(), 2);
    }

    void listedOnlyForTheirServerAndCompany()
    {
        auto store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(store);
        QVERIFY(run(PosService::partialClosePOS(_session(), CloseFixtures::partialClose())).ok());
        const GlobalData otherCompany = CloseFixtures::session(_backend.url(), CloseFixtures::laterSession, "2");
        QVERIFY(run(PosPendingCloseReview::pending(otherCompany)).value->isEmpty());
        QCOMPARE(run(PosPendingCloseReview::pending(_session())).value->size(), 1);

        // An index item whose entry never came (a crash between the two
        // writes; nothing was sent) is dropped.
        store->values.remove(PosCloseAttemptStore::_key(_session(), QStringLiteral("77")));
        QVERIFY(run(PosPendingCloseReview::pending(_session())).value->isEmpty());
        QVERIFY(!store->values.contains(PosCloseAttemptStore::indexKey));
    }
};

QTEST_GUILESS_MAIN(TestPosPendingCloseReview)
#include "tst_pos_pending_close_review.moc"
