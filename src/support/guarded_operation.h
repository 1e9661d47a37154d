#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <utility>

// Thrown where an awaited step resumes after its owner was destroyed: the
// rest of the operation must not run. GuardedOperation and TaskStarter end
// such an operation quietly.
class OwnerGone final : public std::exception {
public:
    const char *what() const noexcept override { return "owner destroyed while an operation waited"; }
};

// Awaits `task`, then throws OwnerGone when `owner` went meanwhile, whether
// the task succeeded or failed: neither the line after the await nor a catch
// handler around it reaches a destroyed object.
template<typename T> QCoro::Task<T> whileAlive(QPointer<const QObject> owner, QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!owner)
            throw OwnerGone();
        if (failure)
            std::rethrow_exception(failure);
    } else {
        try {
            T value = co_await std::move(task);
            if (owner)
                co_return value;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!owner)
            throw OwnerGone();
        std::rethrow_exception(failure);
    }
}

// The same for an owner held as a QPointer of its own class.
template<typename O, typename T> QCoro::Task<T> whileAlive(const QPointer<O> &owner, QCoro::Task<T> task)
{
    return whileAlive(QPointer<const QObject>(owner.data()), std::move(task));
}

// The same for an operation with two owners (a part and the controller it
// serves), each a pointer or a QPointer: ends with OwnerGone when either went.
template<typename First, typename Second, typename T>
QCoro::Task<T> whileAlive(const First &first, const Second &second, QCoro::Task<T> task)
{
    return whileAlive(first, whileAlive(second, std::move(task)));
}

// True for a failure that only says the owner is gone: nothing to show.
bool isOwnerGone(const std::exception_ptr &failure);

// One operation at a time for one owner (a controller): marks the owner busy
// while it runs, hands a failure to the owner's handler, and ends quietly
// when the owner was destroyed while the operation waited. Kept as a member
// of its owner; it touches neither itself nor the owner once the owner went.
class GuardedOperation {
public:
    struct Hooks {
        std::function<void(bool busy)> setBusy;          // optional
        std::function<void(std::exception_ptr)> failed;  // optional: the failure is dropped without it
    };

    GuardedOperation(QObject *owner, Hooks hooks) : _owner(owner), _hooks(std::move(hooks)) { }

    bool isBusy() const { return _busy; }

    // Runs `operation` unless one is running already; true when it ran and
    // did not fail. Returns false at once while busy, and false when the
    // owner went meanwhile.
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> operation);

private:
    QPointer<QObject> _owner;
    Hooks _hooks;
    bool _busy = false;
};
