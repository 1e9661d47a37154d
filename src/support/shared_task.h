#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Tells the waiters of a shared task that it ended.
class SharedTaskNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// One asynchronous result that many callers await: the work starts once,
// at construction, and every caller gets its value or its failure. Copies
// share the same work, and compare equal when they do.
template<typename T> class SharedTask {
public:
    explicit SharedTask(std::function<QCoro::Task<T>()> work) : _state(std::make_shared<State>())
    {
        _run(_state, std::move(work));
    }

    bool isDone() const { return _state->done; }
    bool operator==(const SharedTask &other) const { return _state == other._state; }

    // The value, or the failure rethrown.
    QCoro::Task<T> result() const
    {
        std::shared_ptr<State> state = _state;
        if (!state->done)
            co_await qCoro(&state->notifier, &SharedTaskNotifier::finished);
        if (state->error)
            std::rethrow_exception(state->error);
        co_return T(*state->value);
    }

private:
    struct State {
        SharedTaskNotifier notifier;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };

    static QCoro::Task<> _run(std::shared_ptr<State> state, std::function<QCoro::Task<T>()> work)
    {
        try {
            T value = co_await work();
            state->value = std::move(value);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        Q_EMIT state->notifier.finished();
    }

    std::shared_ptr<State> _state;
};
