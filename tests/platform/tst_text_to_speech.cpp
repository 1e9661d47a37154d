// The device's speech engine through Qt TextToSpeech: where an engine is
// installed (flite here), its voices come with a name and a speech tag.
#include "task_runner.h"

#include "platform/text_to_speech.h"

#include <QTest>
#include <QTextToSpeech>

using TestSupport::run;

class TestTextToSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voicesOfTheInstalledEngine()
    {
        QtTextToSpeech engine;
        QCOMPARE(engine.isAvailable(), !QTextToSpeech::availableEngines().isEmpty());
        if (!engine.isAvailable())
            QSKIP("no text-to-speech engine is installed");
        const auto voices = run(engine.voices());
        QVERIFY(voices.ok());
        QVERIFY(!voices.value->isEmpty());
        for (const SpeechVoice &voice : *voices.value) {
            QVERIFY(!voice.name.isEmpty());
            QVERIFY(!voice.locale.isEmpty());
        }
        // A voice it offers can be chosen; one it does not offer cannot.
        QVERIFY(run(engine.setVoice(voices.value->first())).ok());
        QVERIFY(!run(engine.setVoice(SpeechVoice{"no such voice", "pt_PT"})).ok());
    }

    void theFactoryGivesTheTestsEngine()
    {
        auto state = std::make_shared<MemoryTextToSpeech::State>();
        TextToSpeech::setFactory([state] { return std::make_unique<MemoryTextToSpeech>(state); });
        QVERIFY(dynamic_cast<MemoryTextToSpeech *>(TextToSpeech::create().get()));
        TextToSpeech::setFactory({});
        QVERIFY(dynamic_cast<QtTextToSpeech *>(TextToSpeech::create().get()));
    }
};

QTEST_GUILESS_MAIN(TestTextToSpeech)
#include "tst_text_to_speech.moc"
