// The way out of a close left pending: found again after a restart,
// checked against the server's history, and confirmed or discarded only on
// what the history shows and the user's word. The crash test kills a real
// point of sale mid-close.
#include "fake_backend.h"
#include "file_secure_store.h"
#include "pos_close_fixtures.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/close/pos_pending_close_review.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/transport/shared_functions.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(PosHistoryDocument)
Q_DECLARE_METATYPE(PosPendingCloseFinding)
Q_DECLARE_METATYPE(PosPendingCloseReview::Match)

using TestSupport::run;

namespace {

// The document the server issues for the fixture's close: a partial close
// gets a ticket of its own, a whole close keeps the ticket. Paid as the
// close was: the close's payment type, and what its payments come to.
Row _issuedDocument(const QString &ticket = QStringLiteral("501"))
{
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss");
    return Row{{"Talao", ticket},        {"Tipo_Documento", "FR"},        {"Serie", "A"},
               {"Numero_Documento", "15"}, {"Valor_Total", "5,10"},        {"Contribuinte", "PT501964843"},
               {"Mesa", "12"},            {"Data", now},                   {"Payment_Type", "N"},
               {"Valor_Pago", "5,10"}};
}

// Another terminal's close of all that ticket 77 holds, for the fixture
// close's very total, type and series, on its table: stamped (or not) as
// `stamp` says, paid (or not) with `paymentType`.
Row _sameTicketClosedElsewhere(const QString &stamp, const QString &paymentType)
{
    Row row{{"Talao", "77"},          {"Tipo_Documento", "FR"}, {"Serie", "A"}, {"Numero_Documento", "16"},
            {"Valor_Total", "5,10"}, {"Mesa", "12"}};
    const QDateTime now = QDateTime::currentDateTime();
    if (stamp == u"before")
        row.insert(QStringLiteral("Data"), now.addSecs(-10 * 60).toString(u"yyyy-MM-dd HH:mm:ss"));
    else if (stamp == u"since")
        row.insert(QStringLiteral("Data"), now.addSecs(90).toString(u"yyyy-MM-dd HH:mm:ss"));
    if (!paymentType.isEmpty()) {
        row.insert(QStringLiteral("Payment_Type"), paymentType);
        row.insert(QStringLiteral("Valor_Pago"), QStringLiteral("5,10"));
    }
    return row;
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

// A sale made hours before the close, on another ticket, of the very
// amount, type, series and customer of the fixture's close: it is never
// that close.
Row _earlierSameSale()
{
    const QString date = QDateTime::currentDateTime().addSecs(-3 * 3600).toString(u"yyyy-MM-dd HH:mm:ss");
    return Row{{"Talao", "480"},        {"Tipo_Documento", "FR"},        {"Serie", "A"}, {"Numero_Documento", "9"},
               {"Valor_Total", "5,10"}, {"Contribuinte", "PT501964843"}, {"Mesa", "5"},  {"Data", date}};
}

// A sale of the fixture close's amount, type, series and customer made on
// `table` after the close, from another ticket: never that close.
Row _laterSameSale(const QString &table)
{
    const QString date = QDateTime::currentDateTime().addSecs(60).toString(u"yyyy-MM-dd HH:mm:ss");
    return Row{{"Talao", "117"},        {"Tipo_Documento", "FR"},        {"Serie", "A"},  {"Numero_Documento", "18"},
               {"Valor_Total", "5,10"}, {"Contribuinte", "PT501964843"}, {"Mesa", table}, {"Data", date}};
}

// Another terminal's close of what ticket 77 holds, whole, after the
// close: 3,80 once the close took its 5,10, else 8,90. Of the close's type
// and series, on its table, without a customer: only the total and the
// ticket tell it from the close's document.
Row _ticketClosedElsewhere(bool afterTheClose)
{
    const QString date = QDateTime::currentDateTime().addSecs(90).toString(u"yyyy-MM-dd HH:mm:ss");
    return Row{{"Talao", "77"},
               {"Tipo_Documento", "FR"},
               {"Serie", "A"},
               {"Numero_Documento", "16"},
               {"Valor_Total", afterTheClose ? "3,80" : "8,90"},
               {"Mesa", "12"},
               {"Data", date}};
}

// A line of ticket 77 as the server's open ticket lists it.
Row _ticketLine(const QString &number, const QString &quantity)
{
    return Row{{"Talao", "77"}, {"Mesa", "12"}, {"Numero_Linha", number}, {"Quantidade", quantity}};
}

// How the server answers the history read.
enum class History { listing, html, noRows, laterOnly };

// What the user does next with a close left pending.
enum class Next { confirm, repeat, closeAgain, discard, settle };

// A sale made before the restart: none, one of the same amount on another
// table or on the close's own table, or the close's ticket closed whole
// on another terminal.
enum class LaterSale { none, otherTable, sameTable, ticketClosed };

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
Q_DECLARE_METATYPE(Next)
Q_DECLARE_METATYPE(LaterSale)

class TestPosPendingCloseReview : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    RowList _documents; // the server's documents, newest last
    RowList _earlier; // documents of the day before the close
    RowList _later; // other sales made since the close
    QSet<QString> _issuedComIds; // a close whose ComId the server has seen is never issued again
    History _history = History::listing;
    bool _issue = true; // whether the server issues a document for a close it receives
    bool _hold = false; // whether it keeps the reply to itself
    int _delayMs = 0; // how long it takes to answer
    std::optional<FakeBackend::Reply> _partialReply; // in place of the partial close's acknowledgement
    // The server takes its time: the client gives up (the connection is
    // dropped) and the server commits later, in `_commitLate`.
    bool _late = false;
    QList<std::pair<FakeBackend::Request, QString>> _lateCloses;
    bool _ticketClosed = false; // a whole close of ticket 77 was issued
    bool _linesTaken = false; // a partial close took lines of ticket 77
    bool _openTicketsLost = false; // the open tickets' read gets no reply
    std::shared_ptr<MemoryPreferenceStore> _preferences;
    std::unique_ptr<QTemporaryDir> _journalFolder; // each test's own close journal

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
            // Numbered in order from FR A/15.
            Row issued = _issuedDocument(ticket);
            issued.insert(QStringLiteral("Numero_Documento"), QString::number(14 + _issuedComIds.size()));
            _documents.append(issued);
            (ticket == u"77" ? _ticketClosed : _linesTaken) = true;
        }
    }
    void _commitLate()
    {
        for (const auto &[request, ticket] : std::as_const(_lateCloses))
            _issueOnce(request, ticket);
        _lateCloses.clear();
    }
    // The server's close limit has passed since every close was recorded.
    void _pastServerLimit()
    {
        _preferences->values.insert(PosPendingCloseReview::serverCloseLimitKey, QStringLiteral("0"));
    }
    // Ticket 77 as the server holds it open: two bicas of three and a tosta,
    // less what a partial close took; gone once closed whole.
    RowList _openLines() const
    {
        if (_ticketClosed)
            return {};
        if (_linesTaken)
            return {_ticketLine(QStringLiteral("1"), QStringLiteral("1"))};
        return {_ticketLine(QStringLiteral("1"), QStringLiteral("3")), _ticketLine(QStringLiteral("2"), QStringLiteral("1"))};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_backend.listenTrusted());
        _backend.setMobResponder(QStringLiteral("POS.PartialClose"), [this](const FakeBackend::Request &request) {
            if (_late) {
                _lateCloses.append({request, QStringLiteral("501")});
                return FakeBackend::drop();
            }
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
            if (_late) {
                _lateCloses.append({request, QStringLiteral("77")});
                return FakeBackend::drop();
            }
            _issueOnce(request, QStringLiteral("77"));
            if (_hold)
                return FakeBackend::never();
            return CloseFixtures::wholeAck(request);
        });
        _backend.setMobResponder(QStringLiteral("POS.Get"), [this](const FakeBackend::Request &request) {
            const QString version = request.elementText(QStringLiteral("Version"));
            if (version == u"0.1") {
                if (_openTicketsLost)
                    return FakeBackend::drop();
                // The open tickets.
                RowList open;
                if (!_openLines().isEmpty())
                    open.append(Row{{"Talao", "77"}, {"Mesa", "12"}, {"Total", "8,90"}});
                return FakeBackend::ok(FakeBackend::mobRows(open));
            }
            if (version == u"1.0") {
                const bool ours = request.elementText(QStringLiteral("Query")) == u"77";
                return FakeBackend::ok(FakeBackend::mobRows(ours ? _openLines() : RowList()));
            }
            if (version == u"2.0") {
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
            return FakeBackend::ok(FakeBackend::mobRows(_documents + _later + _earlier));
        });
    }

    void init()
    {
        _backend.clearRequests();
        _documents.clear();
        _issuedComIds.clear();
        _earlier = {_otherDocument(1, -120), _earlierSameSale()};
        _later.clear();
        _history = History::listing;
        _issue = true;
        _hold = false;
        _delayMs = 0;
        _partialReply.reset();
        _late = false;
        _lateCloses.clear();
        _ticketClosed = false;
        _linesTaken = false;
        _openTicketsLost = false;
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
        _journalFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(_journalFolder->isValid());
        PosCloseJournal::setPath(_journalFolder->filePath(QStringLiteral("pos-close-journal.json")));
    }

    void cleanup() { PosCloseJournal::setPath({}); }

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
        environment.insert(QStringLiteral("BREVANT_CLOSE_CRASH_JOURNAL"), PosCloseJournal::currentPath());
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
        // Another sale of the ticket waits for the pending close.
        PosPartialCloseRequest other = CloseFixtures::partialClose();
        other.lines[0].selectedQuantity = 1;
        QVERIFY(run(PosCloseService::partialClosePOS(session, other)).errorAs<PosCloseUncertainException>());
        QCOMPARE(_closesReceived(), 1);
        _pastServerLimit();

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
            const auto again = run(PosCloseService::partialClosePOS(session, CloseFixtures::partialClose()));
            QVERIFY(again.ok());
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        }
        QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());
        QCOMPARE(_documents.size(), 1);
    }

    // Killed at each point of a close, whole or partial (its record written
    // and the request not yet sent; sent and not committed; the server
    // committed it and the reply was lost; the accepted reply stored, no
    // receipt yet), then started again under a new session, on a history
    // that already holds an earlier sale of the same amount on another
    // ticket, and at times a later one, on another table or on the close's
    // own: whatever the history answers and whatever the user does next, the
    // close ends with exactly one document on the server and its receipt
    // made from the server's data. Another table's sale is never the close;
    // one on its table that does not name it, while the ticket still holds
    // the close's lines, cannot be told from it: it is shown, never
    // confirmed, and the same request tells. "No document" leads to a
    // discard only once the server's close limit has passed and the ticket
    // still holds the close's lines (the close is then made anew);
    // otherwise the same request goes again under its first ComId, from the
    // review or by closing the ticket again, and the server never issues a
    // ComId twice. A partial close whose ticket another terminal closed
    // whole is never taken for that close: committed, its own document is
    // confirmed; not, it is settled without one.
    void crashAtEachPointNeverDoubles_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("point");
        QTest::addColumn<History>("history");
        QTest::addColumn<bool>("pastLimit");
        QTest::addColumn<PosPendingCloseFinding>("finding");
        QTest::addColumn<Next>("next");
        QTest::addColumn<LaterSale>("later");
        const auto notFound = PosPendingCloseFinding::notFound;
        const auto found = PosPendingCloseFinding::found;
        const auto unknown = PosPendingCloseFinding::unknown;
        const auto unavailable = PosPendingCloseFinding::unavailable;
        const auto none = LaterSale::none;
        const auto otherTable = LaterSale::otherTable;
        for (const bool whole : {false, true}) {
            const char *kind = whole ? "whole" : "partial";
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s close, %s", kind, name);
            };
            row("before sending, history of the day, within the server's limit: closed again under its ComId")
                << whole << "before" << History::listing << false << notFound << Next::closeAgain << none;
            row("before sending, history of the day, within the server's limit: sent again")
                << whole << "before" << History::listing << false << notFound << Next::repeat << none;
            row("before sending, history of the day, past the server's limit: discarded, closed anew")
                << whole << "before" << History::listing << true << notFound << Next::discard << none;
            row("before sending, HTML page: sent again")
                << whole << "before" << History::html << false << unavailable << Next::repeat << none;
            row("before sending, no rows: closed again under its ComId")
                << whole << "before" << History::noRows << false << unknown << Next::closeAgain << none;
            row("committed, history of the day: confirmed")
                << whole << "committed" << History::listing << false << found << Next::confirm << none;
            row("committed, history of the day, past the server's limit: confirmed")
                << whole << "committed" << History::listing << true << found << Next::confirm << none;
            row("committed, HTML page: sent again")
                << whole << "committed" << History::html << false << unavailable << Next::repeat << none;
            row("committed, no rows: sent again")
                << whole << "committed" << History::noRows << false << unknown << Next::repeat << none;
            row("committed, no rows: closed again under its ComId")
                << whole << "committed" << History::noRows << false << unknown << Next::closeAgain << none;
            row("committed, beyond the latest 50: sent again")
                << whole << "committed" << History::laterOnly << false << unknown << Next::repeat << none;
            row("accepted reply stored, HTML page: confirmed") << whole << "accepted" << History::html << false
                                                              << PosPendingCloseFinding::accepted << Next::confirm
                                                              << none;
            // Another table sells the same amount before the restart.
            row("before sending, another table's sale since: sent again")
                << whole << "before" << History::listing << false << notFound << Next::repeat << otherTable;
            row("before sending, another table's sale since, past the server's limit: discarded, closed anew")
                << whole << "before" << History::listing << true << notFound << Next::discard << otherTable;
            row("sent, not committed, another table's sale since: sent again")
                << whole << "uncommitted" << History::listing << false << notFound << Next::repeat << otherTable;
            row("sent, not committed, another table's sale since: closed again under its ComId")
                << whole << "uncommitted" << History::listing << false << notFound << Next::closeAgain
                << otherTable;
            row("committed, another table's sale since: confirmed")
                << whole << "committed" << History::listing << false << found << Next::confirm << otherTable;
        }
        // A sale of the same amount on the close's own table, from another
        // ticket, while ticket 77 still holds the lines the close was to
        // take: a whole close's document would carry ticket 77, so it is
        // not that; a partial close's cannot be told from it.
        QTest::newRow("partial close, before sending, a sale on its table since: cannot tell, sent again")
            << false << "before" << History::listing << false << PosPendingCloseFinding::unlinked << Next::repeat
            << LaterSale::sameTable;
        QTest::newRow("partial close, sent, not committed, a sale on its table since: cannot tell, sent again")
            << false << "uncommitted" << History::listing << true << PosPendingCloseFinding::unlinked
            << Next::repeat << LaterSale::sameTable;
        QTest::newRow("whole close, sent, not committed, a sale on its table since: closed again under its ComId")
            << true << "uncommitted" << History::listing << false << PosPendingCloseFinding::notFound << Next::closeAgain
            << LaterSale::sameTable;
        // Another terminal closes whole what ticket 77 then holds: the
        // document on ticket 77 is that close's, never the partial close's.
        // Committed, the close's own document (on a ticket of its own) is
        // found by its sale; not committed, the ticket closed elsewhere is
        // said and the close goes without a receipt of its own.
        QTest::newRow("partial close, committed, the rest of its ticket closed elsewhere: its own document confirmed")
            << false << "committed" << History::listing << false << PosPendingCloseFinding::found << Next::confirm
            << LaterSale::ticketClosed;
        QTest::newRow("partial close, sent, not committed, its ticket closed elsewhere: settled without a document")
            << false << "uncommitted" << History::listing << true << PosPendingCloseFinding::closedElsewhere
            << Next::settle << LaterSale::ticketClosed;
    }

    void crashAtEachPointNeverDoubles()
    {
        QFETCH(bool, whole);
        QFETCH(QString, point);
        QFETCH(History, history);
        QFETCH(bool, pastLimit);
        QFETCH(PosPendingCloseFinding, finding);
        QFETCH(Next, next);
        QFETCH(LaterSale, later);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString storeFile = folder.filePath(QStringLiteral("secure-store.json"));
        const bool sent = point == u"committed" || point == u"uncommitted";
        _hold = sent;
        _issue = point != u"uncommitted";

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TlsTrust::environmentVariable), FakeBackend::trustedAuthority());
        environment.insert(QStringLiteral("BREVANT_CLOSE_CRASH_JOURNAL"), PosCloseJournal::currentPath());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{_backend.url().toString(), storeFile,
                              whole ? QStringLiteral("whole") : QStringLiteral("partial")};
        if (!sent)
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
        _issue = true;
        _history = history;
        if (later == LaterSale::otherTable || later == LaterSale::sameTable)
            _later = {_laterSameSale(later == LaterSale::otherTable ? QStringLiteral("7") : QStringLiteral("12"))};
        if (later == LaterSale::ticketClosed) {
            _later = {_ticketClosedElsewhere(!_documents.isEmpty())};
            _ticketClosed = true;
        }
        if (pastLimit)
            _pastServerLimit();
        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const auto checked = run(PosPendingCloseReview::check(session, close));
        QVERIFY(checked.ok());
        const PosPendingCloseCheck check = *checked.value;
        QCOMPARE(check.finding, finding);
        QCOMPARE(check.close.summary.whole, whole);
        QCOMPARE(check.close.summary.total, QStringLiteral("5,10"));
        const QString said = PosPendingCloseReview::findingText(check);
        if (finding == PosPendingCloseFinding::found) {
            // Only the close's own document: never the earlier sale, nor a later one.
            QCOMPARE(check.documents.size(), 1);
            QCOMPARE(check.documents.first().number, QStringLiteral("15"));
            QVERIFY2(said.contains(QStringLiteral("FR A/15")), qPrintable(said));
        }
        if (finding == PosPendingCloseFinding::unlinked) {
            // Shown with its table and ticket, never to be confirmed as the close's.
            QCOMPARE(check.documents.size(), 1);
            QCOMPARE(check.documents.first().number, QStringLiteral("18"));
            for (const char *text : {"FR A/18", "mesa 12", "talão 117"})
                QVERIFY2(said.contains(QString::fromUtf8(text)), qPrintable(said));
            QVERIFY(PosPendingCloseReview::documentTicket(check).isEmpty());
            QVERIFY(!PosPendingCloseReview::canConfirm(check));
            QVERIFY(run(PosPendingCloseReview::confirm(check)).errorAs<PosPendingCloseRefused>());
        } else {
            QVERIFY2(!said.contains(QStringLiteral("117")), qPrintable(said));
        }
        if (finding == PosPendingCloseFinding::closedElsewhere) {
            // The other close named, with its total; nothing offered as this close's.
            QCOMPARE(check.closedBy.size(), 1);
            for (const char *text : {"77", "FR A/16", "8,90"})
                QVERIFY2(said.contains(QString::fromUtf8(text)), qPrintable(said));
            QVERIFY(check.documents.isEmpty());
            QVERIFY(PosPendingCloseReview::documentTicket(check).isEmpty());
            QVERIFY(!PosPendingCloseReview::canConfirm(check));
            QVERIFY(run(PosPendingCloseReview::confirm(check)).errorAs<PosPendingCloseRefused>());
        } else if (later == LaterSale::ticketClosed) {
            QVERIFY2(!said.contains(QStringLiteral("FR A/16")) && !said.contains(QStringLiteral("3,80")),
                     qPrintable(said));
        }
        QCOMPARE(PosPendingCloseReview::canSettle(check), next == Next::settle);
        if (next != Next::settle)
            QVERIFY(run(PosPendingCloseReview::settle(check)).errorAs<PosPendingCloseRefused>());
        QCOMPARE(PosPendingCloseReview::canDiscard(check), next == Next::discard);
        QCOMPARE(PosPendingCloseReview::canRepeat(check), next == Next::repeat || next == Next::closeAgain);
        const auto closeAgain = [&]() -> std::optional<QString> {
            if (whole) {
                const bool closed = run(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                                 CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                                 QStringLiteral("0"), QString()))
                                        .ok();
                return closed ? std::optional<QString>(QStringLiteral("77")) : std::nullopt;
            }
            const auto closed = run(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(session),
                                                               CloseFixtures::partialCloseValues(),
                                                               QStringLiteral("77")));
            return closed.ok() ? std::optional<QString>(*closed.value) : std::nullopt;
        };

        QString receiptTicket; // the ticket the receipt is read from
        if (next != Next::discard) {
            // Nothing is dropped while the request may still commit.
            QVERIFY(run(PosPendingCloseReview::discard(check)).errorAs<PosPendingCloseRefused>());
        }
        if (next == Next::repeat) {
            // The same request, under its first ComId, in the new session.
            const auto repeated = run(PosPendingCloseReview::repeat(session, check));
            QVERIFY(repeated.ok());
            QCOMPARE(repeated.value->finding, PosPendingCloseFinding::accepted);
            receiptTicket = PosPendingCloseReview::documentTicket(*repeated.value);
            QVERIFY(run(PosPendingCloseReview::confirm(*repeated.value)).ok());
        } else if (next == Next::closeAgain) {
            // The user closes the same sale again: it goes as the pending
            // close's own request.
            const std::optional<QString> issued = closeAgain();
            QVERIFY(issued);
            receiptTicket = *issued;
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        } else if (next == Next::settle) {
            QCOMPARE(check.ticketHoldsLines, std::optional<bool>(false));
            QVERIFY(run(PosPendingCloseReview::settle(check)).ok());
        } else if (next == Next::discard) {
            QCOMPARE(check.ticketHoldsLines, std::optional<bool>(true));
            QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
            const std::optional<QString> issued = closeAgain();
            QVERIFY(issued);
            receiptTicket = *issued;
            QVERIFY(_closeRequests().last().comId != close.comId);
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        } else {
            receiptTicket = PosPendingCloseReview::documentTicket(check);
            QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
        }
        if (next == Next::repeat || next == Next::closeAgain) {
            const FakeBackend::Request again = _closeRequests().last();
            QCOMPARE(again.comId, close.comId);
            QCOMPARE(again.session, CloseFixtures::laterSession);
            if (point == u"committed") {
                const QByteArray first = _closeRequests().first().body;
                QCOMPARE(again.body,
                         QByteArray(first).replace(CloseFixtures::firstSession.toUtf8(),
                                                   CloseFixtures::laterSession.toUtf8()));
            }
        }
        QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());
        if (next == Next::settle) {
            // No document of the close, none made, nothing sent again, and
            // the other close is no late document of it.
            QVERIFY(_documents.isEmpty());
            QCOMPARE(_closesReceived(), 1);
            QVERIFY(receiptTicket.isEmpty());
            QVERIFY(run(PosPendingCloseReview::lateDocuments(session)).value->isEmpty());
            return;
        }

        // Exactly one document, and its receipt from the server's data.
        QCOMPARE(_documents.size(), 1);
        QCOMPARE(receiptTicket, _documents.first().value(QStringLiteral("Talao")));
        QCOMPARE(receiptTicket, whole ? QStringLiteral("77") : QStringLiteral("501"));
        const auto receipt = run(PosCloseFlow::issuedInvoice(session, receiptTicket, QStringLiteral("12")), 30000);
        QVERIFY(receipt.ok());
        QVERIFY(receipt.value->has_value());
        QCOMPARE((*receipt.value)->documentNumber, std::optional<QString>(QStringLiteral("15")));
    }

    // A partial close's ticket closed by another sale, and no document of
    // the close: it is settled without one only once the server can no
    // longer commit it and the ticket, read on the server, no longer holds
    // its lines. Until then it stays pending, the review says when to look
    // again, and the request is not offered again: the ticket it was made
    // on is gone. A ticket that still holds the close's lines was not
    // closed by that document, and "not found" holds.
    void ticketClosedElsewhereIsSettledOnlyOnceTheCloseCannotCommit_data()
    {
        QTest::addColumn<bool>("pastLimit");
        QTest::addColumn<bool>("ticketRead");
        QTest::addColumn<bool>("ticketClosed");
        QTest::addColumn<PosPendingCloseFinding>("finding");
        QTest::addColumn<QStringList>("said");
        const auto elsewhere = PosPendingCloseFinding::closedElsewhere;
        QTest::newRow("within the server's limit")
            << false << true << true << elsewhere
            << QStringList{"o servidor ainda pode concluir este fecho até", "Consulte-o de novo depois dessa hora",
                           "resolvido sem documento próprio"};
        QTest::newRow("past the limit, the ticket not read")
            << true << false << true << elsewhere
            << QStringList{"não foi possível ler o talão", "Consulte-o de novo quando o servidor responder",
                           "resolvido sem documento próprio"};
        QTest::newRow("past the limit, the ticket still holding the close's lines")
            << true << true << false << PosPendingCloseFinding::notFound << QStringList{"não mostra nenhum documento"};
    }

    void ticketClosedElsewhereIsSettledOnlyOnceTheCloseCannotCommit()
    {
        QFETCH(bool, pastLimit);
        QFETCH(bool, ticketRead);
        QFETCH(bool, ticketClosed);
        QFETCH(PosPendingCloseFinding, finding);
        QFETCH(QStringList, said);
        _issue = false;
        _partialReply = FakeBackend::drop();
        QVERIFY(run(PosCloseService::partialClosePOS(_session(CloseFixtures::firstSession), CloseFixtures::partialClose()))
                    .errorAs<PosCloseUncertainException>());
        _partialReply.reset();
        _later = {_ticketClosedElsewhere(false)};
        _ticketClosed = ticketClosed;
        _openTicketsLost = !ticketRead;
        if (pastLimit)
            _pastServerLimit();

        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close)).value;
        QCOMPARE(check.finding, finding);
        const QString text = PosPendingCloseReview::findingText(check);
        for (const QString &part : said)
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY(!PosPendingCloseReview::canSettle(check));
        QVERIFY(run(PosPendingCloseReview::settle(check)).errorAs<PosPendingCloseRefused>());
        QCOMPARE(run(PosPendingCloseReview::pending(session)).value->size(), 1);
        QCOMPARE(PosPendingCloseReview::canDiscard(check), finding == PosPendingCloseFinding::notFound);
        QVERIFY(!PosPendingCloseReview::canRepeat(check));
        if (finding == PosPendingCloseFinding::closedElsewhere) {
            QVERIFY2(text.contains(QStringLiteral("FR A/16")) && text.contains(QStringLiteral("8,90")),
                     qPrintable(text));
            QVERIFY(!PosPendingCloseReview::canConfirm(check));
            QVERIFY(run(PosPendingCloseReview::discard(check)).errorAs<PosPendingCloseRefused>());
            QVERIFY(run(PosPendingCloseReview::repeat(session, check)).errorAs<PosPendingCloseRefused>());
        } else {
            QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
        }
        QCOMPARE(_closesReceived(), 1);
    }

    // Another terminal's close of the close's ticket, for the close's very
    // total, type and series, counts as this close only where the history
    // tells them apart: paid as this close was, and issued since it was
    // made. Paid otherwise, or issued before the close, it is the ticket
    // closed elsewhere. A row that says neither how it was paid nor (or
    // only) when cannot be told from this close: the review says it cannot
    // tell whose close it was and asks the user to check the document
    // before settling. Neither is ever confirmed as this close, sent again,
    // or issued anew; once the close cannot commit it is settled, and the
    // close stays watched for.
    void closeOfTheTicketCountsAsThisOneOnlyWhereTheHistoryTells_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("stamp"); // the other close's: "before", "since" or none
        QTest::addColumn<QString>("paymentType"); // the other close's; none for this close's own document
        QTest::addColumn<PosPendingCloseFinding>("finding");
        QTest::addColumn<QStringList>("said");
        const auto elsewhere = PosPendingCloseFinding::closedElsewhere;
        const QStringList otherSale{"foi fechado por outro documento", "FR A/16"};
        const QStringList cannotTell{"não é possível saber se o fecho foi deste posto ou de outro", "FR A/16",
                                     "Verifique esse documento"};
        for (const bool whole : {false, true}) {
            const char *kind = whole ? "whole" : "partial";
            QTest::addRow("%s close: its own document, paid as it was, since it was made: this close", kind)
                << whole << "" << "" << PosPendingCloseFinding::found
                << QStringList{"corresponde a este fecho", "FR A/15"};
            QTest::addRow("%s close: another terminal's close of its ticket, paid otherwise: closed elsewhere", kind)
                << whole << "since" << "M" << elsewhere << otherSale;
            QTest::addRow("%s close: another terminal's close stamped before it was sent, paid alike: closed "
                          "elsewhere",
                          kind)
                << whole << "before" << "N" << elsewhere << otherSale;
            QTest::addRow("%s close: a close of its ticket without payments or time: cannot tell", kind)
                << whole << "" << "" << elsewhere << cannotTell;
            QTest::addRow("%s close: a close of its ticket since, without payments: cannot tell", kind)
                << whole << "since" << "" << elsewhere << cannotTell;
        }
    }

    void closeOfTheTicketCountsAsThisOneOnlyWhereTheHistoryTells()
    {
        QFETCH(bool, whole);
        QFETCH(QString, stamp);
        QFETCH(QString, paymentType);
        QFETCH(PosPendingCloseFinding, finding);
        QFETCH(QStringList, said);
        const bool own = finding == PosPendingCloseFinding::found;
        const GlobalData first = _session(CloseFixtures::firstSession);
        // The reply is lost; only this close's own document is ever committed.
        _issue = own;
        if (whole) {
            _late = true;
            run(_done(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(first), CloseFixtures::wholeCloseValues(),
                                               QStringLiteral("77"), QStringLiteral("0"), QString())));
            _late = false;
            _commitLate();
        } else {
            _partialReply = FakeBackend::drop();
            QVERIFY(run(PosCloseService::partialClosePOS(first, CloseFixtures::partialClose()))
                        .errorAs<PosCloseUncertainException>());
            _partialReply.reset();
        }
        QCOMPARE(_closesReceived(), 1);
        QCOMPARE(_documents.size(), own ? 1 : 0);
        if (!own) {
            _later = {_sameTicketClosedElsewhere(stamp, paymentType)};
            _ticketClosed = true;
        }
        _pastServerLimit();

        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close)).value;
        QCOMPARE(check.finding, finding);
        const QString text = PosPendingCloseReview::findingText(check);
        for (const QString &part : said)
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(PosPendingCloseReview::canConfirm(check), own);
        if (own) {
            QCOMPARE(check.documents.size(), 1);
            QCOMPARE(PosPendingCloseReview::documentTicket(check), whole ? QStringLiteral("77") : QStringLiteral("501"));
            QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
            QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());
            QCOMPARE(_documents.size(), 1);
            return;
        }
        // Never this close's document: nothing to confirm, no receipt, and
        // the request is not offered again on a ticket closed by a sale.
        QVERIFY(check.documents.isEmpty());
        QVERIFY(PosPendingCloseReview::documentTicket(check).isEmpty());
        QVERIFY(run(PosPendingCloseReview::confirm(check)).errorAs<PosPendingCloseRefused>());
        QVERIFY(!PosPendingCloseReview::canRepeat(check));
        const bool unknown = said.contains(QStringLiteral("Verifique esse documento"));
        QCOMPARE(check.closerUnknown, unknown);
        QCOMPARE(PosPendingCloseReview::settleWarning(check).contains(QStringLiteral("verificar esse documento")),
                 unknown);
        QVERIFY(PosPendingCloseReview::canSettle(check));
        QVERIFY(run(PosPendingCloseReview::settle(check)).ok());
        QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());
        const QList<PosDiscardedClose> watched = *run(PosCloseAttemptStore::discardedCloses()).value;
        QCOMPARE(watched.size(), 1);
        QCOMPARE(watched.first().comId, close.comId);
        QCOMPARE(_closesReceived(), 1);
        QVERIFY(_documents.isEmpty());
    }

    // A whole close on a device whose secure store fails (unavailable, or
    // giving up on a write that lands later), killed once the server has
    // committed it, then started again under a new session, the store
    // still failing or back, on a history that already holds an earlier
    // sale of the same amount: the close journal held it, the review lists
    // it once, and whatever the history answers and whatever the user does
    // next, the close ends with exactly one document and its receipt.
    void storeUnavailableKilledAfterTheCommit_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("storeBack");
        QTest::addColumn<History>("history");
        QTest::addColumn<PosPendingCloseFinding>("finding");
        QTest::addColumn<Next>("next");
        const auto found = PosPendingCloseFinding::found;
        QTest::newRow("store unavailable; still unavailable, history of the day: confirmed")
            << "nostore" << false << History::listing << found << Next::confirm;
        QTest::newRow("store unavailable; back, history of the day: confirmed")
            << "nostore" << true << History::listing << found << Next::confirm;
        QTest::newRow("store unavailable; still unavailable, HTML page: sent again")
            << "nostore" << false << History::html << PosPendingCloseFinding::unavailable << Next::repeat;
        QTest::newRow("store unavailable; back, no rows: closed again under its ComId")
            << "nostore" << true << History::noRows << PosPendingCloseFinding::unknown << Next::closeAgain;
        QTest::newRow("store unavailable; still unavailable, no rows: closed again under its ComId")
            << "nostore" << false << History::noRows << PosPendingCloseFinding::unknown << Next::closeAgain;
        QTest::newRow("store giving up on a write that lands; back, history of the day: confirmed")
            << "givenup" << true << History::listing << found << Next::confirm;
        QTest::newRow("store giving up on a write that lands; back, no rows: closed again under its ComId")
            << "givenup" << true << History::noRows << PosPendingCloseFinding::unknown << Next::closeAgain;
    }

    void storeUnavailableKilledAfterTheCommit()
    {
        QFETCH(QString, store);
        QFETCH(bool, storeBack);
        QFETCH(History, history);
        QFETCH(PosPendingCloseFinding, finding);
        QFETCH(Next, next);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString storeFile = folder.filePath(QStringLiteral("secure-store.json"));
        const QString journal = PosCloseJournal::currentPath();
        _hold = true;

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TlsTrust::environmentVariable), FakeBackend::trustedAuthority());
        environment.insert(QStringLiteral("BREVANT_CLOSE_CRASH_JOURNAL"), journal);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(BREVANT_CLOSE_CRASH_CHILD),
                    {_backend.url().toString(), storeFile, QStringLiteral("whole"), store});
        QVERIFY(child.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(_closesReceived(), 1, 60000);
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(_documents.size(), 1);
        const FakeBackend::Request sent = _closeRequests().first();

        // The journal held it before it left: the user's alone, no session.
        QVERIFY(QFile::exists(journal));
        QCOMPARE(QFile::permissions(journal) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QFile file(journal);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray held = file.readAll();
        QVERIFY(held.contains(sent.comId.toUtf8()));
        QVERIFY(!held.contains(CloseFixtures::firstSession.toUtf8()));
        const QString key = PosCloseAttemptStore::_key(_session(), QStringLiteral("77"));
        // A store that gave up on the entry's write holds a copy all the same.
        QCOMPARE(run(FileSecureStore(storeFile).read(key)).value->has_value(), store == u"givenup");

        // The next start, signed in again.
        if (storeBack) {
            SecureStore::setInstance(std::make_shared<FileSecureStore>(storeFile));
        } else {
            auto unavailable = std::make_shared<MemorySecureStore>();
            unavailable->unavailable = true;
            SecureStore::setInstance(unavailable);
        }
        _hold = false;
        _history = history;
        const GlobalData session = _session();
        const QList<PosPendingCloseRecord> listed = *run(PosPendingCloseReview::pending(session)).value;
        QCOMPARE(listed.size(), 1); // the store's late copy is no second close
        const PosPendingCloseRecord close = listed.first();
        QVERIFY(close.journaled);
        QCOMPARE(close.comId, sent.comId);
        QVERIFY(close.summary.whole);
        QCOMPARE(close.summary.total, QStringLiteral("5,10"));
        QVERIFY(!run(FileSecureStore(storeFile).read(key)).value->has_value());
        // Another sale of the ticket waits for it.
        PosCloseRequest other;
        other.ticket = QStringLiteral("77");
        other.documentType = QStringLiteral("FS");
        other.series = QStringLiteral("A");
        other.paymentType = QStringLiteral("N");
        other.amount = QStringLiteral("0");
        QVERIFY(run(PosCloseService::closePOS(session, other)).errorAs<PosCloseUncertainException>());
        QCOMPARE(_closesReceived(), 1);

        const auto checked = run(PosPendingCloseReview::check(session, close));
        QVERIFY(checked.ok());
        const PosPendingCloseCheck check = *checked.value;
        QCOMPARE(check.finding, finding);
        if (finding == PosPendingCloseFinding::found) {
            // Only the close's own document: never the earlier sale.
            QCOMPARE(check.documents.size(), 1);
            QCOMPARE(check.documents.first().number, QStringLiteral("15"));
        }
        QVERIFY(!PosPendingCloseReview::canDiscard(check));
        QVERIFY(run(PosPendingCloseReview::discard(check)).errorAs<PosPendingCloseRefused>());

        QString receiptTicket;
        if (next == Next::confirm) {
            receiptTicket = PosPendingCloseReview::documentTicket(check);
            QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
        } else if (next == Next::repeat) {
            const auto repeated = run(PosPendingCloseReview::repeat(session, check));
            QVERIFY(repeated.ok());
            QCOMPARE(repeated.value->finding, PosPendingCloseFinding::accepted);
            QVERIFY(repeated.value->close.journaled);
            receiptTicket = PosPendingCloseReview::documentTicket(*repeated.value);
            QVERIFY(run(PosPendingCloseReview::confirm(*repeated.value)).ok());
        } else {
            QVERIFY(run(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                 CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                 QStringLiteral("0"), QString()))
                        .ok());
            receiptTicket = QStringLiteral("77");
            // The store, still failing, keeps its part of the confirmation
            // back; the journal's is done.
            QCOMPARE(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok(), storeBack);
        }
        for (const FakeBackend::Request &request : _closeRequests())
            QCOMPARE(request.comId, sent.comId);
        if (next != Next::confirm)
            QCOMPARE(_closeRequests().last().session, CloseFixtures::laterSession);
        QVERIFY(!QFile::exists(journal));
        if (storeBack)
            QVERIFY(run(PosPendingCloseReview::pending(session)).value->isEmpty());

        // Exactly one document, and its receipt from the server's data.
        QCOMPARE(_documents.size(), 1);
        QCOMPARE(receiptTicket, QStringLiteral("77"));
        const auto receipt = run(PosCloseFlow::issuedInvoice(session, receiptTicket, QStringLiteral("12")), 30000);
        QVERIFY(receipt.ok());
        QVERIFY(receipt.value->has_value());
        QCOMPARE((*receipt.value)->documentNumber, std::optional<QString>(QStringLiteral("15")));
    }

    // The server holds the close past the client's limit (the client gives
    // up) and commits it later. Until its own limit has passed, the review
    // offers no discard, whatever the history shows; the user's next step
    // (closing again in the same session or after signing in, or the review
    // once the document shows) ends with that one document and its receipt.
    void lateCommitAfterTheClientGaveUp_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("step");
        for (const bool whole : {false, true}) {
            const char *kind = whole ? "whole" : "partial";
            QTest::addRow("%s close, closed again in the same session", kind) << whole << "same session";
            QTest::addRow("%s close, closed again after signing in", kind) << whole << "signed in";
            QTest::addRow("%s close, reviewed again", kind) << whole << "review";
        }
    }

    void lateCommitAfterTheClientGaveUp()
    {
        QFETCH(bool, whole);
        QFETCH(QString, step);
        const GlobalData first = _session(CloseFixtures::firstSession);
        PosCloseSetup wholeSetup = CloseFixtures::wholeCloseSetup(first);
        // The ticket is still on the table when read after the lost reply.
        wholeSetup.readTicket = []() -> QCoro::Task<PosCloseTicket> {
            co_return PosCloseTicket{.ticket = QStringLiteral("77"), .lines = {LinhaPos{}}};
        };
        _late = true;
        const auto gaveUp = whole
            ? run(_done(PosCloseFlow::closeWhole(wholeSetup, CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                 QStringLiteral("0"), QString())))
            : run(_done(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(first),
                                                   CloseFixtures::partialCloseValues(), QStringLiteral("77"))));
        QVERIFY(gaveUp.errorAs<ClassicCloseError>());
        QCOMPARE(_closesReceived(), 1);
        const QString comId = _closeRequests().first().comId;

        // Right after: the history (which reaches back past the close) shows
        // no document, yet the request may still commit.
        const GlobalData later = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(later)).value->value(0);
        const PosPendingCloseCheck early = *run(PosPendingCloseReview::check(later, close)).value;
        QCOMPARE(early.finding, PosPendingCloseFinding::notFound);
        QVERIFY(!early.pastServerLimit);
        QVERIFY(!PosPendingCloseReview::canDiscard(early));
        QVERIFY(PosPendingCloseReview::canRepeat(early));
        QVERIFY(run(PosPendingCloseReview::discard(early)).errorAs<PosPendingCloseRefused>());

        _commitLate();
        _late = false;
        QCOMPARE(_documents.size(), 1);
        const GlobalData session = step == u"same session" ? first : later;
        QString receiptTicket;
        if (step == u"review") {
            const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close)).value;
            QCOMPARE(check.finding, PosPendingCloseFinding::found);
            QCOMPARE(check.documents.size(), 1);
            receiptTicket = PosPendingCloseReview::documentTicket(check);
            QVERIFY(run(PosPendingCloseReview::confirm(check)).ok());
        } else if (whole) {
            QVERIFY(run(PosCloseFlow::closeWhole(CloseFixtures::wholeCloseSetup(session),
                                                 CloseFixtures::wholeCloseValues(), QStringLiteral("77"),
                                                 QStringLiteral("0"), QString()))
                        .ok());
            receiptTicket = QStringLiteral("77");
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        } else {
            const auto closed = run(PosCloseFlow::closePartial(CloseFixtures::partialCloseSetup(session),
                                                               CloseFixtures::partialCloseValues(),
                                                               QStringLiteral("77")));
            QVERIFY(closed.ok());
            receiptTicket = *closed.value;
            QVERIFY(run(PosCloseAttemptStore::confirm(session, QStringLiteral("77"))).ok());
        }
        for (const FakeBackend::Request &request : _closeRequests())
            QCOMPARE(request.comId, comId);
        QVERIFY(run(PosPendingCloseReview::pending(later)).value->isEmpty());
        QCOMPARE(_documents.size(), 1);
        QCOMPARE(receiptTicket, _documents.first().value(QStringLiteral("Talao")));
        const auto receipt = run(PosCloseFlow::issuedInvoice(later, receiptTicket, QStringLiteral("12")), 30000);
        QVERIFY(receipt.ok());
        QVERIFY(receipt.value->has_value());
    }

    // The reply was lost and the history holds two documents since the
    // close that may both be it: both are listed, no receipt is guessed,
    // and the same request under its ComId tells which one it is. One may
    // sit on the close's own ticket: the rest of it, closed on another
    // terminal for the close's very amount.
    void severalCandidatesAreListedAndTheRepeatTellsWhich_data()
    {
        QTest::addColumn<QString>("otherTicket");
        QTest::newRow("another ticket's sale of the same amount") << "502";
        QTest::newRow("the rest of the close's ticket closed for the same amount") << "77";
    }

    void severalCandidatesAreListedAndTheRepeatTellsWhich()
    {
        QFETCH(QString, otherTicket);
        _partialReply = FakeBackend::drop();
        QVERIFY(run(PosCloseService::partialClosePOS(_session(CloseFixtures::firstSession), CloseFixtures::partialClose()))
                    .errorAs<PosCloseUncertainException>());
        QCOMPARE(_documents.size(), 1);
        // Another terminal's sale of the same amount, a moment later.
        Row other = _issuedDocument(otherTicket);
        other.insert(QStringLiteral("Numero_Documento"), QStringLiteral("16"));
        _documents.append(other);
        _ticketClosed = otherTicket == u"77";
        _partialReply.reset();

        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close)).value;
        QCOMPARE(check.finding, PosPendingCloseFinding::found);
        QCOMPARE(check.documents.size(), 2);
        QVERIFY(PosPendingCloseReview::documentTicket(check).isEmpty());
        const QString said = PosPendingCloseReview::findingText(check);
        for (const QString &text : {QStringLiteral("FR A/15"), QStringLiteral("FR A/16"), QStringLiteral("talão 501"),
                                    QStringLiteral("talão ") + otherTicket, QStringLiteral("5,10")})
            QVERIFY2(said.contains(text), qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("dados fiscais")));
        QVERIFY(!PosPendingCloseReview::canDiscard(check));
        QVERIFY(PosPendingCloseReview::canRepeat(check));

        const auto repeated = run(PosPendingCloseReview::repeat(session, check));
        QVERIFY(repeated.ok());
        QCOMPARE(repeated.value->finding, PosPendingCloseFinding::accepted);
        QCOMPARE(PosPendingCloseReview::documentTicket(*repeated.value), QStringLiteral("501"));
        QVERIFY(run(PosPendingCloseReview::confirm(*repeated.value)).ok());
        QCOMPARE(_documents.size(), 2);
        const auto receipt = run(PosCloseFlow::issuedInvoice(session, QStringLiteral("501"), QStringLiteral("12")),
                                 30000);
        QVERIFY(receipt.ok());
        QCOMPARE((*receipt.value)->documentNumber, std::optional<QString>(QStringLiteral("15")));
    }

    // A close discarded (the server's limit taken as passed) that the
    // server commits after all is reported once the history shows it: by
    // its ComId on the row, or as a second document once the sale was
    // closed anew. A single document of the close made anew is no report.
    void discardedCloseShowingAfterAllIsReported_data()
    {
        QTest::addColumn<bool>("comIdOnTheRow");
        QTest::newRow("closed anew: two documents") << false;
        QTest::newRow("the history row carries its ComId") << true;
    }

    void discardedCloseShowingAfterAllIsReported()
    {
        QFETCH(bool, comIdOnTheRow);
        _late = true;
        QVERIFY(run(PosCloseService::partialClosePOS(_session(CloseFixtures::firstSession), CloseFixtures::partialClose()))
                    .errorAs<PosCloseUncertainException>());
        _late = false;
        _pastServerLimit();
        const GlobalData session = _session();
        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(session)).value->value(0);
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(session, close)).value;
        QVERIFY(PosPendingCloseReview::canDiscard(check));
        QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
        QVERIFY(run(PosPendingCloseReview::lateDocuments(session)).value->isEmpty());

        _commitLate();
        QCOMPARE(_documents.size(), 1);
        if (comIdOnTheRow) {
            _documents.first().insert(QStringLiteral("ComId"), close.comId);
        } else {
            QVERIFY(run(PosPendingCloseReview::lateDocuments(session)).value->isEmpty());
            QVERIFY(run(PosCloseService::partialClosePOS(session, CloseFixtures::partialClose())).ok());
            QCOMPARE(_documents.size(), 2);
        }
        const QList<PosLateDocument> late = *run(PosPendingCloseReview::lateDocuments(session)).value;
        QCOMPARE(late.size(), 1);
        QCOMPARE(late.first().close.comId, close.comId);
        QCOMPARE(late.first().documents.size(), _documents.size());
        const QString said = PosPendingCloseReview::lateDocumentText(late.first());
        QVERIFY2(said.contains(QStringLiteral("77")) && said.contains(QStringLiteral("FR A/15")), qPrintable(said));
        // Said once.
        QVERIFY(run(PosPendingCloseReview::acknowledge(late.first())).ok());
        QVERIFY(run(PosPendingCloseReview::lateDocuments(session)).value->isEmpty());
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
        QVERIFY(run(PosCloseService::partialClosePOS(_session(CloseFixtures::firstSession), CloseFixtures::partialClose()))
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

    // Recorded at 12:30 on table 12, paid 5,10 in cash; a document may be
    // the close only from 12:28 on, on that table (or one the row does not
    // say), paid as it was where the row says, and it names the close only
    // by what the row can carry: its ComId, the close's ticket with the
    // close's payments, or a source ticket that is the close's. A row on
    // the close's ticket that says otherwise than the close (its time or
    // payments; for a partial close its type, series, total or customer)
    // is that ticket closed elsewhere; one that says nothing of its
    // payments cannot be told from the close.
    void match_data()
    {
        using Match = PosPendingCloseReview::Match;
        QTest::addColumn<bool>("whole");
        QTest::addColumn<PosHistoryDocument>("document");
        QTest::addColumn<Match>("match");
        const auto at = [](PosHistoryDocument document, const char *date, const Row &raw = {},
                           const char *table = "") {
            document.date = QString::fromLatin1(date);
            document.raw = raw;
            document.table = QString::fromLatin1(table);
            return document;
        };
        const char *after = "2026-03-02 12:31:00";
        const Row cash{{"Payment_Type", "N"}, {"Valor_Pago", "5,10"}};
        QTest::newRow("the close's ticket, as the close, paid as it")
            << false << at(_document("77", "FR", "A", "5,10", "501964843"), after, cash) << Match::names;
        QTest::newRow("the close's ticket, as the close, saying nothing of its payments: cannot tell")
            << false << at(_document("77", "FR", "A", "5,10", "501964843"), after) << Match::cannotTell;
        QTest::newRow("the close's ticket, saying nothing for or against it: cannot tell")
            << false << at(_document("77", "", "", "", ""), after) << Match::cannotTell;
        QTest::newRow("the close's ticket, as the close but paid by card: closed elsewhere")
            << false << at(_document("77", "FR", "A", "5,10", ""), after, Row{{"Payment_Type", "V"}})
            << Match::closedElsewhere;
        QTest::newRow("the close's ticket, another total: closed elsewhere")
            << false << at(_document("77", "FR", "A", "8,90", ""), after, {}, "12") << Match::closedElsewhere;
        QTest::newRow("the close's ticket, another type and series: closed elsewhere")
            << false << at(_document("77", "FT", "B", "5,10", ""), after) << Match::closedElsewhere;
        QTest::newRow("the close's ticket, another customer: closed elsewhere")
            << false << at(_document("77", "FR", "A", "5,10", "123456789"), after) << Match::closedElsewhere;
        QTest::newRow("the close's ticket, another total, carrying the close's ComId")
            << false << at(_document("77", "FR", "A", "8,90", ""), after, Row{{"ComId", "C-1"}}) << Match::names;
        QTest::newRow("a whole close, its own ticket, paid as it, whatever else it says")
            << true << at(_document("77", "FT", "B", "99,00", ""), after, cash) << Match::names;
        QTest::newRow("a whole close, its own ticket, paid as it, named by its label")
            << true << at(_document("77", "FR", "A", "5,10", ""), after, Row{{"Forma_Pagamento", "dinheiro"}})
            << Match::names;
        QTest::newRow("a whole close, its own ticket, paid as it, a minute before it was recorded (clocks)")
            << true << at(_document("77", "FR", "A", "5,10", ""), "2026-03-02 12:29:00", cash) << Match::names;
        QTest::newRow("a whole close, its own ticket, paid another amount: closed elsewhere")
            << true << at(_document("77", "FR", "A", "5,10", ""), after, Row{{"Payment_Type", "N"}, {"Valor_Pago", "4,00"}})
            << Match::closedElsewhere;
        QTest::newRow("a whole close, its own ticket, paid in several parts: closed elsewhere")
            << true << at(_document("77", "FR", "A", "5,10", ""), after, Row{{"Payment_Type", "X"}})
            << Match::closedElsewhere;
        QTest::newRow("a whole close, its own ticket, paid as it, no date: cannot tell")
            << true << at(_document("77", "FR", "A", "5,10", ""), "", cash) << Match::cannotTell;
        QTest::newRow("a new ticket, same type, series, total and customer")
            << false << at(_document("501", " fr ", "a", "5.10", "PT 501 964 843"), after) << Match::sameSale;
        QTest::newRow("no tax number on the history row")
            << false << at(_document("501", "FR", "A", "5,10", ""), after) << Match::sameSale;
        QTest::newRow("within the clock margin")
            << false << at(_document("501", "FR", "A", "5,10", ""), "2026-03-02 12:28:30") << Match::sameSale;
        QTest::newRow("the same sale on the close's table, written with a leading zero")
            << false << at(_document("501", "FR", "A", "5,10", ""), after, {}, "012") << Match::sameSale;
        QTest::newRow("the same sale on another table")
            << false << at(_document("117", "FR", "A", "5,10", "501964843"), after, {}, "7") << Match::none;
        QTest::newRow("the close's ticket, but on another table")
            << true << at(_document("77", "FR", "A", "5,10", ""), after, {}, "7") << Match::none;
        QTest::newRow("an earlier sale of the same amount on another ticket")
            << false << at(_document("480", "FR", "A", "5,10", "501964843"), "2026-03-02 09:15:00") << Match::none;
        QTest::newRow("the close's ticket, issued before the close: closed elsewhere")
            << true << at(_document("77", "FR", "A", "5,10", "501964843"), "2026-03-02 12:00:00", cash)
            << Match::closedElsewhere;
        QTest::newRow("no date") << false << at(_document("501", "FR", "A", "5,10", "501964843"), "") << Match::none;
        QTest::newRow("another total")
            << false << at(_document("501", "FR", "A", "5,11", "501964843"), after) << Match::none;
        QTest::newRow("another type")
            << false << at(_document("501", "FS", "A", "5,10", "501964843"), after) << Match::none;
        QTest::newRow("another customer")
            << false << at(_document("501", "FR", "A", "5,10", "123456789"), after) << Match::none;
        QTest::newRow("no total") << false << at(_document("501", "FR", "A", "", "501964843"), after) << Match::none;
        QTest::newRow("a whole close, another ticket of the same amount")
            << true << at(_document("78", "FR", "A", "5,10", "501964843"), after) << Match::none;
        QTest::newRow("a whole close, its own ticket, saying nothing of its payments: cannot tell")
            << true << at(_document("77", "FR", "A", "5,10", ""), after) << Match::cannotTell;
        QTest::newRow("a new ticket, same type, series, total and customer, paid otherwise")
            << false << at(_document("501", "FR", "A", "5,10", ""), after, Row{{"Payment_Type", "M"}}) << Match::none;
        QTest::newRow("the row names the close's ticket as its source")
            << false << at(_document("501", "FR", "A", "5,10", ""), after, Row{{"Talao_Origem", "77"}}) << Match::names;
        QTest::newRow("the row names another source ticket")
            << false << at(_document("501", "FR", "A", "5,10", ""), after, Row{{"Talao_Origem", "78"}}) << Match::none;
        QTest::newRow("the row carries another close's ComId")
            << false << at(_document("501", "FR", "A", "5,10", ""), after, Row{{"ComId", "C-2"}}) << Match::none;
        QTest::newRow("the row carries the close's ComId, whatever its date and table")
            << false << at(_document("501", "FR", "A", "9,99", ""), "", Row{{"ComId", "C-1"}}, "7") << Match::names;
    }

    void match()
    {
        using Match = PosPendingCloseReview::Match;
        QFETCH(bool, whole);
        QFETCH(PosHistoryDocument, document);
        QFETCH(Match, match);
        PosPendingCloseRecord close;
        close.ticket = QStringLiteral("77");
        close.comId = QStringLiteral("C-1");
        close.recordedAt = QDateTime(QDate(2026, 3, 2), QTime(12, 30)).toUTC();
        close.summary = {.table = "12",
                         .documentType = "FR",
                         .series = "A",
                         .amount = "5.10",
                         .total = "5,10",
                         .taxId = "501964843",
                         .customerName = {},
                         .lineCount = 2,
                         .whole = whole,
                         .linesBefore = {},
                         .payments = {{.type = "N", .amount = "5.10"}}};
        QCOMPARE(PosPendingCloseReview::match(close, document), match);
        QCOMPARE(PosPendingCloseReview::mayBe(close, document), match == Match::names || match == Match::sameSale);
    }

    // What cannot be decided is not decided; what changed meanwhile is not
    // touched; a close on its way cannot be reviewed.
    void nothingIsForgottenBlindly()
    {
        _delayMs = 1500;
        _issue = false;
        const GlobalData session = _session();
        QCoro::Task<std::optional<PosPartialCloseAck>> running = PosCloseService::partialClosePOS(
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
        _pastServerLimit();
        const PosPendingCloseCheck checked = *run(PosPendingCloseReview::check(session, close)).value;
        QCOMPARE(checked.finding, PosPendingCloseFinding::notFound);
        QVERIFY(PosPendingCloseReview::canDiscard(checked));
        store->values.insert(close.key, close.entryText + QStringLiteral(" "));
        QVERIFY(run(PosPendingCloseReview::discard(checked)).errorAs<PosPendingCloseRefused>());
        QVERIFY(store->values.contains(close.key));
    }

    void acceptedCloseNeedsNoHistory()
    {
        const GlobalData session = _session();
        QVERIFY(run(PosCloseService::partialClosePOS(session, CloseFixtures::partialClose())).ok());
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
        QVERIFY(run(PosCloseService::partialClosePOS(_session(), CloseFixtures::partialClose())).ok());
        store->values.insert(PosCloseAttemptStore::_key(_session(), QStringLiteral("77")),
                             QStringLiteral("{\"fingerprint\":"));
        QVERIFY(run(PosCloseService::partialClosePOS(_session(), CloseFixtures::partialClose())).error);

        const PosPendingCloseRecord close = run(PosPendingCloseReview::pending(_session())).value->value(0);
        QVERIFY(!close.readable);
        _pastServerLimit();
        const PosPendingCloseCheck check = *run(PosPendingCloseReview::check(_session(), close)).value;
        QCOMPARE(check.finding, PosPendingCloseFinding::notFound);
        QVERIFY(run(PosPendingCloseReview::discard(check)).ok());
        QVERIFY(run(PosCloseService::partialClosePOS(_session(), CloseFixtures::partialClose())).ok());
        QCOMPARE(_closesReceived(), 2);
    }

    void listedOnlyForTheirServerAndCompany()
    {
        auto store = std::make_shared<MemorySecureStore>();
        SecureStore::setInstance(store);
        QVERIFY(run(PosCloseService::partialClosePOS(_session(), CloseFixtures::partialClose())).ok());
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
