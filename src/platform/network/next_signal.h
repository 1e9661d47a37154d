#pragma once

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>

// Awaits the next of some signals of `source` (connected by `hook` to the
// wake it is given, on a context that goes once woken) or the limit. The
// coroutine resumes on a later turn of the event loop, never inside the
// signal itself.
class NextSignal {
public:
    using Hook = std::function<void(QObject *context, const std::function<void()> &wake)>;

    NextSignal(QObject *source, Hook hook, std::chrono::milliseconds limit)
        : _source(source), _hook(std::move(hook)), _limit(limit)
    { }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto *context = new QObject(_source);
        const auto wake = [this, handle, context](bool signalled) {
            if (context->property("woke").toBool())
                return;
            context->setProperty("woke", true);
            _signalled = signalled;
            context->deleteLater();
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        _hook(context, [wake] { wake(true); });
        QTimer::singleShot(std::max(_limit, std::chrono::milliseconds(0)), context, [wake] { wake(false); });
    }
    // False when the limit passed first.
    bool await_resume() const noexcept { return _signalled; }

private:
    QObject *_source;
    Hook _hook;
    std::chrono::milliseconds _limit;
    bool _signalled = false;
};
