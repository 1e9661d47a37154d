#pragma once

#include "platform/speech_engine.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class SpeechChanges;

// The speech engine failed or is not there.
class TextToSpeechException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's text-to-speech engine. One engine per screen that speaks;
// it stops talking when it goes away. Failures throw TextToSpeechException.
class TextToSpeech {
public:
    virtual ~TextToSpeech();

    // Whether any engine is installed on this device.
    virtual bool isAvailable() const = 0;
    // Every voice, in every language the engine speaks.
    virtual QCoro::Task<QList<SpeechVoice>> voices() = 0;
    virtual QCoro::Task<> setLanguage(QString tag) = 0;
    virtual QCoro::Task<> setVoice(SpeechVoice voice) = 0;
    // With awaitSpeakCompletion(true), speak() completes once the text has
    // been spoken; otherwise once the engine took it.
    virtual QCoro::Task<> awaitSpeakCompletion(bool wait) = 0;
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> speak(QString text) = 0;
    virtual void stop() = 0;

    // A new engine: the real one unless a test set another factory.
    static std::unique_ptr<TextToSpeech> create();
    using Factory = std::function<std::unique_ptr<TextToSpeech>()>;
    // An empty factory brings the real engine back.
    static void setFactory(Factory factory);
};

// Qt TextToSpeech, through the speech module (opened by the first question
// to the engine), on the offline flite engine where it is installed.
class QtTextToSpeech : public TextToSpeech {
public:
    QtTextToSpeech();
    ~QtTextToSpeech() override;

    bool isAvailable() const override;
    QCoro::Task<QList<SpeechVoice>> voices() override;
    QCoro::Task<> setLanguage(QString tag) override;
    QCoro::Task<> setVoice(SpeechVoice voice) override;
    QCoro::Task<> awaitSpeakCompletion(bool wait) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> speak(QString text) override;
    void stop() override;

private:
    SpeechEngine::Speaker *_engine();

    // Before the speaker, which reports its state changes to it.
    std::unique_ptr<SpeechChanges> _changes;
    std::unique_ptr<SpeechEngine::Speaker> _speech;
    bool _waitForCompletion = false;
};

// An engine in memory, for tests: voices as set, what was spoken recorded,
// failures on demand.
class MemoryTextToSpeech : public TextToSpeech {
public:
    struct State {
        bool available = true;
        QList<SpeechVoice> voices;
        bool failVoices = false;
        bool failSpeak = false;
        int speakMs = 0; // how long speaking takes when awaited
        QString language;
        std::optional<SpeechVoice> voice;
        double volume = 0.5;
        bool waits = false;
        QStringList spoken;
        int stops = 0;
    };

    // The state is shared, so a test keeps seeing it after the screen that
    // made the engine has gone.
    explicit MemoryTextToSpeech(std::shared_ptr<State> state);

    bool isAvailable() const override { return _state->available; }
    QCoro::Task<QList<SpeechVoice>> voices() override;
    QCoro::Task<> setLanguage(QString tag) override;
    QCoro::Task<> setVoice(SpeechVoice voice) override;
    QCoro::Task<> awaitSpeakCompletion(bool wait) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> speak(QString text) override;
    void stop() override;

private:
    std::shared_ptr<State> _state;
};
