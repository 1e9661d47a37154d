#pragma once

#include "fake_backend.h"

#include <QHash>
#include <memory>

// What one part of the demo keeps for a back end, found by the parts that
// read it (every area reads the company, DemoCompany). Held weakly: the
// back end's responders own it, so it goes with them, and the entry goes
// with the back end. A `Tag` tells apart two stores of one type.
template<typename T, typename Tag = T> class DemoStore {
public:
    static void keep(const FakeBackend &backend, const std::shared_ptr<T> &store)
    {
        if (!_stores().contains(&backend))
            QObject::connect(&backend, &QObject::destroyed, [key = &backend] { _stores().remove(key); });
        _stores().insert(&backend, store);
    }
    // None when this back end has no such part.
    static std::shared_ptr<T> of(const FakeBackend &backend) { return _stores().value(&backend).lock(); }

private:
    static QHash<const FakeBackend *, std::weak_ptr<T>> &_stores()
    {
        static QHash<const FakeBackend *, std::weak_ptr<T>> stores;
        return stores;
    }
};
