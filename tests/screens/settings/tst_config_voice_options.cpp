// The voice and assistant options of the settings page: the rules that tie
// the choices together, the device's voices for the language, and the
// sample read aloud.
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/text_to_speech.h"
#include "screens/settings/config_voice_options.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

namespace {

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// choice of voices. The locales are dropped and need a check of their own where they matter.
QStringList _names(const QList<SpeechVoice> &voices)
{
    QStringList out;
    for (const SpeechVoice &voice : voices)
        out.append(voice.name);
    return out;
}

} // namespace

// Each test sets up the fake engine's state in _speech, builds the options through _make and then
// drives them as the settings page would. The locale controller, the preference store and the
// speech factory are shared by the whole process, so init sets them before each test. Several
// tests change the configured language, which would otherwise reach the next one.
class TestConfigVoiceOptions : public QObject {
    Q_OBJECT

    std::shared_ptr<MemoryTextToSpeech::State> _speech;
    // Owns the options under test. The pointer that _make returns is good until the next _make or
    // until cleanup.
    std::unique_ptr<ConfigVoiceOptions> _options;

    // Applies the configuration before it reads the voices, because the list depends on the
    // language that the configuration carries. Whatever a test wants the engine to offer must be
    // in _speech before this call.
    ConfigVoiceOptions *_make(const AppConfig &config = {})
    {
        _options = std::make_unique<ConfigVoiceOptions>();
        _options->apply(config);
        // The QTest checks leave a function with a plain return, which one that returns a pointer
        // can't do, so a failure here ends the program instead.
        if (!run(_options->loadVoices()).ok())
            qFatal("loading voices failed");
        return _options.get();
    }

private Q_SLOTS:
    // The texts are loaded once, since tests below compare real Portuguese and English wording.
    void initTestCase() { QVERIFY(run(BvTranslations::load()).ok()); }

    void init()
    {
        // Drops a language that an earlier test configured. The device's own is then fixed to
        // pt-PT, so the results don't depend on the machine's settings.
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _speech = std::make_shared<MemoryTextToSpeech::State>();
        // The factory holds its own reference to the state, and each engine it makes shares that
        // state. A test can therefore change a flag such as failVoices after the options exist and
        // still reach the engine they use.
        TextToSpeech::setFactory([speech = _speech] { return std::make_unique<MemoryTextToSpeech>(speech); });
    }

    // The options go first, while the factory and the locale they work with are still in place.
    // Emptying the factory also releases its reference to the test's state.
    void cleanup()
    {
        _options.reset();
        TextToSpeech::setFactory({});
        PosLocaleController::followDevice();
    }

    // The configuration asks for openai and conversation, and text-only answers override both: the
    // effective values become ukz and button, and neither can be chosen while that mode lasts.
    void textOnlyNeedsNoSpeech()
    {
        AppConfig config;
        config.aiResource = AiResource::openai;
        config.inputMode = VoiceInputMode::conversation;
        ConfigVoiceOptions *options = _make(config);
        options->setResponseMode(ResponseMode::textOnly);
        QCOMPARE(options->effectiveResource(), AiResource::ukz);
        QCOMPARE(options->effectiveInputMode(), VoiceInputMode::button);
        QVERIFY(!options->resourceChoosable());
        QVERIFY(!options->inputModeChoosable());
        QVERIFY(!options->voiceChoosable());
        QVERIFY(!options->previewEnabled());
        AppConfig saved;
        // What is stored are the effective values and not the earlier picks, so openai and
        // conversation don't come back from the saved configuration.
        options->store(saved);
        QCOMPARE(saved.aiResource, AiResource::ukz);
        QCOMPARE(saved.inputMode, VoiceInputMode::button);
        QCOMPARE(saved.responseMode, ResponseMode::textOnly);
    }

