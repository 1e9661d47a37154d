#pragma once

#include "platform/secure_store.h"

#include <QCoroFuture>
#include <QList>
#include <QPromise>
#include <functional>
#include <memory>

// Each read takes the value at once and gives it only when the test lets it
// go, so the user can type, sign in (saving another value) or choose
// another connection while a saved sign-in is on its way.
class GatedSecureStore : public MemorySecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (asking)
            asking();
        const std::optional<QString> value = co_await MemorySecureStore::read(key);
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        _gates.append(gate);
        co_await gate->future();
        co_return value;
    }

    std::function<void()> asking; // runs as each read is asked for
    int asked() const { return int(_gates.size()); }
    // Lets the read asked for in place `index` (from 0) answer.
    void release(int index) { _gates.at(index)->finish(); }

private:
    QList<std::shared_ptr<QPromise<void>>> _gates;
};
