#include "platform/text_to_speech.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

namespace {

TextToSpeech::Factory &_factory()
{
    static TextToSpeech::Factory factory;
    return factory;
}

const char *const _noEngine = "no text-to-speech engine is installed";

} // namespace

TextToSpeech::~TextToSpeech() = default;

std::unique_ptr<TextToSpeech> TextToSpeech::create()
{
    if (_factory())
        return _factory()();
    return std::make_unique<QtTextToSpeech>();
}

void TextToSpeech::setFactory(Factory factory)
{
    _factory() = std::move(factory);
}

QtTextToSpeech::QtTextToSpeech() = default;

QtTextToSpeech::~QtTextToSpeech()
{
    if (_speech)
        _speech->stop();
}

QTextToSpeech *QtTextToSpeech::_engine()
{
    if (!_speech) {
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty())
            throw TextToSpeechException(_noEngine);
        // The offline engine when it is there: the same voices everywhere.
        const QString engine = engines.contains(u"flite") ? QStringLiteral("flite") : engines.first();
        _speech = std::make_unique<QTextToSpeech>(engine);
    }
    if (_speech->state() == QTextToSpeech::Error)
        throw TextToSpeechException(_speech->errorString().toStdString());
    return _speech.get();
}

bool QtTextToSpeech::isAvailable() const
{
    return !QTextToSpeech::availableEngines().isEmpty();
}

QCoro::Task<QList<SpeechVoice>> QtTextToSpeech::voices()
{
    QTextToSpeech *engine = _engine();
    QList<SpeechVoice> out;
    // The engine lists the voices of its current language only.
    const QLocale current = engine->locale();
    for (const QLocale &locale : engine->availableLocales()) {
        engine->setLocale(locale);
        for (const QVoice &voice : engine->availableVoices())
            out.append(SpeechVoice{voice.name(), voice.locale().name()});
    }
    engine->setLocale(current);
    co_return out;
}

QCoro::Task<> QtTextToSpeech::setLanguage(QString tag)
{
    _engine()->setLocale(QLocale(tag));
    co_return;
}

QCoro::Task<> QtTextToSpeech::setVoice(SpeechVoice voice)
{
    QTextToSpeech *engine = _engine();
    engine->setLocale(QLocale(voice.locale));
    const QList<QVoice> offered = engine->availableVoices();
    const auto found = std::find_if(offered.begin(), offered.end(),
                                    [&](const QVoice &v) { return v.name() == voice.name; });
    if (found == offered.end())
        throw TextToSpeechException("the voice is not offered");
    engine->setVoice(*found);
    co_return;
}

QCoro::Task<> QtTextToSpeech::awaitSpeakCompletion(bool wait)
{
    _waitForCompletion = wait;
    co_return;
}

QCoro::Task<> QtTextToSpeech::setVolume(double volume)
{
    _engine()->setVolume(volume);
    co_return;
}

QCoro::Task<> QtTextToSpeech::speak(QString text)
{
    QTextToSpeech *engine = _engine();
    engine->say(text);
    if (!_waitForCompletion)
        co_return;
    // Speaking starts a little later; a text that never starts is done.
    if (engine->state() == QTextToSpeech::Ready) {
        const auto started = co_await qCoro(engine, &QTextToSpeech::stateChanged, std::chrono::seconds(5));
        if (!started)
            co_return;
    }
    while (engine->state() == QTextToSpeech::Speaking || engine->state() == QTextToSpeech::Paused)
        co_await qCoro(engine, &QTextToSpeech::stateChanged);
    if (engine->state() == QTextToSpeech::Error)
        throw TextToSpeechException(engine->errorString().toStdString());
}

void QtTextToSpeech::stop()
{
    if (_speech)
        _speech->stop();
}

MemoryTextToSpeech::MemoryTextToSpeech(std::shared_ptr<State> state) : _state(std::move(state))
{ }

QCoro::Task<QList<SpeechVoice>> MemoryTextToSpeech::voices()
{
    if (_state->failVoices || !_state->available)
        throw TextToSpeechException(_noEngine);
    // A copy: co_return of a non-const lvalue moves from it in QCoro.
    QList<SpeechVoice> voices = _state->voices;
    co_return voices;
}

QCoro::Task<> MemoryTextToSpeech::setLanguage(QString tag)
{
    if (!_state->available)
        throw TextToSpeechException(_noEngine);
    _state->language = tag;
    co_return;
}

QCoro::Task<> MemoryTextToSpeech::setVoice(SpeechVoice voice)
{
    if (!_state->available || !_state->voices.contains(voice))
        throw TextToSpeechException("the voice is not offered");
    _state->voice = voice;
    co_return;
}

QCoro::Task<> MemoryTextToSpeech::awaitSpeakCompletion(bool wait)
{
    _state->waits = wait;
    co_return;
}

QCoro::Task<> MemoryTextToSpeech::setVolume(double volume)
{
    _state->volume = volume;
    co_return;
}

QCoro::Task<> MemoryTextToSpeech::speak(QString text)
{
    if (_state->failSpeak || !_state->available)
        throw TextToSpeechException("the text could not be spoken");
    std::shared_ptr<State> state = _state;
    if (state->waits && state->speakMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(state->speakMs));
    state->spoken.append(text);
}

void MemoryTextToSpeech::stop()
{
    ++_state->stops;
}
