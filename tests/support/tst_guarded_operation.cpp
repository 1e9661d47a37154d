// One operation at a time per owner; a failure reaches the owner's handler,
// and an owner destroyed mid-operation is never touched again.
#include "support/guarded_operation.h"
#include "support/task_starter.h"

#include <QCoroSignal>
#include <QTest>
#include <stdexcept>

namespace {

// Holds an operation until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> passed() { co_await qCoro(this, &Gate::opened); }
    // Fails once opened, as a request whose connection broke.
    QCoro::Task<int> failed()
    {
        co_await qCoro(this, &Gate::opened);
        throw std::runtime_error("connection failed");
    }
Q_SIGNALS:
    // An emission is not remembered: a task that starts waiting later misses it. The tests
    // therefore start their tasks before they emit.
    void opened();
};

struct Owner : QObject {
    QList<bool> busyChanges;
    QStringList failures;
    // Declared after the two lists its handlers append to, so the lists exist before the guard and
    // are destroyed after it.
    GuardedOperation guard{this, {[this](bool busy) { busyChanges.append(busy); },
                                  [this](std::exception_ptr failure) {
                                      // An exception_ptr gives its text only by being thrown again
                                      // and caught by type.
                                      try {
                                          std::rethrow_exception(failure);
                                      } catch (const std::exception &error) {
                                          failures.append(QString::fromUtf8(error.what()));
                                      }
                                  }}};
};

// A refused or failed run gives false, which is also the initial value, so `ended` is what tells
// such a run from one still waiting.
struct Result {
    bool ended = false;
    bool value = false;
};

void _start(QObject *context, QCoro::Task<bool> task, Result &result)
{
    // The callback keeps a reference to `result`, so the caller's Result must stay alive until
    // `ended` is true.
    TaskStarter::start(context, std::move(task), [&result](bool value) {
        result.ended = true;
        result.value = value;
    });
}

} // namespace

