#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Runs a coroutine to its end inside a test and keeps its value or its
// error, so a failing request never escapes into the event loop. The limit
// only ends a task that hangs: it is far above what any task takes on a
// loaded machine, so a slow run never reads as a failure.
namespace TestSupport {

template<typename T> struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    bool ok() const { return finished && !error; }

    // The error as E, when it is one.
    template<typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

namespace detail {

template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out, std::shared_ptr<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = std::monostate{};
        } else {
            T value = co_await task;
            out->value = std::move(value);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
    loop->quit();
}

} // namespace detail

template<typename T> Outcome<T> run(QCoro::Task<T> &&task, int timeoutMs = 120000)
{
    auto out = std::make_shared<Outcome<T>>();
    auto loop = std::make_shared<QEventLoop>();
    detail::drive(std::move(task), out, loop);
    if (!out->finished) {
        // A timer of this call's own: a single-shot one would outlive the
        // loop and pile up over many runs.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, loop.get(), &QEventLoop::quit);
        limit.start(timeoutMs);
        loop->exec();
    }
    return *out;
}

// The failure a task ended with, as E; the test fails when it ended
// otherwise.
template<typename E, typename T> E failure(QCoro::Task<T> &&task)
{
    const auto outcome = run(std::move(task));
    const auto error = outcome.template errorAs<E>();
    if (!error)
        qFatal("the task did not fail as expected");
    return *error;
}

} // namespace TestSupport