    // With openai the answers aren't read aloud, which closes the voice and its preview but leaves
    // the input mode free. Going back to ukz reverses both.
    void openAiReadsNothingAloud()
    {
        ConfigVoiceOptions *options = _make();
        options->setResource(AiResource::openai);
        QVERIFY(!options->voiceReadingEnabled());
        QVERIFY(!options->voiceChoosable());
        QVERIFY(!options->previewEnabled());
        QVERIFY(options->inputModeChoosable());
        options->setInputMode(VoiceInputMode::conversation);
        QCOMPARE(options->effectiveInputMode(), VoiceInputMode::conversation);

        // UKZ listens on the button only.
        options->setResource(AiResource::ukz);
        // This reads inputMode and not effectiveInputMode: the change of resource resets the
        // choice itself to button, and doesn't just hide conversation behind a rule.
        QCOMPARE(options->inputMode(), VoiceInputMode::button);
        QVERIFY(!options->inputModeChoosable());
        QVERIFY(options->voiceReadingEnabled());
    }

    // All rows run with the language pt-PT. Voices of the same region win; those of another region
    // are listed when there are none, and other languages not at all.
    void voicesOfTheLanguage_data()
    {
        QTest::addColumn<QList<SpeechVoice>>("offered");
        QTest::addColumn<QStringList>("listed");
        // Both pt_PT and pt-pt count as pt-PT, so neither the separator nor the case matters.
        // Luciana speaks pt-BR and is left out because the own region has voices, and Catarina
        // moves ahead of Joana by name.
        QTest::newRow("own region first")
            << QList<SpeechVoice>{{"Luciana", "pt-BR"}, {"Joana", "pt_PT"}, {"Catarina", "pt-pt"}, {"Daniel", "en-GB"}}
            << QStringList{"Catarina", "Joana"};
        // No voice is from pt-PT, so the two Brazilian ones stand in, sorted by name. Daniel stays
        // out.
        QTest::newRow("the same language otherwise")
            << QList<SpeechVoice>{{"Luciana", "pt-BR"}, {"Felipe", "pt_BR"}, {"Daniel", "en-GB"}}
            << QStringList{"Felipe", "Luciana"};
        QTest::newRow("another language only") << QList<SpeechVoice>{{"Daniel", "en-GB"}} << QStringList{};
        // Names are ordered by character code and not by the rules of a language: the capital Z
        // (90) comes before the small b (98), so Zé stands before beatriz. A longer tag such as
        // pt-PT-x-lisboa still belongs to the region.
        QTest::newRow("plain text order")
            << QList<SpeechVoice>{{"beatriz", "pt-PT"}, {"Zé", "pt-PT"}, {"Ana", "pt-PT-x-lisboa"}}
            << QStringList{"Ana", "Zé", "beatriz"};
        // A name or locale of nothing but spaces drops the voice. Otherwise both are trimmed, so "
        // Rita " with " pt-PT " is listed as Rita.
        QTest::newRow("blank name or locale")
            << QList<SpeechVoice>{{"  ", "pt-PT"}, {"Rui", " "}, {" Rita ", " pt-PT "}} << QStringList{"Rita"};
        // The language part must match as a whole: ptx begins with pt but is another language.
        QTest::newRow("prefix of another language")
            << QList<SpeechVoice>{{"Pat", "ptx-PT"}, {"Joana", "pt-PT"}} << QStringList{"Joana"};
    }

    void voicesOfTheLanguage()
    {
        QFETCH(QList<SpeechVoice>, offered);
        QFETCH(QStringList, listed);
        // Set before _make, which does the loading.
        _speech->voices = offered;
        QCOMPARE(_names(_make()->voices()), listed);
    }

    void aListThatFailsKeepsThePreviousOne()
    {
        _speech->voices = {SpeechVoice{"Joana", "pt-PT"}};
        ConfigVoiceOptions *options = _make();
        _speech->failVoices = true;
        // A failing engine doesn't make the task fail. The options swallow the error, keep Joana
        // from the first load and end the loading state.
        QVERIFY(run(options->loadVoices()).ok());
        QCOMPARE(_names(options->voices()), QStringList{"Joana"});
        QVERIFY(!options->loadingVoices());
    }