// Each test parks a task at a Gate, acts while it waits, then opens the gate and checks how the
// task ended.
class TestGuardedOperation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneAtATimeAndFailuresReachTheOwner_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("done") << false;
        QTest::newRow("failed") << true;
    }

    void oneAtATimeAndFailuresReachTheOwner()
    {
        QFETCH(bool, fail);
        Owner owner;
        Gate gate;
        Result first, second;
        _start(this, owner.guard.run([&]() -> QCoro::Task<> {
            co_await gate.passed();
            if (fail)
                throw std::runtime_error("refused");
        }),
               first);
        QVERIFY(owner.guard.isBusy());
        bool secondRan = false;
        // The first operation still waits at the gate, so this run has to end with false without
        // ever calling its body.
        _start(this, owner.guard.run([&]() -> QCoro::Task<> {
            secondRan = true;
            co_return;
        }),
               second);
        QTRY_VERIFY(second.ended);
        QVERIFY(!second.value && !secondRan); // refused while the first runs

        Q_EMIT gate.opened();
        QTRY_VERIFY(first.ended);
        QCOMPARE(first.value, !fail);
        QVERIFY(!owner.guard.isBusy());
        // Just one pair of changes: the refused second run must not report busy or idle on its
        // own. In the "failed" row first.value is false and the handler has received "refused"; in
        // the "done" row the value is true and the list stays empty.
        QCOMPARE(owner.busyChanges, (QList<bool>{true, false}));
        QCOMPARE(owner.failures, fail ? QStringList{QStringLiteral("refused")} : QStringList{});
    }

    void anOwnerGoneMidOperationIsLeftAlone()
    {
        auto *owner = new Owner;
        Gate gate;
        Result result;
        bool afterAwait = false;
        // Taken while the owner lives and captured by value, so the operation holds its own
        // pointer, which turns null when the owner is deleted.
        QPointer<const QObject> watched(owner);
        _start(this, owner->guard.run([&, watched]() -> QCoro::Task<> {
            co_await whileAlive(watched, gate.passed());
            afterAwait = true; // never reached: the owner went
        }),
               result);
        // The guard is a member of the owner and goes with it while its operation is still
        // suspended; opening the gate then resumes an operation that has neither.
        delete owner;
        Q_EMIT gate.opened();
        QTRY_VERIFY(result.ended);
        QVERIFY(!result.value);
        QVERIFY(!afterAwait);
    }

    // A wait that fails after its owner went ends as OwnerGone: the handler
    // around it, which reads the owner, must not see the failure itself.
    void aFailureAfterTheOwnerWentEndsAsOwnerGone_data()
    {
        QTest::addColumn<bool>("ownerGone");
        QTest::newRow("owner alive") << false;
        QTest::newRow("owner gone") << true;
    }

    void aFailureAfterTheOwnerWentEndsAsOwnerGone()
    {
        QFETCH(bool, ownerGone);
        auto *owner = new QObject;
        Gate gate;
        QString caught;
        // The lambda captures nothing and takes all it needs as parameters: those are copied into
        // the coroutine's frame, while captures would live in the temporary lambda, which is gone
        // before the gate opens.
        TaskStarter::start(this, [](QPointer<const QObject> watched, Gate *gate, QString *caught) -> QCoro::Task<> {
            try {
                co_await whileAlive(watched, gate->failed());
                *caught = QStringLiteral("nothing");
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                *caught = isOwnerGone(failure) ? QStringLiteral("owner gone") : QStringLiteral("the failure");
            }
        }(QPointer<const QObject>(owner), &gate, &caught));
        // Deleted before the gate opens, so that "connection failed" is thrown when the owner no
        // longer exists. The "owner alive" row is the counterpart: there the same exception must
        // come through unchanged.
        if (ownerGone)
            delete owner;
        Q_EMIT gate.opened();
        QTRY_VERIFY(!caught.isEmpty());
        QCOMPARE(caught, ownerGone ? QStringLiteral("owner gone") : QStringLiteral("the failure"));
        if (!ownerGone)
            delete owner;
    }

    void anotherObjectGoneIsNoFailureToShow()
    {
        Owner owner;
        Gate gate;
        Result result;
        // The guard's owner stays alive here; only the dialog the operation watches is deleted.
        // The run must end with false and leave the guard idle, yet the failure handler must not
        // be called.
        auto *dialog = new QObject;
        QPointer<const QObject> watched(dialog);
        _start(this, owner.guard.run([&, watched]() -> QCoro::Task<> { co_await whileAlive(watched, gate.passed()); }),
               result);
        delete dialog;
        Q_EMIT gate.opened();
        QTRY_VERIFY(result.ended);
        QVERIFY(!result.value);
        QVERIFY(owner.failures.isEmpty());
        QVERIFY(!owner.guard.isBusy());
    }

    void aStartedTaskWhoseOwnerWentEndsQuietly()
    {
        auto *owner = new QObject;
        Gate gate;
        // An escaped failure would stop the test here.
        const TaskStarter::EscapeHandler previous = TaskStarter::setEscapeHandler([](const char *) { std::abort(); });
        QPointer<const QObject> watched(owner);
        bool ended = false;
        TaskStarter::start(this, [](QPointer<const QObject> watched, Gate *gate, bool *ended) -> QCoro::Task<> {
            // The wait below ends by throwing, so a plain assignment after it would never run. The
            // destructor sets the flag as the coroutine's locals are destroyed, however the body
            // is left.
            struct Done {
                bool *flag;
                ~Done() { *flag = true; }
            } done{ended};
            co_await whileAlive(watched, gate->passed());
        }(watched, &gate, &ended));
        delete owner;
        Q_EMIT gate.opened();
        QTRY_VERIFY(ended);
        // Restored once the task has ended, so the aborting handler covers this test's task and
        // does not stay for later ones.
        TaskStarter::setEscapeHandler(previous);
    }
};

QTEST_GUILESS_MAIN(TestGuardedOperation)
#include "tst_guarded_operation.moc"
