#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// Wakes the waiters of a Completion.
class CompletionNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void completed();
};

// A result that arrives once, from a signal or a call, and that coroutines
// await. Copies share the same result. Waiters resume from the event loop,
// never inside complete(), so the code that completes keeps a stable state.
template<typename T> class Completion {
public:
    Completion() : _state(std::make_shared<State>()) { }

    bool isDone() const { return _state->value.has_value(); }

    // The first call wins; later ones are ignored.
    void complete(T value) const { _complete(*_state, std::move(value)); }

    // Completes it without keeping it alive, for connections that may outlive
    // every waiter.
    std::function<void(T)> completer() const
    {
        return [weak = std::weak_ptr<State>(_state)](T value) {
            if (auto state = weak.lock())
                _complete(*state, std::move(value));
        };
    }

    QCoro::Task<T> wait() const
    {
        std::shared_ptr<State> state = _state;
        if (!state->value)
            co_await qCoro(&state->notifier, &CompletionNotifier::completed);
        co_return T(*state->value);
    }

private:
    struct State {
        CompletionNotifier notifier;
        std::optional<T> value;
    };

    static void _complete(State &state, T value)
    {
        if (state.value)
            return;
        state.value = std::move(value);
        Q_EMIT state.notifier.completed();
    }

    std::shared_ptr<State> _state;
};