    // A voice's id is its locale and name joined by two colons. An id that matches no listed voice
    // changes nothing, while an empty one clears the choice.
    void choosingAVoice()
    {
        _speech->voices = {{"Joana", "pt-PT"}, {"Catarina", "pt-PT"}};
        AppConfig config;
        config.ttsVoiceName = QStringLiteral("Joana");
        ConfigVoiceOptions *options = _make(config);
        // No locale stored: the language's own tag is assumed.
        QCOMPARE(options->selectedVoiceId(), QStringLiteral("pt-PT::Joana"));
        options->selectVoice(QStringLiteral("pt-PT::Catarina"));
        QCOMPARE(options->voiceName(), std::optional<QString>("Catarina"));
        QCOMPARE(options->voiceLocale(), std::optional<QString>("pt-PT"));
        options->selectVoice(QStringLiteral("pt-PT::Nobody"));
        QCOMPARE(options->voiceName(), std::optional<QString>("Catarina"));
        options->selectVoice(QString());
        QVERIFY(!options->voiceName());

        // While answers are not read aloud the choice stays.
        options->selectVoice(QStringLiteral("pt-PT::Joana"));
        options->setResource(AiResource::openai);
        // The same empty id that cleared the voice above is ignored here, because openai has
        // closed the voice choice. Joana is still there for when reading aloud returns.
        options->selectVoice(QString());
        QCOMPARE(options->voiceName(), std::optional<QString>("Joana"));
    }

    // The selected id is empty because no listed voice matches, yet the stored name and locale
    // stay as they came. Saving the page must not wipe a choice that the user didn't touch.
    void aVoiceTheDeviceLostIsKept()
    {
        _speech->voices = {SpeechVoice{"Joana", "pt-PT"}};
        AppConfig config;
        config.ttsVoiceName = QStringLiteral("Velha");
        config.ttsVoiceLocale = QStringLiteral("pt-PT");
        ConfigVoiceOptions *options = _make(config);
        QCOMPARE(options->selectedVoiceId(), QString()); // shown as "Automático"
        AppConfig saved;
        options->store(saved);
        QCOMPARE(saved.ttsVoiceName, std::optional<QString>("Velha"));
        QCOMPARE(saved.ttsVoiceLocale, std::optional<QString>("pt-PT"));
    }

