#pragma once

#include "platform/platform_slot.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// The engine failed to start.
class SpeechRecognizerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's speech-to-text engine, one shared instance. Results come on
// the interface thread: the words heard so far, and whether they are final.
class SpeechRecognizer {
public:
    using ResultHandler = std::function<void(const QString &words, bool final)>;

    virtual ~SpeechRecognizer();

    // Whether recognition can be used; may throw SpeechRecognizerException.
    virtual bool initialize() = 0;
    // Listens in the language (as "pt-PT") with partial results until
    // stopped; each result goes to the handler.
    virtual void listen(const QString &locale, ResultHandler onResult) = 0;
    virtual void stop() = 0;
    virtual bool isListening() const = 0;

    // The shared instance: the unavailable engine unless a test set another.
    static std::shared_ptr<SpeechRecognizer> instance();
    // Null restores the unavailable engine.
    static void setInstance(std::shared_ptr<SpeechRecognizer> recognizer);
};

// This device has no speech-to-text engine: it says so and never listens.
class UnavailableSpeechRecognizer : public SpeechRecognizer {
public:
    bool initialize() override { return false; }
    void listen(const QString &, ResultHandler) override { }
    void stop() override { }
    bool isListening() const override { return false; }
};

// For tests: available or not, or failing, and results handed in by hand.
class InMemorySpeechRecognizer : public SpeechRecognizer {
public:
    bool available = true;
    bool failOnInitialize = false;
    int initializeCalls = 0;
    QString lastLocale;

    bool initialize() override;
    void listen(const QString &locale, ResultHandler onResult) override;
    void stop() override;
    bool isListening() const override { return _listening; }

    // Hands the words to the listener, while it listens.
    void hear(const QString &words, bool final);

private:
    bool _listening = false;
    ResultHandler _handler;
};
