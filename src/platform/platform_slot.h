#pragma once

#include <memory>

// The one instance of a platform interface: the real implementation unless
// a test put another; putting none brings the real one back.
template<typename Interface, typename Real> class PlatformSlot {
public:
    static std::shared_ptr<Interface> get()
    {
        if (!_slot())
            _slot() = std::make_shared<Real>();
        return _slot();
    }
    static void set(std::shared_ptr<Interface> instance) { _slot() = std::move(instance); }

private:
    static std::shared_ptr<Interface> &_slot()
    {
        static std::shared_ptr<Interface> slot;
        return slot;
    }
};