    void changingTheLanguage()
    {
        _speech->voices = {{"Joana", "pt-PT"}, {"Daniel", "en-GB"}, {"Kate", "en_GB"}};
        AppConfig config;
        config.ttsVoiceName = QStringLiteral("Joana");
        config.ttsVoiceLocale = QStringLiteral("pt-PT");
        ConfigVoiceOptions *options = _make(config);
        QCOMPARE(PosText::fromCode(options->languageCode()).config("title"), QStringLiteral("Configuração inicial"));

        // Takes effect at once, before anything is stored: the locale controller gets the new code
        // and the voice of the old language is dropped. The voices are read again without a call
        // from here.
        options->setLanguageCode(QStringLiteral("en-GB"));
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>("en-GB"));
        QVERIFY(!options->voiceName());
        QCOMPARE(PosText::fromCode(options->languageCode()).config("title"), QStringLiteral("Initial setup"));
        // The new list arrives through the event loop, hence the waiting form. The parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QTRY_COMPARE(_names(options->voices()), (QStringList{"Daniel", "Kate"}));
        AppConfig saved;
        options->store(saved);
        QCOMPARE(saved.speechLocale, QStringLiteral("en-GB"));
    }

    // A device without a language of its own shows the one in use (the
    // user's) and keeps none when saved, so the point of sale goes on
    // following the user; a language chosen here becomes the device's, and
    // the first entry gives it back to the user.
    void aDeviceWithoutALanguageFollowsTheUser()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        AppConfig config;
        // An empty speechLocale is what marks a device without a language of its own. The en-GB
        // set above plays the user's language.
        config.speechLocale.clear();
        ConfigVoiceOptions *options = _make(config);
        QVERIFY(!options->deviceLanguage());
        QCOMPARE(options->languageCode(), QStringLiteral("en-GB"));
        AppConfig saved;
        options->store(saved);
        QVERIFY(!saved.hasConfiguredLocale());

        options->setLanguageCode(QStringLiteral("es-ES"));
        QVERIFY(options->deviceLanguage());
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>("es-ES"));
        options->store(saved);
        QCOMPARE(saved.speechLocale, QStringLiteral("es-ES"));

        options->setLanguageCode(QString());
        QVERIFY(!options->deviceLanguage());
        // Stores into the same object that held es-ES a moment ago, so this also checks that store
        // clears an old language and doesn't merely skip writing one.
        options->store(saved);
        QVERIFY(!saved.hasConfiguredLocale());
    }

    void previewReadsTheSample()
    {
        _speech->voices = {SpeechVoice{"Kate", "en_GB"}};
        _speech->speakMs = 50;
        AppConfig config;
        config.speechLocale = QStringLiteral("en-GB");
        config.ttsVoiceName = QStringLiteral("Kate");
        config.ttsVoiceLocale = QStringLiteral("en_GB");
        ConfigVoiceOptions *options = _make(config);
        bool sawPreviewing = false;
        // The previewing state has come and gone by the time run returns, so it is caught from the
        // changed signal while the sample is being spoken.
        connect(options, &ConfigVoiceOptions::changed, this, [&] { sawPreviewing |= options->previewing(); });
        QVERIFY(run(options->preview()).ok());
        QVERIFY(sawPreviewing);
        QVERIFY(!options->previewing());
        QCOMPARE(_speech->spoken, QStringList{"Hello. This is the selected assistant voice."});
        QVERIFY(_speech->waits);
        QCOMPARE(_speech->volume, 1.0);
        QCOMPARE(_speech->language, QStringLiteral("en-GB"));
        // The voice reaches the engine with its locale as the device spells it, en_GB, although
        // the language is passed as en-GB.
        QCOMPARE(_speech->voice, std::optional<SpeechVoice>(SpeechVoice{"Kate", "en_GB"}));
    }

    // The task itself succeeds; the failure reaches the page as a single notice. The preview stays
    // enabled, so the user can try again.
    void aFailedPreviewSaysSo()
    {
        _speech->failSpeak = true;
        ConfigVoiceOptions *options = _make();
        QSignalSpy notices(options, &ConfigVoiceOptions::notice);
        QVERIFY(run(options->preview()).ok());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Não foi possível reproduzir esta voz."));
        QVERIFY(options->previewEnabled());
    }

    void sampleSentences_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("pt-BR") << "pt-BR"
                               << "Olá. Esta é a voz escolhida para o assistente.";
        QTest::newRow("de-AT") << "de-AT"
                               << "Hallo. Dies ist die ausgewählte Stimme für den Assistenten.";
        QTest::newRow("ga-IE") << "ga-IE"
                               << "Dia duit. Seo é an guth roghnaithe don chúntóir.";
        // A language without a sentence of its own falls back to the Portuguese one, the same text
        // as for pt-BR.
        QTest::newRow("not in the table") << "ja-JP"
                                          << "Olá. Esta é a voz escolhida para o assistente.";
    }

    void sampleSentences()
    {
        QFETCH(QString, tag);
        QFETCH(QString, sentence);
        QCOMPARE(ConfigVoiceOptions::sampleSentence(tag), sentence);
    }

    // Loading voices must succeed even with no engine, or _make would end the program. The list is
    // then empty, and a preview answers with one notice.
    void withoutAnEngine()
    {
        _speech->available = false;
        ConfigVoiceOptions *options = _make();
        QVERIFY(!options->engineAvailable());
        QVERIFY(options->voices().isEmpty());
        QSignalSpy notices(options, &ConfigVoiceOptions::notice);
        QVERIFY(run(options->preview()).ok());
        QCOMPARE(notices.count(), 1);
    }
};

// The options are used without any widget, so a core application with its event loop is enough and
// no display is needed.
QTEST_GUILESS_MAIN(TestConfigVoiceOptions)
#include "tst_config_voice_options.moc"
