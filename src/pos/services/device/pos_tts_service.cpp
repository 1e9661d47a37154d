/*
 * Applies two engine settings one after the other, holding the engine by shared pointer meanwhile.
 */
#include "pos/services/device/pos_tts_service.h"

namespace PosTtsService {

QCoro::Task<> prepare(std::shared_ptr<TextToSpeech> engine)
{
    co_await engine->awaitSpeakCompletion(true);
    co_await engine->setVolume(1.0);
}

} // namespace PosTtsService
