/*
 * Holds the shared recognizer in a slot and supplies one for tests, driven by hand. Listening
 * stores a handler, and hear passes words to it until a stop or a final result clears it.
 */
#include "platform/speech_recognizer.h"

namespace {

using Slot = PlatformSlot<SpeechRecognizer, UnavailableSpeechRecognizer>;

} // namespace

SpeechRecognizer::~SpeechRecognizer() = default;

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::instance()
{
    return Slot::get();
}

void SpeechRecognizer::setInstance(std::shared_ptr<SpeechRecognizer> recognizer)
{
    Slot::set(std::move(recognizer));
}

bool InMemorySpeechRecognizer::initialize()
{
    ++initializeCalls;
    if (failOnInitialize)
        throw SpeechRecognizerException("speech engine failed");
    return available;
}

void InMemorySpeechRecognizer::listen(const QString &locale, ResultHandler onResult)
{
    lastLocale = locale;
    _handler = std::move(onResult);
    _listening = true;
}

void InMemorySpeechRecognizer::stop()
{
    _listening = false;
    _handler = nullptr;
}

void InMemorySpeechRecognizer::hear(const QString &words, bool final)
{
    if (!_listening || !_handler)
        return;
    // A copy, because stop clears _handler before a final result is delivered, and the handler
    // itself may stop or listen again.
    const ResultHandler handler = _handler;
    if (final)
        stop();
    handler(words, final);
}
