/*
 * Looks the engine up once; the static keeps a null answer too, so a failed load is not retried.
 */
#include "platform/bluetooth_engine.h"

#include "support/module_loader.h"

BluetoothEngine *BluetoothEngine::instance()
{
    static BluetoothEngine *const engine = ModuleLoader::entry<BluetoothEngine>(QStringLiteral("brevant_bluetooth"),
                                                                                "brevantBluetoothEngine");
    return engine;
}
