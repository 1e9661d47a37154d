/*
 * Passes camera frames to the decoder engine that the module loader supplies, looked up once and
 * then kept.
 */
#include "platform/barcode_decoder.h"

#include "support/module_loader.h"

#include <QImage>

BarcodeDecoderEngine *BarcodeDecoderEngine::instance()
{
    static BarcodeDecoderEngine *const engine =
        ModuleLoader::entry<BarcodeDecoderEngine>(QStringLiteral("brevant_camera"), "brevantBarcodeDecoder");
    return engine;
}

QStringList BarcodeDecoder::decode(const QImage &frame, BarcodeFormats formats)
{
    // Keeps the engine's precondition, and returns before the module is opened.
    if (frame.isNull() || !formats)
        return {};
    BarcodeDecoderEngine *engine = BarcodeDecoderEngine::instance();
    return engine ? engine->decode(frame, formats) : QStringList();
}
