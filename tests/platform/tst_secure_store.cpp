// A secure store that does not answer (a keyring waiting for a password
// nobody types) is given up on in time; one that answers is passed through.
#include "task_runner.h"

#include "platform/secure_store.h"

#include <QCoroSignal>
#include <QTest>
#include <QTimer>

using TestSupport::run;

// Lets waiting requests go when told.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Wakes only the requests already waiting; one that starts waiting later needs another
    // emission.
    void opened();
};

namespace {

// Answers from memory, refuses, or waits until released.
class SlowStore : public SecureStore {
public:
    // Fixed at construction and applied by _wait() to read, write and remove alike.
    enum class Mode { answer, refuse, hang };

    explicit SlowStore(Mode mode) : _mode(mode) { }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await _wait();
        // A key that is not there gives an optional holding a null string, not nullopt.
        co_return _memory.values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Waiting comes before the change, so a refused write leaves the values untouched and a
        // hanging one changes them only after release().
        co_await _wait();
        _memory.values.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        co_await _wait();
        _memory.values.remove(key);
    }

    // Lets every waiting request end.
    void release() { Q_EMIT _gate.opened(); }
    // Reaches the memory directly, past _wait(), so a test can fill and inspect it in any mode.
    QHash<QString, QString> &values() { return _memory.values; }

private:
    // In answer mode it returns without suspending. A refusal is thrown here and passes through
    // the co_await into the calling operation, which then never reaches the memory.
    QCoro::Task<> _wait()
    {
        if (_mode == Mode::refuse)
            throw SecureStoreException(QStringLiteral("Recusado."));
        if (_mode == Mode::hang)
            co_await qCoro(&_gate, &Gate::opened);
    }

    Mode _mode;
    Gate _gate;
    MemorySecureStore _memory;
};

} // namespace

// Wraps a SlowStore in a TimeLimitedSecureStore and checks what comes out of the wrapper: the
// result, the inner store's own refusal, or the wrapper's error once the limit passes.
class TestSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestsEndInTime_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error"); // empty: it succeeds
        const QString refused = QStringLiteral("Recusado.");
        const QString silent = QStringLiteral(
            "O cofre de senhas do sistema não está disponível. Desbloqueie-o ou contacte o suporte.");
        // Three operations in three modes make nine rows.
        for (const QString &operation : {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("remove")}) {
            QTest::addRow("%s, answered", qPrintable(operation))
                << int(SlowStore::Mode::answer) << operation << QString();
            QTest::addRow("%s, refused", qPrintable(operation)) << int(SlowStore::Mode::refuse) << operation << refused;
            QTest::addRow("%s, unanswered", qPrintable(operation)) << int(SlowStore::Mode::hang) << operation << silent;
        }
    }

    void requestsEndInTime()
    {
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(QString, error);
        // Shared with the wrapper, so the test can still seed, inspect and release the inner
        // store.
        auto inner = std::make_shared<SlowStore>(SlowStore::Mode(mode));
        inner->values().insert(QStringLiteral("k"), QStringLiteral("old"));
        // The limit of 100 ms is far below the 5000 given to run, so a hanging request has to be
        // ended by the wrapper for outcome.finished to hold.
        TimeLimitedSecureStore store(inner, std::chrono::milliseconds(100));

        // Carries the error out of both branches, as read's outcome holds a value and the others'
        // does not.
        std::exception_ptr failure;
        if (operation == u"read") {
            const auto outcome = run(store.read(QStringLiteral("k")), 5000);
            QVERIFY(outcome.finished);
            failure = outcome.error;
            if (!failure)
                QCOMPARE(outcome.value->value_or(QString()), QStringLiteral("old"));
        } else {
            const auto outcome = operation == u"write"
                ? run(store.write(QStringLiteral("k"), QStringLiteral("new")), 5000)
                : run(store.remove(QStringLiteral("k")), 5000);
            QVERIFY(outcome.finished);
            failure = outcome.error;
        }
        if (error.isEmpty()) {
            QVERIFY(!failure);
            // After a remove the lookup finds nothing and gives a null string, equal to QString();
            // a read must leave "old" in place.
            QCOMPARE(inner->values().value(QStringLiteral("k")),
                     operation == u"write"      ? QStringLiteral("new")
                         : operation == u"read" ? QStringLiteral("old")
                                                : QString());
            return;
        }
        QVERIFY(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const SecureStoreException &refusal) {
            QCOMPARE(refusal.message(), error);
            // Both failures arrive as SecureStoreException; this flag tells silence from a
            // refusal. An exception of another type is not caught here and fails the test.
            QCOMPARE(refusal.unanswered(), mode == int(SlowStore::Mode::hang));
        }
        // An answer that comes after the limit is dropped without harm.
        inner->release();
        // Runs the event loop so that a released request can finish while both stores still exist.
        // In refuse mode nothing is waiting and the signal has no effect.
        QTest::qWait(20);
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
