/*
 * Checks what becomes of a coroutine started on behalf of an owner object: its result reaches the
 * follow-up, a deleted owner cancels the follow-up, and an exception ends in the escape handler.
 * The handler is shared state, so init installs it with an empty list and cleanup removes it.
 */
#include "support/task_starter.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

QStringList _escaped;

void _record(const char *what)
{
    _escaped.append(QString::fromUtf8(what));
}

// The short timer makes the task suspend, so the result or the exception comes after start has
// returned.
QCoro::Task<int> _later(int value, bool fail)
{
    QTimer timer;
    timer.start(5);
    co_await timer;
    if (fail)
        throw std::runtime_error("broken");
    co_return value;
}

} // namespace

class TestTaskStarter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        _escaped.clear();
        TaskStarter::setEscapeHandler(_record);
    }
    void cleanup() { TaskStarter::setEscapeHandler(nullptr); }

    void followUpRunsWithTheResult()
    {
        QObject owner;
        int seen = 0;
        TaskStarter::start(&owner, _later(7, false), [&](int value) { seen = value; });
        QTRY_COMPARE(seen, 7);
        QVERIFY(_escaped.isEmpty());
    }

    void followUpSkippedOnceTheOwnerIsGone()
    {
        auto *owner = new QObject;
        bool called = false;
        TaskStarter::start(owner, _later(1, false), [&](int) { called = true; });
        delete owner;
        // Six times the task's 5 ms, so a follow-up wrongly kept would have run by now.
        QTest::qWait(30);
        QVERIFY(!called);
    }

    void anEscapedFailureIsReportedNotDropped()
    {
        QObject owner;
        TaskStarter::start(&owner, _later(1, true));
        QTRY_COMPARE(_escaped, QStringList{QStringLiteral("broken")});
    }
};

QTEST_GUILESS_MAIN(TestTaskStarter)
#include "tst_task_starter.moc"
