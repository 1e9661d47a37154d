// Tickets of one kind of request: only the newest is current, and the
// request sent under an older one is stopped as soon as it goes stale.
#include "support/latest_request.h"

#include <QTest>

class TestLatestRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aStaleTicketsRequestIsStopped_data()
    {
        QTest::addColumn<bool>("invalidate");
        QTest::newRow("newer request") << false;
        QTest::newRow("invalidated") << true;
    }

    void aStaleTicketsRequestIsStopped()
    {
        QFETCH(bool, invalidate);
        LatestRequest requests;
        const LatestRequest::Ticket first = requests.next();
        const RequestAbort::Handle abort = requests.abortHandle();
        QVERIFY(requests.abortHandle() == abort); // one per ticket
        bool currentWhenStopped = true;
        int stops = 0;
        abort->listen([&] {
            ++stops;
            currentWhenStopped = requests.isCurrent(first);
        });
        QVERIFY(!abort->isAborted());

        if (invalidate)
            requests.invalidate();
        else
            requests.next();
        QVERIFY(abort->isAborted());
        QCOMPARE(stops, 1);
        QVERIFY(!currentWhenStopped); // stale before its request hears of it

        // The next ticket has a stop of its own, left alone until it too is stale.
        const RequestAbort::Handle second = requests.abortHandle();
        QVERIFY(second != abort && !second->isAborted());
        requests.next();
        QVERIFY(second->isAborted());
        QCOMPARE(stops, 1);
    }

    void aStopHeardLateRunsAtOnceAndAForgottenOneNever()
    {
        const RequestAbort::Handle stopped = RequestAbort::create();
        stopped->abort();
        int runs = 0;
        stopped->listen([&runs] { ++runs; });
        QCOMPARE(runs, 1);

        const RequestAbort::Handle done = RequestAbort::create();
        done->listen([&runs] { ++runs; });
        done->forget(); // the request ended first
        done->abort();
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(TestLatestRequest)
#include "tst_latest_request.moc"
