#pragma once

#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <type_traits>
#include <utility>

namespace TaskStarter {

// Logs a failure that escaped a task nobody awaits; debug builds stop there,
// so a missing catch is found at once.
void reportEscaped(const char *what);
// Replaces what reportEscaped does (tests); returns the previous handler.
using EscapeHandler = void (*)(const char *what);
EscapeHandler setEscapeHandler(EscapeHandler handler);

namespace detail {

struct NoFollowUp {
    template<typename... Args> void operator()(Args &&...) const { }
};

template<typename T, typename Then> QCoro::Task<> run(QPointer<QObject> owner, QCoro::Task<T> task, Then then)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (owner)
                then();
        } else {
            T value = co_await std::move(task);
            if (owner)
                then(std::move(value));
        }
    } catch (const OwnerGone &) {
        // The owner went while the task waited: nothing left to do.
    } catch (const std::exception &error) {
        reportEscaped(error.what());
    } catch (...) {
        reportEscaped("unknown exception");
    }
}

} // namespace detail

// Starts a task that nobody awaits. `then` runs with its result only while
// `owner` is alive; an exception that escapes the task is reported, never
// dropped.
template<typename T, typename Then = detail::NoFollowUp>
void start(QObject *owner, QCoro::Task<T> &&task, Then then = {})
{
    detail::run<T, Then>(QPointer<QObject>(owner), std::move(task), std::move(then));
}

} // namespace TaskStarter
