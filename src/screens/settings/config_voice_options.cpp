/*
 * Holds the voice and assistant choices while they are being edited: apply() copies them in from
 * an AppConfig, the setters change them and emit changed(), and store() writes them back. The
 * choices depend on one another, so the effective values, not the raw fields, decide which
 * resource and input mode are stored. Listing voices and playing a sample run as coroutines on a
 * shared speech engine, and both check after waiting that this object still exists. apply() does
 * not load the voice list; loadVoices() does that.
 */
#include "screens/settings/config_voice_options.h"

#include "pos/services/device/pos_tts_service.h"
#include "support/task_starter.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <algorithm>

namespace {

// "pt_PT " → "pt-pt".
QString _folded(const QString &tag)
{
    return PosLocaleCatalog::normalizeLocaleCode(tag);
}

} // namespace

ConfigVoiceOptions::ConfigVoiceOptions(QObject *parent)
    : QObject(parent), _engine(TextToSpeech::create()),
      _languageCode(PosLocaleCatalog::normalizeVisibleConfiguredCode(PosLocaleController::effectiveCode()))
{ }

// Running coroutines hold the engine too, so it can outlive this object; speech has to be stopped
// explicitly.
ConfigVoiceOptions::~ConfigVoiceOptions()
{
    stop();
}

void ConfigVoiceOptions::apply(const AppConfig &config)
{
    // Without a language of the device's own, the page shows the one in use.
    _deviceLanguage = config.hasConfiguredLocale();
    _languageCode = PosLocaleCatalog::normalizeVisibleConfiguredCode(
        _deviceLanguage ? PosLocaleCatalog::normalizeConfiguredCode(config.speechLocale)
                        : PosLocaleController::effectiveCode());
    _resource = config.aiResource;
    _inputMode = config.inputMode;
    _responseMode = config.responseMode;
    _modelProfile = config.aiModelProfile;
    _voiceName = config.ttsVoiceName;
    _voiceLocale = config.ttsVoiceLocale;
    Q_EMIT changed();
}

void ConfigVoiceOptions::store(AppConfig &config) const
{
    // Left empty without a device language, so the language merely shown on the page is not saved
    // as a choice.
    config.speechLocale = _deviceLanguage ? _languageCode : QString();
    config.aiResource = effectiveResource();
    config.inputMode = effectiveInputMode();
    config.responseMode = _responseMode;
    config.aiModelProfile = _modelProfile;
    config.ttsVoiceName = _voiceName;
    config.ttsVoiceLocale = _voiceLocale;
}

QString ConfigVoiceOptions::speechTag() const
{
    return PosLocaleCatalog::normalizeSpeechCode(_languageCode);
}

AiResource ConfigVoiceOptions::effectiveResource() const
{
    // Text-only answers outrank the chosen resource, which stays untouched in _resource.
    return _responseMode == ResponseMode::textOnly ? AiResource::ukz : _resource;
}

VoiceInputMode ConfigVoiceOptions::effectiveInputMode() const
{
    if (_responseMode == ResponseMode::textOnly || _resource == AiResource::ukz)
        return VoiceInputMode::button;
    return _inputMode;
}

bool ConfigVoiceOptions::voiceReadingEnabled() const
{
    // The text-only test cannot be dropped: effectiveResource() then gives ukz, which would pass
    // the second test.
    return _responseMode != ResponseMode::textOnly && effectiveResource() != AiResource::openai;
}

bool ConfigVoiceOptions::inputModeChoosable() const
{
    return _responseMode != ResponseMode::textOnly && effectiveResource() != AiResource::ukz;
}

bool ConfigVoiceOptions::engineAvailable() const
{
    return _engine->isAvailable();
}

QString ConfigVoiceOptions::voiceId(const SpeechVoice &voice)
{
    // Locale and name together identify a voice, as in "pt-PT::Ana", so the same name in two
    // locales stays distinct.
    return voice.locale + QStringLiteral("::") + voice.name;
}

