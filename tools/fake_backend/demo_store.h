#pragma once

#include <QHash>
#include <memory>

class FakeBackend;

// What one part of the demo keeps for a back end, found by the parts that
// read it (the dashboard reads the ledgers, the repairs, the documents).
// Held weakly: the back end's responders own it, so it goes with them. A
// `Tag` tells apart two stores of one type.
template<typename T, typename Tag = T> class DemoStore {
public:
    static void keep(const FakeBackend &backend, const std::shared_ptr<T> &store) { _stores().insert(&backend, store); }
    // None when this back end has no such part.
    static std::shared_ptr<T> of(const FakeBackend &backend) { return _stores().value(&backend).lock(); }

private:
    static QHash<const FakeBackend *, std::weak_ptr<T>> &_stores()
    {
        static QHash<const FakeBackend *, std::weak_ptr<T>> stores;
        return stores;
    }
};
