/*
 * Carries reads, writes and removals of secrets to the system keychain and turns failures into
 * SecureStoreException. A request goes from the time-limited store to the keychain store, which
 * queues a job on the keychain thread; the job's callback finishes a promise whose future resumes
 * the waiting coroutine. The limit runs beside it as a timer, and both report to one shared
 * promise where the first to arrive wins. A memory store answers the same requests from a hash.
 */
#include "platform/secure_store.h"

#include "platform/keychain_engine.h"
#include "platform/platform_slot.h"
#include "support/task_starter.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>

namespace {

// Shown for a refusal and a timeout alike; the technical cause travels apart, in the exception's
// detail.
const QString _unavailable = QStringLiteral(
    "O cofre de senhas do sistema não está disponível. Desbloqueie-o ou contacte o suporte.");

// What a finished keychain job said.
struct KeychainOutcome {
    KeychainEngine::Result result = KeychainEngine::Result::done;
    QString errorText;
    QString text;
};

// QtKeychain lives on a thread of its own with its own event loop, and only
// there, where its module is opened too: the saved sign-in is asked for
// while the first window is still being built, and on the interface's
// thread its job (loading the Secret Service's library, then several
// exchanges over the bus) could only start once that thread was free,
// holding back the sign-in screen.
class KeychainThread {
public:
    static KeychainThread &instance()
    {
        static KeychainThread keychain;
        return keychain;
    }

    // Runs the job on the keychain thread to its end and gives what it said.
    QFuture<KeychainOutcome> run(KeychainEngine::Kind kind, QString service, QString key, QString text)
    {
        // QPromise can be moved but not copied, so a shared pointer lets both the queued job and
        // the engine's callback hold it.
        auto promise = std::make_shared<QPromise<KeychainOutcome>>();
        QFuture<KeychainOutcome> future = promise->future();
        // Runs in the thread _context belongs to, so a caller on another thread gets its future
        // back at once, still pending.
        QMetaObject::invokeMethod(_context, [promise, kind, service, key, text] {
            promise->start();
            KeychainEngine *engine = KeychainEngine::instance();
            // A missing module still finishes the promise, with a failed result, so the awaiting
            // caller gets an error instead of waiting on.
            if (!engine) {
                promise->addResult(
                    KeychainOutcome{KeychainEngine::Result::failed, QStringLiteral("no keychain module"), QString()});
                promise->finish();
                return;
            }
            engine->start(kind, service, key, text,
                          [promise](KeychainEngine::Result result, QString errorText, QString read) {
                              promise->addResult(KeychainOutcome{result, std::move(errorText), std::move(read)});
                              promise->finish();
                          });
        });
        return future;
    }

    ~KeychainThread()
    {
        // The context belongs to the keychain thread, so its deletion is left to that thread,
        // which handles deferred deletions as it ends. The wait matters because a QThread must not
        // be destroyed while it runs.
        _context->deleteLater();
        _thread.quit();
        _thread.wait();
    }

private:
    KeychainThread()
    {
        _thread.setObjectName(QStringLiteral("keychain"));
        // Calls invoked on _context run in this thread's event loop from here on. It has no
        // parent, which moveToThread requires.
        _context->moveToThread(&_thread);
        _thread.start();
    }

