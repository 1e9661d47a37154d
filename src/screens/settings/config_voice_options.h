#pragma once

#include "platform/text_to_speech.h"
#include "models/app_config.h"
#include "support/latest_request.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The "Voz e IA" section of the device settings: how the assistant listens
// and answers, the language and accent of the whole program, the voice that
// reads answers aloud (from the device's speech engine) and the model's
// speed. The settings screen loads it from the record and puts it back.
class ConfigVoiceOptions : public QObject {
    Q_OBJECT
public:
    explicit ConfigVoiceOptions(QObject *parent = nullptr);
    ~ConfigVoiceOptions() override;

    // Takes the section's values from a stored record.
    void apply(const AppConfig &config);
    // Writes the section's values into the record to save.
    void store(AppConfig &config) const;

    // The language the page and the voice use: the device's own, else the
    // one in use (the user's).
    const QString &languageCode() const { return _languageCode; }
    // Whether the device has a language of its own, which the point of sale
    // then shows instead of the user's.
    bool deviceLanguage() const { return _deviceLanguage; }
    // The speech tag of the chosen language ("pt-PT").
    QString speechTag() const;
    AiResource resource() const { return _resource; }
    VoiceInputMode inputMode() const { return _inputMode; }
    ResponseMode responseMode() const { return _responseMode; }
    AiModelProfile modelProfile() const { return _modelProfile; }
    const std::optional<QString> &voiceName() const { return _voiceName; }
    const std::optional<QString> &voiceLocale() const { return _voiceLocale; }

    // What is shown and saved: text-only answers need no speech resource.
    AiResource effectiveResource() const;
    VoiceInputMode effectiveInputMode() const;
    bool voiceReadingEnabled() const;
    bool resourceChoosable() const { return _responseMode != ResponseMode::textOnly; }
    bool inputModeChoosable() const;

    // The voices offered for the language, by name; "locale::name" ids.
    const QList<SpeechVoice> &voices() const { return _voices; }
    static QString voiceId(const SpeechVoice &voice);
    // The id of the chosen voice when the list offers it; empty otherwise
    // ("Automático").
    QString selectedVoiceId() const;
    bool loadingVoices() const { return _loadingVoices; }
    bool previewing() const { return _previewing; }
    bool voiceChoosable() const { return !_loadingVoices && voiceReadingEnabled(); }
    bool previewEnabled() const { return !_previewing && voiceReadingEnabled(); }
    // Whether the device has a speech engine at all.
    bool engineAvailable() const;

    void setResource(AiResource resource);
    void setInputMode(VoiceInputMode mode);
    void setResponseMode(ResponseMode mode);
    void setModelProfile(AiModelProfile profile);
    // A new language becomes the device's own, applies to the whole program
    // at once and reloads the voices, forgetting the chosen one; an empty
    // code leaves the device without one.
    void setLanguageCode(const QString &code);
    void selectVoice(const QString &id);

    QCoro::Task<> loadVoices(bool clearSelection = false);
    QCoro::Task<> preview();
    void stop();

    // The sentence the preview reads for a speech tag.
    static QString sampleSentence(const QString &speechTag);

Q_SIGNALS:
    void changed();
    // A transient notice, in the page's language.
    void notice(const QString &text);

private:
    std::shared_ptr<TextToSpeech> _engine;
    QString _languageCode;
    bool _deviceLanguage = false;
    AiResource _resource = AiResource::googleSpeech;
    VoiceInputMode _inputMode = VoiceInputMode::button;
    ResponseMode _responseMode = ResponseMode::voiceAndText;
    AiModelProfile _modelProfile = AiModelProfile::rapido;
    std::optional<QString> _voiceName;
    std::optional<QString> _voiceLocale;
    QList<SpeechVoice> _voices;
    bool _loadingVoices = false;
    bool _previewing = false;
    LatestRequest _voiceRequest;
};
