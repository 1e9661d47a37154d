#include "pos/services/tickets/classic_line_queue.h"

#include "support/task_starter.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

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
        QSignalSpy idle(&queue, &ClassicLineQueue::idle);
        for (const char *code : {"A", "B", "C", "D"})
            queue.enqueue(_tap(QString::fromLatin1(code)));
        QCOMPARE(queue.pending(), 4);
        QVERIFY(idle.wait(5000));
        QCOMPARE(sends->sent, (QStringList{"A", "B", "C", "D"})); // a failure does not stop the next
        QCOMPARE(sends->most, 1);
        QCOMPARE(*reads, 0); // not before 450 ms have passed
        QSignalSpy refreshed(&queue, &ClassicLineQueue::refreshFinished);
        QVERIFY(refreshed.wait(2000));
        QTest::qWait(600);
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
        QSignalSpy refreshed(&queue, &ClassicLineQueue::refreshFinished);
        queue.scheduleRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(*reads, 1, 2000);
        QVERIFY(queue.refreshRunning());
        queue.scheduleRefresh();
        queue.scheduleRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 2, 5000);
        QTest::qWait(700);
        QCOMPARE(*reads, 2);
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