    QThread _thread;
    QObject *_context = new QObject;
};

QCoro::Task<KeychainOutcome> _run(KeychainEngine::Kind kind, QString service, QString key, QString text = {})
{
    QFuture<KeychainOutcome> done = KeychainThread::instance().run(kind, std::move(service), std::move(key),
                                                                   std::move(text));
    co_return co_await done;
}

// How a store request ended, or that it did not end in time.
struct Settled {
    // Empty also after a successful read of a missing entry, or after a write or removal; failure
    // shows only in the two fields below.
    std::optional<QString> value;
    std::exception_ptr error;
    bool timedOut = false;
};

using SettledPromise = std::shared_ptr<QPromise<Settled>>;

// Called by both the timer and the finished task. With a limit of 15000 ms and an answer after
// 16000 ms, the timer finishes the promise first and the late answer is dropped here.
void _settle(const SettledPromise &promise, Settled settled)
{
    if (promise->future().isFinished())
        return; // the other side of the race came first
    promise->addResult(std::move(settled));
    promise->finish();
}

// Catches every exception of the task and carries it as a pointer, so that it reaches the awaiting
// caller through the promise and is rethrown there.
QCoro::Task<> _forward(SettledPromise promise, QCoro::Task<std::optional<QString>> task)
{
    Settled settled;
    try {
        settled.value = co_await std::move(task);
    } catch (...) {
        settled.error = std::current_exception();
    }
    _settle(promise, std::move(settled));
}

// Gives writes and removals the result type of reads, so that one _withinLimit serves all three.
// An exception of the task passes through.
QCoro::Task<std::optional<QString>> _noValue(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return std::nullopt;
}

// The task's outcome, or SecureStoreException once the limit has passed.
QCoro::Task<std::optional<QString>> _withinLimit(QCoro::Task<std::optional<QString>> task,
                                                 std::chrono::milliseconds limit)
{
    // Shared with the timer and the forwarding task, because whichever loses the race still uses
    // the promise after this coroutine has ended.
    auto promise = std::make_shared<QPromise<Settled>>();
    promise->start();
    QFuture<Settled> done = promise->future();
    QTimer::singleShot(limit, [promise] { _settle(promise, Settled{std::nullopt, nullptr, true}); });
    // Not awaited here: the wait below is on the promise, which the timer can finish while this
    // task is still pending.
    TaskStarter::start(nullptr, _forward(promise, std::move(task)));
    const Settled settled = co_await done;
    // The last argument marks the exception as unanswered, which sets a timeout apart from a
    // refusal.
    if (settled.timedOut)
        throw SecureStoreException(_unavailable, QStringLiteral("no answer in time"), true);
    if (settled.error)
        std::rethrow_exception(settled.error);
    co_return settled.value;
}

// The desktop's keychain, never waited on for ever.
class DesktopSecureStore : public TimeLimitedSecureStore {
public:
    DesktopSecureStore() : TimeLimitedSecureStore(std::make_shared<KeychainSecureStore>()) { }
};

} // namespace

SecureStoreException::SecureStoreException(const QString &message, const QString &detail, bool unanswered)
    : std::runtime_error(message.toStdString()), _message(message), _detail(detail), _unanswered(unanswered)
{ }

std::shared_ptr<SecureStore> SecureStore::instance()
{
    return PlatformSlot<SecureStore, DesktopSecureStore>::get();
}

void SecureStore::setInstance(std::shared_ptr<SecureStore> store)
{
    PlatformSlot<SecureStore, DesktopSecureStore>::set(std::move(store));
}

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service))
{ }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const KeychainOutcome done = co_await _run(KeychainEngine::Kind::read, _service, key);
    // A missing entry is a normal answer, not a failure of the store.
    if (done.result == KeychainEngine::Result::notFound)
        co_return std::nullopt;
    if (done.result != KeychainEngine::Result::done)
        throw SecureStoreException(_unavailable, done.errorText);
    co_return done.text;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const KeychainOutcome done = co_await _run(KeychainEngine::Kind::write, _service, key, value);
    if (done.result != KeychainEngine::Result::done)
        throw SecureStoreException(_unavailable, done.errorText);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const KeychainOutcome done = co_await _run(KeychainEngine::Kind::remove, _service, key);
    // Only a failed job throws: an entry that was not found is already gone, so removing it twice
    // succeeds.
    if (done.result == KeychainEngine::Result::failed)
        throw SecureStoreException(_unavailable, done.errorText);
}

TimeLimitedSecureStore::TimeLimitedSecureStore(std::shared_ptr<SecureStore> inner, std::chrono::milliseconds limit)
    : _inner(std::move(inner)), _limit(limit)
{ }

QCoro::Task<std::optional<QString>> TimeLimitedSecureStore::read(QString key)
{
    return _withinLimit(_inner->read(std::move(key)), _limit);
}

QCoro::Task<> TimeLimitedSecureStore::write(QString key, QString value)
{
    co_await _withinLimit(_noValue(_inner->write(std::move(key), std::move(value))), _limit);
}

QCoro::Task<> TimeLimitedSecureStore::remove(QString key)
{
    co_await _withinLimit(_noValue(_inner->remove(std::move(key))), _limit);
}

void MemorySecureStore::_failIfTold() const
{
    // Tested first, so with both flags set the exception is the unanswered one.
    if (silent)
        throw SecureStoreException(_unavailable, QStringLiteral("no answer in time"), true);
    if (unavailable)
        throw SecureStoreException(_unavailable);
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    _failIfTold();
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        co_return std::nullopt;
    // Returns a string of its own, leaving the stored value in place for the next read.
    co_return QString(*found);
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    _failIfTold();
    values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    _failIfTold();
    values.remove(key);
    co_return;
}
