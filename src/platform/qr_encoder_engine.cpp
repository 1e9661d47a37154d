/*
 * Asks the module loader once for the encoder and keeps the answer, even null.
 */
#include "platform/qr_encoder_engine.h"

#include "support/module_loader.h"

QrEncoderEngine *QrEncoderEngine::instance()
{
    static QrEncoderEngine *const engine =
        ModuleLoader::entry<QrEncoderEngine>(QStringLiteral("brevant_qr"), "brevantQrEncoder");
    return engine;
}
