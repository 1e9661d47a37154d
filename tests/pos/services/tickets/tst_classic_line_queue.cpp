#include "fake_backend.h"
#include "pos_operation_test.h"

#include "pos/services/tickets/classic_line_queue.h"
#include "services/client/xml_request_writer.h"
#include "support/pause.h"
#include "support/task_starter.h"

#include <QCoroTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace std::chrono_literals;

namespace {

struct Sends {
    QStringList sent; // references, in the order sending began
    int inFlight = 0;
    int most = 0; // the most in flight at once
    QStringList failing; // references whose sending throws
};

QCoro::Task<> _send(std::shared_ptr<Sends> sends, ClassicPendingMutation mutation)
{
    sends->sent.append(mutation.article.code);
    sends->most = std::max(sends->most, ++sends->inFlight);
    QTimer timer;
    timer.start(10);
    co_await timer;
    --sends->inFlight;
    if (sends->failing.contains(mutation.article.code))
        throw std::runtime_error("refused");
}

QCoro::Task<> _read(std::shared_ptr<int> reads, int ms)
{
    ++*reads;
    QTimer timer;
    timer.start(ms);
    co_await timer;
}

QCoro::Task<> _nothing()
{
    co_return;
}

ClassicPendingMutation _tap(const QString &code)
{
    return {
        .article = {.code = code, .description = code}, .table = QStringLiteral("1"), .command = QStringLiteral("I")};
}

// A line as the sales screen queues it on a card terminal.
ClassicPendingMutation _cardTap(const QString &code)
{
    ClassicPendingMutation tap = _tap(code);
    tap.table = QStringLiteral("12");
    tap.price = QStringLiteral("0");
    tap.discount = QStringLiteral("0");
    tap.positionFlag = QStringLiteral("-1");
    tap.version = QStringLiteral("2.0");
    return tap;
}

// The entry's answer to an insertion: the request echoed, and its one line.
FakeBackend::Reply _entryReply(const FakeBackend::Request &request)
{
    XmlRequestWriter writer;
    writer.start(u"PosEntry")
        .element(u"Entry_Contract", u"1")
        .element(u"Status", u"OK")
        .element(u"ComId", request.comId)
        .element(u"Entry_Operation", u"Insert")
        .element(u"Table", request.elementText(QStringLiteral("Table")))
        .start(u"Lines")
        .start(u"Line")
        .element(u"Numero_Linha", u"1")
        .element(u"Numero_Linha_Documento", u"1")
        .element(u"Referencia", request.elementText(QStringLiteral("Reference")))
        .element(u"Descricao", u"Bica")
        .element(u"Quantidade", request.elementText(QStringLiteral("Quantity")))
        .element(u"Valor", u"1.50")
        .element(u"Valor_Linha_Total", u"4.50")
        .end()
        .end()
        .end();
    return FakeBackend::ok(FakeBackend::mobResult(writer.content()));
}

} // namespace

class TestClassicLineQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    void oneAtATimeInOrderAndOneReadAfterTheLast()
    {
        auto sends = std::make_shared<Sends>();
        sends->failing = {QStringLiteral("B")};
        auto reads = std::make_shared<int>(0);
        ClassicLineQueue queue([sends](ClassicPendingMutation m) { return _send(sends, std::move(m)); },
                               [reads] { return _read(reads, 10); });
        ManualClock clock;
        queue.setClock(&clock);
        QSignalSpy idle(&queue, &ClassicLineQueue::idle);
        QSignalSpy failed(&queue, &ClassicLineQueue::lineFailed);
        for (const char *code : {"A", "B", "C", "D"})
            queue.enqueue(_tap(QString::fromLatin1(code)));
        QCOMPARE(queue.pending(), 4);
        QVERIFY(idle.wait(TestSupport::waitLimitMs));
        QCOMPARE(sends->sent, (QStringList{"A", "B", "C", "D"})); // a failure does not stop the next
        QCOMPARE(sends->most, 1);
        QCOMPARE(failed.size(), 1); // and is not lost
        // The programmer's text stays in the log; the reason is the user's.
        QCOMPARE(failed.first().mid(0, 2), (QVariantList{"1", "B"}));
        // (the point of sale's texts are not loaded here: the key stands for its text)
        QCOMPARE(failed.first().at(2).toString(), QStringLiteral("commonUnexpectedError"));
        QSignalSpy refreshed(&queue, &ClassicLineQueue::refreshFinished);
        clock.advance(ClassicLineQueue::refreshDelay - 1ms);
        QCOMPARE(*reads, 0); // not before 450 ms have passed
        clock.advance(1ms);
        QCOMPARE(*reads, 1);
        QVERIFY(refreshed.wait(TestSupport::waitLimitMs));
        QVERIFY(!queue.refreshScheduled());
        clock.advance(ClassicLineQueue::refreshDelay);
        QCOMPARE(*reads, 1);
    }

    void drainedWaitsForTheLast()
    {
        auto sends = std::make_shared<Sends>();
        auto reads = std::make_shared<int>(0);
        ClassicLineQueue queue([sends](ClassicPendingMutation m) { return _send(sends, std::move(m)); },
                               [reads] { return _read(reads, 10); });
        bool drained = false;
        TaskStarter::start(&queue, queue.drained(), [&drained] { drained = true; });
        QVERIFY(drained); // nothing pending: at once
        queue.enqueue(_tap(QStringLiteral("A")));
        queue.enqueue(_tap(QStringLiteral("B")));
        drained = false;
        TaskStarter::start(&queue, queue.drained(), [&drained] { drained = true; });
        QVERIFY(!drained);
        QTRY_VERIFY(drained);
        QCOMPARE(queue.pending(), 0);
        QCOMPARE(sends->sent.size(), 2);
    }

    // Asked for during a read-back: exactly one more read.
    void refreshAskedDuringAReadGivesOneMore()
    {
        auto reads = std::make_shared<int>(0);
        ClassicLineQueue queue([](ClassicPendingMutation) { return _nothing(); },
                               [reads] { return _read(reads, 300); });
        ManualClock clock;
        queue.setClock(&clock);
        QSignalSpy refreshed(&queue, &ClassicLineQueue::refreshFinished);
        queue.scheduleRefresh();
        clock.advance(ClassicLineQueue::refreshDelay);
        QCOMPARE(*reads, 1);
        QVERIFY(queue.refreshRunning());
        queue.scheduleRefresh();
        queue.scheduleRefresh();
        clock.advance(ClassicLineQueue::refreshDelay); // the read still runs: it waits
        QCOMPARE(*reads, 1);
        QVERIFY(refreshed.wait(TestSupport::waitLimitMs));
        clock.advance(ClassicLineQueue::refreshDelay);
        QCOMPARE(*reads, 2);
        QVERIFY(refreshed.wait(TestSupport::waitLimitMs));
        QVERIFY(!queue.refreshScheduled());
        clock.advance(ClassicLineQueue::refreshDelay);
        QCOMPARE(*reads, 2);
    }

    // The session's queue against the server: each line one POS.Insert, in
    // tap order and never twice, the tap's values on the wire; a line the
    // server did not take is reported with the point of sale's words and the
    // next still goes; idle once, when the last has ended.
    void sessionQueueSendsEachLineOnce_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << FakeBackend::ok(FakeBackend::envelope(
            QStringLiteral("<MobResponse><Status>ERROR</Status><Error>Artigo bloqueado</Error></MobResponse>")))
                                 << ClassicPosRepository::writeRefusedMessage();
        QTest::newRow("no reply") << FakeBackend::drop() << ClassicPosRepository::unconfirmedMessage();
        QTest::newRow("web page") << FakeBackend::ok("<html><body>Em manutenção</body></html>")
                                  << ClassicPosRepository::unreadableConfirmationMessage();
    }

    void sessionQueueSendsEachLineOnce()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, reason);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobResponder(QStringLiteral("POS.Insert"), [reply](const FakeBackend::Request &request) {
            return request.elementText(QStringLiteral("Reference")) == u"B"
                ? reply
                : FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}}));
        });
        auto reads = std::make_shared<int>(0);
        ClassicLineQueue queue(PosOperationTest::session(backend), [reads] { return _read(reads, 1); });
        QSignalSpy idle(&queue, &ClassicLineQueue::idle);
        QSignalSpy failed(&queue, &ClassicLineQueue::lineFailed);
        ClassicPendingMutation first = _cardTap(QStringLiteral("A"));
        first.quantity = 2;
        first.price = QStringLiteral("3.00");
        first.discount = QStringLiteral("10.5");
        queue.enqueue(first);
        queue.enqueue(_cardTap(QStringLiteral("B")));
        queue.enqueue(_cardTap(QStringLiteral("C")));
        QVERIFY(idle.wait(TestSupport::waitLimitMs));
        QCOMPARE(idle.size(), 1);
        QCOMPARE(queue.pending(), 0);

        QStringList references;
        for (const FakeBackend::Request &request : backend.mobRequests(QStringLiteral("POS.Insert")))
            references.append(request.elementText(QStringLiteral("Reference")));
        QCOMPARE(references, (QStringList{"A", "B", "C"}));
        QCOMPARE(PosOperationTest::sent(backend.mobRequests(QStringLiteral("POS.Insert")).first()),
                 (QStringList{"Action=POS.Insert", "Version=2.0", "Query=", "Command=I", "Reference=A", "Quantity=2",
                              "Price=3.00", "Discount=10.5", "Table=12", "Position=-1"}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first(), (QVariantList{"12", "B", reason}));
        QTRY_COMPARE_WITH_TIMEOUT(*reads, 1, TestSupport::waitLimitMs); // then the ticket is read back once
    }

    // Thirty quick taps: each goes once, in tap order, on a connection of
    // its own (the one opened ahead while the line before was answered).
    void quickTapsEachGoOnceOnAConnectionOfTheirOwn()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.Insert"), FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}})));
        ClassicLineQueue queue(PosOperationTest::session(backend), [] { return _nothing(); });
        QSignalSpy idle(&queue, &ClassicLineQueue::idle);
        QSignalSpy failed(&queue, &ClassicLineQueue::lineFailed);
        QStringList tapped;
        for (int i = 0; i < 30; ++i) {
            tapped.append(QString::number(i));
            queue.enqueue(_cardTap(tapped.last()));
        }
        QVERIFY(idle.wait(TestSupport::waitLimitMs));
        QCOMPARE(failed.size(), 0);
        QStringList references;
        QSet<int> connections;
        for (const FakeBackend::Request &request : backend.mobRequests(QStringLiteral("POS.Insert"))) {
            references.append(request.elementText(QStringLiteral("Reference")));
            connections.insert(request.connection);
        }
        QCOMPARE(references, tapped);
        QCOMPARE(connections.size(), 30);
    }

    // On entry-only terminals a line goes to the table's entry, whose reply
    // brings its lines at once.
    void entryLinesComeWithTheReply()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobResponder(QStringLiteral("POS.Entry"), _entryReply);
        ClassicLineQueue queue(PosOperationTest::session(backend), [] { return _nothing(); });
        QSignalSpy idle(&queue, &ClassicLineQueue::idle);
        QSignalSpy failed(&queue, &ClassicLineQueue::lineFailed);
        QStringList read;
        connect(&queue, &ClassicLineQueue::entryLinesRead, this,
                [&read](const QString &table, const QList<LinhaPos> &lines) {
                    for (const LinhaPos &line : lines)
                        read.append(table + u':' + line.Referencia + u':' + line.Quantidade);
                });
        ClassicPendingMutation tap = _cardTap(QStringLiteral("A"));
        tap.entryOnly = true;
        tap.quantity = 3;
        queue.enqueue(tap);
        QVERIFY(idle.wait(TestSupport::waitLimitMs));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(backend.mobRequests(QStringLiteral("POS.Insert")).size(), 0);
        QCOMPARE(backend.mobRequests(QStringLiteral("POS.Entry")).size(), 1);
        QCOMPARE(read, QStringList{"12:A:3.000"}); // the quantity as it was sent
    }

    void queuedTapsAreSentAfterTheQueueHasGone()
    {
        auto sends = std::make_shared<Sends>();
        {
            ClassicLineQueue queue([sends](ClassicPendingMutation m) { return _send(sends, std::move(m)); },
                                   [] { return _nothing(); });
            queue.enqueue(_tap(QStringLiteral("A")));
            queue.enqueue(_tap(QStringLiteral("B")));
        }
        QTRY_COMPARE(sends->sent, (QStringList{"A", "B"}));
        QTRY_COMPARE(sends->inFlight, 0);
    }
};

QTEST_GUILESS_MAIN(TestClassicLineQueue)
#include "tst_classic_line_queue.moc"
