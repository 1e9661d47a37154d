#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

// Pure work that would cost the interface a frame, run on the process's
// thread pool: it takes values in, touches no shared state, and its value
// comes back as the task's (the coroutine that awaits it resumes on its own
// thread), so the wait can go through whileAlive like any other.
namespace Worker {

template<typename Work> QCoro::Task<std::invoke_result_t<Work &>> run(Work work)
{
    using Value = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Value>>();
    QFuture<Value> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

} // namespace Worker
