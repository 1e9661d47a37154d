#pragma once

#include <functional>
#include <memory>
#include <utility>

// Lets the one who sent a request stop it once nobody will read its reply
// (a newer search replaced it): the transport listens while the request
// runs and ends it as a failed one, so no reply is read or queued for it.
// Kept in a shared_ptr by both sides.
class RequestAbort {
public:
    using Handle = std::shared_ptr<RequestAbort>;

    static Handle create() { return std::make_shared<RequestAbort>(); }

    void abort()
    {
        if (_aborted)
            return;
        _aborted = true;
        if (auto listener = std::exchange(_listener, {}))
            listener();
    }
    bool isAborted() const { return _aborted; }

    // The transport's: what stops the request; run at once when it was
    // already aborted. One listener at a time.
    void listen(std::function<void()> listener)
    {
        if (_aborted) {
            if (listener)
                listener();
            return;
        }
        _listener = std::move(listener);
    }
    // The request ended: nothing to stop any more.
    void forget() { _listener = {}; }

private:
    bool _aborted = false;
    std::function<void()> _listener;
};
