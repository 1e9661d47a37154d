/*
 * Opens the keychain module once; the static keeps the first result, even a null one, for later
 * calls.
 */
#include "platform/keychain_engine.h"

#include "support/module_loader.h"

KeychainEngine *KeychainEngine::instance()
{
    static KeychainEngine *const engine = ModuleLoader::entry<KeychainEngine>(QStringLiteral("brevant_keychain"),
                                                                              "brevantKeychainEngine");
    return engine;
}