// Gives an empty id when the stored voice is not in the loaded list. The stored name itself
// remains, and store() still writes it. A voice saved without a locale is looked up under the
// current speech tag.
QString ConfigVoiceOptions::selectedVoiceId() const
{
    if (!_voiceName || _voiceName->trimmed().isEmpty())
        return {};
    const QString locale = _voiceLocale ? _voiceLocale->trimmed() : speechTag();
    const QString id = locale + QStringLiteral("::") + _voiceName->trimmed();
    const bool offered = std::any_of(_voices.begin(), _voices.end(),
                                     [&](const SpeechVoice &v) { return voiceId(v) == id; });
    return offered ? id : QString();
}

void ConfigVoiceOptions::setResource(AiResource resource)
{
    _resource = resource;
    // This overwrites the input mode, so choosing another resource later does not bring the
    // earlier mode back.
    if (resource == AiResource::ukz)
        _inputMode = VoiceInputMode::button;
    Q_EMIT changed();
}

void ConfigVoiceOptions::setInputMode(VoiceInputMode mode)
{
    _inputMode = mode;
    Q_EMIT changed();
}

void ConfigVoiceOptions::setResponseMode(ResponseMode mode)
{
    _responseMode = mode;
    // Both fields are overwritten here, so leaving text-only later starts from ukz and button
    // input, not from the earlier choices.
    if (mode == ResponseMode::textOnly) {
        _resource = AiResource::ukz;
        _inputMode = VoiceInputMode::button;
    }
    Q_EMIT changed();
}

void ConfigVoiceOptions::setModelProfile(AiModelProfile profile)
{
    _modelProfile = profile;
    Q_EMIT changed();
}

void ConfigVoiceOptions::setLanguageCode(const QString &code)
{
    // Back to the user's language: it rules from the next sign-in or point
    // of sale on, so nothing changes now.
    if (code.isEmpty()) {
        _deviceLanguage = false;
        Q_EMIT changed();
        return;
    }
    if (_deviceLanguage && code == _languageCode)
        return;
    _deviceLanguage = true;
    // The language in use becomes the device's own. Only the flag changes, so the voice list and
    // the chosen voice are kept.
    if (code == _languageCode) {
        Q_EMIT changed();
        return;
    }
    _languageCode = code;
    PosLocaleController::useConfiguredCode(code);
    Q_EMIT changed();
    // The chosen voice belonged to the previous language, so it is cleared along with the reload.
    TaskStarter::start(this, loadVoices(true));
}

void ConfigVoiceOptions::selectVoice(const QString &id)
{
    if (!voiceReadingEnabled())
        return;
    if (id.isEmpty()) {
        _voiceName.reset();
        _voiceLocale.reset();
        Q_EMIT changed();
        return;
    }
    const auto found = std::find_if(_voices.begin(), _voices.end(),
                                    [&](const SpeechVoice &v) { return voiceId(v) == id; });
    // An id missing from the list leaves the current choice as it is.
    if (found == _voices.end())
        return;
    _voiceName = found->name;
    _voiceLocale = found->locale;
    Q_EMIT changed();
}

QCoro::Task<> ConfigVoiceOptions::loadVoices(bool clearSelection)
{
    // Clearing comes before the wait, so the old voice is gone even if listing fails or a newer
    // request overtakes this one.
    if (clearSelection) {
        _voiceName.reset();
        _voiceLocale.reset();
    }
    // A language chosen meanwhile asks again; only the newest list counts.
    const LatestRequest::Ticket request = _voiceRequest.next();
    _loadingVoices = true;
    Q_EMIT changed();

    // This object may be destroyed during the wait, so the coroutine watches it through a guarded
    // pointer and keeps its own share of the engine.
    QPointer<ConfigVoiceOptions> self = this;
    std::shared_ptr<TextToSpeech> engine = _engine;
    const QString wanted = _folded(speechTag());
    const QString language = wanted.section(u'-', 0, 0);
    std::optional<QList<SpeechVoice>> offered;
    try {
        offered = co_await engine->voices();
    } catch (...) {
        // An engine that cannot list keeps the list as it was.
    }
    // An overtaken request leaves _loadingVoices alone, since the newest one clears it.
    if (!self || !_voiceRequest.isCurrent(request))
        co_return;
    if (offered) {
        QList<SpeechVoice> exact;
        QList<SpeechVoice> sameLanguage;
        for (const SpeechVoice &voice : *offered) {
            const SpeechVoice trimmed{voice.name.trimmed(), voice.locale.trimmed()};
            if (trimmed.name.isEmpty() || trimmed.locale.isEmpty())
                continue;
            const QString locale = _folded(trimmed.locale);
            if (locale.section(u'-', 0, 0) != language)
                continue;
            // With "pt-pt" wanted, "pt-pt" and "pt-pt-x" count as exact, "pt-br" goes to the
            // fallback list, and "es-es" was already skipped above.
            if (locale == wanted || locale.startsWith(wanted + u'-'))
                exact.append(trimmed);
            else
                sameLanguage.append(trimmed);
        }
        // Other regions are offered only when no exact voice exists. If neither list has entries,
        // the old voices are replaced by an empty list.
        QList<SpeechVoice> chosen = exact.isEmpty() ? sameLanguage : exact;
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const SpeechVoice &a, const SpeechVoice &b) { return a.name < b.name; });
        _voices = chosen;
    }
    _loadingVoices = false;
    Q_EMIT changed();
}

