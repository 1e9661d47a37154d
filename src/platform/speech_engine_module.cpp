// The module behind SpeechEngine: Qt TextToSpeech, built as a library of its
// own that uses nothing of the program but the interface.
#include "platform/speech_engine.h"

#include <QTextToSpeech>
#include <QVoice>
#include <algorithm>

namespace {

class QtSpeaker : public SpeechEngine::Speaker {
public:
    QtSpeaker(const QString &engine, std::function<void()> stateChanged) : _speech(engine)
    {
        // Calling an empty std::function throws, so none is connected. With _speech as context,
        // the connection ends when the speaker does.
        if (stateChanged)
            QObject::connect(&_speech, &QTextToSpeech::stateChanged, &_speech,
                             [stateChanged = std::move(stateChanged)] { stateChanged(); });
    }

    SpeechEngine::State state() const override
    {
        switch (_speech.state()) {
        case QTextToSpeech::Ready:
            return SpeechEngine::State::ready;
        case QTextToSpeech::Speaking:
            return SpeechEngine::State::speaking;
        case QTextToSpeech::Paused:
            return SpeechEngine::State::paused;
        // Leaves the switch for the return below, which also answers error for a state without a
        // case.
        case QTextToSpeech::Error:
            break;
        }
        return SpeechEngine::State::error;
    }

    QString errorText() const override { return _speech.errorString(); }
    QList<QLocale> locales() const override { return _speech.availableLocales(); }
    QLocale locale() const override { return _speech.locale(); }
    void setLocale(const QLocale &locale) override { _speech.setLocale(locale); }

    QList<SpeechVoice> voices() const override
    {
        QList<SpeechVoice> out;
        // Covers the current locale only, so the result changes after setLocale. QLocale::name
        // writes the tag with an underscore, as in "pt_PT".
        for (const QVoice &voice : _speech.availableVoices())
            out.append(SpeechVoice{voice.name(), voice.locale().name()});
        return out;
    }

    bool setVoice(const QString &name) override
    {
        // The name must match exactly, and only voices of the current locale are searched, so the
        // locale has to be set first. Without a match the speaker keeps the voice it had.
        const QList<QVoice> offered = _speech.availableVoices();
        const auto found =
            std::find_if(offered.begin(), offered.end(), [&](const QVoice &voice) { return voice.name() == name; });
        if (found == offered.end())
            return false;
        _speech.setVoice(*found);
        return true;
    }

    void setVolume(double volume) override { _speech.setVolume(volume); }
    void say(const QString &text) override { _speech.say(text); }
    void stop() override { _speech.stop(); }

private:
    QTextToSpeech _speech;
};

// Keeps no speaker itself: each open gives the caller a new one to own.
class QtSpeechEngine : public SpeechEngine {
public:
    QStringList engines() override { return QTextToSpeech::availableEngines(); }

    std::unique_ptr<Speaker> open(const QString &engine, std::function<void()> stateChanged) override
    {
        return std::make_unique<QtSpeaker>(engine, std::move(stateChanged));
    }
};

} // namespace

extern "C" Q_DECL_EXPORT SpeechEngine *brevantSpeechEngine()
{
    // Lives in the module as a static, so callers get a plain pointer and must not delete it.
    static QtSpeechEngine engine;
    return &engine;
}
