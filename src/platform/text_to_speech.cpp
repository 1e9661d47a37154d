/*
 * Speaks text through the speech module, with an in-memory counterpart that records what it was
 * asked. The first call that needs a speaker opens it, and later calls reuse it. Its state changes
 * are emitted again as a Qt signal, which speak awaits when told to wait for the end of the text.
 * New engines come from a factory if one is set.
 */
#include "platform/text_to_speech.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QObject>

// The speaker's state changes, as a signal a task can await.
class SpeechChanges : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void changed();
};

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

SpeechEngine::Speaker *QtTextToSpeech::_engine()
{
    if (!_speech) {
        SpeechEngine *module = SpeechEngine::instance();
        // A module that could not be opened counts as one without engines, and both end in the
        // same exception.
        const QStringList engines = module ? module->engines() : QStringList();
        if (engines.isEmpty())
            throw TextToSpeechException(_noEngine);
        // The offline engine when it is there: the same voices everywhere.
        const QString engine = engines.contains(u"flite") ? QStringLiteral("flite") : engines.first();
        _changes = std::make_unique<SpeechChanges>();
        SpeechChanges *changes = _changes.get();
        _speech = module->open(engine, [changes] { Q_EMIT changes->changed(); });
    }
    // Checked on every call, not just after opening, so a speaker that has since gone into error
    // is refused too.
    if (_speech->state() == SpeechEngine::State::error)
        throw TextToSpeechException(_speech->errorText().toStdString());
    return _speech.get();
}

bool QtTextToSpeech::isAvailable() const
{
    // Asks the module directly instead of _engine, so the check opens no speaker and answers false
    // where _engine would throw.
    SpeechEngine *module = SpeechEngine::instance();
    return module && !module->engines().isEmpty();
}

QCoro::Task<QList<SpeechVoice>> QtTextToSpeech::voices()
{
    SpeechEngine::Speaker *engine = _engine();
    QList<SpeechVoice> out;
    // The engine lists the voices of its current language only.
    const QLocale current = engine->locale();
    // With two voices for pt_PT and one for en_GB, the list ends with three, grouped by locale.
    for (const QLocale &locale : engine->locales()) {
        engine->setLocale(locale);
        out.append(engine->voices());
    }
    // The loop leaves the last locale set, so the earlier language is put back.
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
    SpeechEngine::Speaker *engine = _engine();
    // Must come before the voice, which is looked up among those of the current language only.
    engine->setLocale(QLocale(voice.locale));
    if (!engine->setVoice(voice.name))
        throw TextToSpeechException("the voice is not offered");
    co_return;
}

QCoro::Task<> QtTextToSpeech::awaitSpeakCompletion(bool wait)
{
    // Just a flag that speak reads, so no engine has to be there.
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
    SpeechEngine::Speaker *engine = _engine();
    SpeechChanges *changes = _changes.get();
    engine->say(text);
    if (!_waitForCompletion)
        co_return;
    // Speaking starts a little later; a text that never starts is done.
    if (engine->state() == SpeechEngine::State::ready) {
        // Empty when five seconds pass without a change; otherwise the state is read again below.
        const auto started = co_await qCoro(changes, &SpeechChanges::changed, std::chrono::seconds(5));
        if (!started)
            co_return;
    }
    // A pause counts as unfinished. The signal carries no state, so each wake-up reads it anew:
    // speaking to paused waits on, speaking to ready ends the loop.
    while (engine->state() == SpeechEngine::State::speaking || engine->state() == SpeechEngine::State::paused)
        co_await qCoro(changes, &SpeechChanges::changed);
    if (engine->state() == SpeechEngine::State::error)
        throw TextToSpeechException(engine->errorText().toStdString());
}

void QtTextToSpeech::stop()
{
    // Goes round _engine, so stopping never opens a speaker.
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
    // Name and locale must both match, so a known name with another locale is refused.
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
    // Keeps the state alive through the sleep, during which this object may be destroyed; no
    // member is used after it.
    std::shared_ptr<State> state = _state;
    if (state->waits && state->speakMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(state->speakMs));
    // Recorded after the wait: with waits set and speakMs at 200, the text appears about 200 ms
    // later.
    state->spoken.append(text);
}

void MemoryTextToSpeech::stop()
{
    ++_state->stops;
}

#include "text_to_speech.moc"
