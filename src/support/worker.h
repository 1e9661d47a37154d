#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

// Pure work that would cost the interface a frame, run on the process's
// thread pool: it takes values in, touches no shared state, and its value
// comes back through the future (a coroutine awaits it with QCoroFuture and
// resumes on its own thread).
namespace Worker {

template<typename Work> QFuture<std::invoke_result_t<Work &>> run(Work work)
{
    using Value = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Value>>();
    QFuture<Value> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace Worker
