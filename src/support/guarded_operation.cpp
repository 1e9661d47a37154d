#include "support/guarded_operation.h"

bool isOwnerGone(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const OwnerGone &) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> GuardedOperation::run(std::function<QCoro::Task<>()> operation)
{
    if (_busy)
        co_return false;
    // `this` lives inside the owner: once the owner is gone, so is it.
    const QPointer<QObject> owner = _owner;
    _busy = true;
    if (_hooks.setBusy)
        _hooks.setBusy(true);
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner)
        co_return false;
    _busy = false;
    // Another object that went (a dialog the operation waited on) is no failure to show.
    if (failure && !isOwnerGone(failure) && _hooks.failed)
        _hooks.failed(failure);
    if (_hooks.setBusy)
        _hooks.setBusy(false);
    co_return !failure;
}
