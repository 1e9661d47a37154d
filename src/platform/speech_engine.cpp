/*
 * Looks the speech engine up once; later calls reuse that answer, null included.
 */
#include "platform/speech_engine.h"

#include "support/module_loader.h"

SpeechEngine *SpeechEngine::instance()
{
    static SpeechEngine *const engine =
        ModuleLoader::entry<SpeechEngine>(QStringLiteral("brevant_speech"), "brevantSpeechEngine");
    return engine;
}
