#include "platform/network_engine.h"

#include "platform/tls_trust.h"
#include "support/module_loader.h"

#include <atomic>

namespace {

const QString _module = QStringLiteral("brevant_network");

std::atomic<bool> _opened{false};

} // namespace

NetworkEngine *NetworkEngine::instance()
{
    static NetworkEngine *const engine = [] {
        NetworkEngine *made = ModuleLoader::entry<NetworkEngine>(_module, "brevantNetworkEngine");
        // Before the first connection.
        if (made)
            TlsTrust::applyRemembered(*made);
        _opened = true;
        return made;
    }();
    return engine;
}

NetworkEngine *NetworkEngine::ifOpen()
{
    // A test may link the module itself: open already, though never asked.
    if (_opened || ModuleLoader::isLoaded(_module))
        return instance();
    return nullptr;
}