QCoro::Task<> ConfigVoiceOptions::preview()
{
    // A second call during a running preview does nothing.
    if (!voiceReadingEnabled() || _previewing)
        co_return;
    _previewing = true;
    Q_EMIT changed();

    QPointer<ConfigVoiceOptions> self = this;
    std::shared_ptr<TextToSpeech> engine = _engine;
    // Everything the sample needs is copied before the first wait, so later edits do not alter a
    // preview already under way.
    const QString tag = speechTag();
    const std::optional<QString> name = _voiceName;
    const QString locale = _voiceLocale.value_or(tag);
    const QString errorText = PosText::fromCode(_languageCode).config(QStringLiteral("voiceError"));
    bool failed = false;
    try {
        co_await PosTtsService::prepare(engine);
        co_await engine->setLanguage(tag);
        if (name && !name->isEmpty())
            co_await engine->setVoice(SpeechVoice{*name, locale});
        co_await engine->speak(sampleSentence(tag));
    } catch (...) {
        // Only noted here; the notice is emitted after the check that this object still exists.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        Q_EMIT notice(errorText);
    _previewing = false;
    Q_EMIT changed();
}

void ConfigVoiceOptions::stop()
{
    // _previewing is not reset here; preview() does that once its own wait ends.
    _engine->stop();
}

QString ConfigVoiceOptions::sampleSentence(const QString &speechTag)
{
    static const QList<std::pair<QStringList, QString>> sentences = {
        {{"pt-PT", "pt-BR"}, QStringLiteral("Olá. Esta é a voz escolhida para o assistente.")},
        {{"es-ES", "es-419"}, QStringLiteral("Hola. Esta es la voz elegida para el asistente.")},
        {{"ca-ES"}, QStringLiteral("Hola. Aquesta és la veu escollida per a l’assistent.")},
        {{"gl-ES"}, QStringLiteral("Ola. Esta é a voz escollida para o asistente.")},
        {{"eu-ES"}, QStringLiteral("Kaixo. Hau da laguntzailearentzat aukeratutako ahotsa.")},
        {{"fr-FR", "fr-CH", "fr-BE"}, QStringLiteral("Bonjour. Voici la voix choisie pour l’assistant.")},
        {{"it-IT", "it-CH"}, QStringLiteral("Ciao. Questa è la voce scelta per l’assistente.")},
        {{"en-GB", "en-US"}, QStringLiteral("Hello. This is the selected assistant voice.")},
        {{"de-DE", "de-CH", "de-AT"}, QStringLiteral("Hallo. Dies ist die ausgewählte Stimme für den Assistenten.")},
        {{"ga-IE"}, QStringLiteral("Dia duit. Seo é an guth roghnaithe don chúntóir.")},
        {{"nl-NL", "nl-BE"}, QStringLiteral("Hallo. Dit is de gekozen stem voor de assistent.")},
    };
    for (const auto &[tags, sentence] : sentences) {
        // Tags must match exactly, including case: "pt-BR" finds the first sentence, "pt-br"
        // matches none.
        if (tags.contains(speechTag))
            return sentence;
    }
    // An unlisted tag gets the Portuguese sentence, so the result is never empty.
    return sentences.first().second;
}
