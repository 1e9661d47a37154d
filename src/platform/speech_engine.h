#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One voice of the engine: its name and its speech tag ("pt_PT", "en-GB").
struct SpeechVoice {
    QString name;
    QString locale;

    bool operator==(const SpeechVoice &other) const = default;
};

// Qt TextToSpeech, reached only through this interface: it lives in a module
// of its own, opened the first time a screen asks for the device's voices or
// speaks, so the program starts without loading it. The module uses Qt alone.
class SpeechEngine {
public:
    enum class State { ready, speaking, paused, error };

    // One speaker of an installed engine, on the thread that opened it.
    class Speaker {
    public:
        virtual ~Speaker() = default;

        virtual State state() const = 0;
        virtual QString errorText() const = 0;
        virtual QList<QLocale> locales() const = 0;
        virtual QLocale locale() const = 0;
        virtual void setLocale(const QLocale &locale) = 0;
        // The voices of the current language only.
        virtual QList<SpeechVoice> voices() const = 0;
        // False when the current language has no voice of that name.
        virtual bool setVoice(const QString &name) = 0;
        virtual void setVolume(double volume) = 0;
        virtual void say(const QString &text) = 0;
        virtual void stop() = 0;
    };

    virtual ~SpeechEngine() = default;

    // The engines installed on this device.
    virtual QStringList engines() = 0;
    // A speaker of one of them; `stateChanged` runs on each change of its
    // state while it lives.
    virtual std::unique_ptr<Speaker> open(const QString &engine, std::function<void()> stateChanged) = 0;

    // The module's engine, opened on the first call; null (with a warning)
    // when the module cannot be opened.
    static SpeechEngine *instance();
};
