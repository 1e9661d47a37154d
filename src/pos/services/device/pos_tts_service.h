#pragma once

#include "platform/text_to_speech.h"

#include <QCoroTask>
#include <memory>

// Speech output of the point of sale.
namespace PosTtsService {

// Makes speak() complete only when the text has been spoken, at full volume.
QCoro::Task<> prepare(std::shared_ptr<TextToSpeech> engine);

} // namespace PosTtsService
