// The wait after a keystroke: on a clock moved by hand it ends exactly when
// the clock passes its end, each start begins it afresh, and a stop or a
// change of clock leaves nothing pending.
#include "support/pause.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestPause : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsWhenTheClockPassesItsEnd_data()
    {
        // Steps: "start", "stop", or a number of milliseconds to advance.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<bool>("active");
        QTest::newRow("one short of the end") << QStringList{"start", "299"} << 0 << true;
        QTest::newRow("at the end") << QStringList{"start", "299", "1"} << 1 << false;
        QTest::newRow("long after, once") << QStringList{"start", "5000", "5000"} << 1 << false;
        QTest::newRow("a start restarts it") << QStringList{"start", "200", "start", "200"} << 0 << true;
        QTest::newRow("restarted, then its own end") << QStringList{"start", "200", "start", "300"} << 1 << false;
        QTest::newRow("stopped") << QStringList{"start", "stop", "300"} << 0 << false;
        QTest::newRow("started again after ending") << QStringList{"start", "300", "start", "300"} << 2 << false;
        QTest::newRow("never started") << QStringList{"300"} << 0 << false;
    }
    void endsWhenTheClockPassesItsEnd()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, elapsed);
        QFETCH(bool, active);
        ManualClock clock;
        Pause pause(300ms);
        pause.setClock(&clock);
        QSignalSpy ended(&pause, &Pause::elapsed);
        for (const QString &step : steps) {
            if (step == u"start")
                pause.start();
            else if (step == u"stop")
                pause.stop();
            else
                clock.advance(std::chrono::milliseconds(step.toInt()));
        }
        QCOMPARE(ended.size(), elapsed);
        QCOMPARE(pause.isActive(), active);
    }

    void aChangeOfClockDropsTheWait()
    {
        ManualClock first;
        ManualClock second;
        Pause pause(100ms);
        pause.setClock(&first);
        QSignalSpy ended(&pause, &Pause::elapsed);
        pause.start();
        pause.setClock(&second);
        QVERIFY(!pause.isActive());
        first.advance(100ms);
        second.advance(100ms);
        QCOMPARE(ended.size(), 0);
        pause.start();
        second.advance(100ms);
        QCOMPARE(ended.size(), 1);
    }

    // Without a clock of its own it runs on Qt's timers.
    void onTimersItEndsOnItsOwn()
    {
        Pause pause(10ms);
        QSignalSpy ended(&pause, &Pause::elapsed);
        pause.start();
        QVERIFY(pause.isActive());
        QVERIFY(ended.wait(TestSupport::waitLimitMs));
        QVERIFY(!pause.isActive());
    }

    // A pause whose clock has gone runs on Qt's timers again.
    void aClockGoneLeavesItOnTimers()
    {
        Pause pause(100ms);
        {
            ManualClock clock;
            pause.setClock(&clock);
            pause.start();
        }
        QSignalSpy ended(&pause, &Pause::elapsed);
        pause.start();
        QVERIFY(ended.wait(TestSupport::waitLimitMs));
        QVERIFY(!pause.isActive());
    }
};

QTEST_GUILESS_MAIN(TestPause)
#include "tst_pause.moc"
