// The point-of-sale host's data side: the settings read and the language it
// brings, the access check and the expired-session handler.
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "screens/pos/host/embedded_pos_controller.h"
#include "services/settings/config_service.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// The raw row carries the access flags, such as Nivel and Vendedor; language tests leave it empty
// because they check only which locale code is configured.
BrevantSession _session(const QString &lingua, const Row &raw = {})
{
    BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a"), QStringLiteral("1"), QStringLiteral("Loja"),
                           QStringLiteral("ana"), lingua};
    session.raw = raw;
    return session;
}

// Answers each read with what it held when asked, after a pause (the next
// of `pauses`, else 80 ms), as a slow disk would.
class SlowPreferenceStore : public MemoryPreferenceStore {
public:
    // Taken from the front, one entry per read, so a test that sets {200, 10} makes its first read
    // outlast its second.
    QList<int> pauses;

    // The key is taken by value because the coroutine outlives the call expression; a reference
    // could dangle once the read is suspended.
    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        // The value is copied before the pause, so an insert made while a read sleeps is not seen
        // by that read. A missing key stays nullopt, which differs from a stored empty text.
        std::optional<QString> value;
        if (values.contains(key))
            value = values.value(key);
        const int pause = pauses.isEmpty() ? 80 : pauses.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(pause));
        co_return value;
    }
};

// Saves into whichever store is installed, so init() must have run. QVERIFY returns from this
// helper only: a failed save marks the test as failed, but its caller runs on.
void _store(const AppConfig &config)
{
    QVERIFY(TestSupport::run(ConfigService().save(config)).ok());
}

} // namespace

// Each test builds a controller for a made-up session, runs load() and then looks at the
// controller and at the configured locale code. That code, the preference store and the
// expired-session handler are process-wide, so init() and cleanup() reset the first two around
// each test, and the handler is released by destroying the controllers. The last two tests swap in
// the slow store to make reads end late or out of order.
class TestEmbeddedPosController : public QObject {
    Q_OBJECT

    std::shared_ptr<MemoryPreferenceStore> _preferences;

private Q_SLOTS:
    void init()
    {
        // A fixed device language keeps the results independent of the machine that runs the
        // tests.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        PosLocaleController::followDevice();
        // A new store for each data row, so settings saved by one test cannot reach those that
        // need none.
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
    }

    void cleanup()
    {
        PreferenceStore::setInstance(nullptr);
        PosLocaleController::followDevice();
    }

    void withoutSettingsTheSessionLanguageCounts_data()
    {
        QTest::addColumn<QString>("lingua");
        QTest::addColumn<QString>("expected");
        QTest::newRow("br, lower case") << "br"
                                        << "pt-BR";
        QTest::newRow("PT") << "PT"
                            << "pt-PT";
        QTest::newRow("gb") << "gb"
                            << "en-GB";
        QTest::newRow("US") << "US"
                            << "en-US";
        // A catalogue code passes through as it is: "fr" stays "fr" and gains no region, unlike
        // "br", which becomes "pt-BR".
        QTest::newRow("a catalogue code") << "fr"
                                          << "fr";
        // The device is set to pt-PT here, so expecting en-GB shows that an unknown code falls
        // back to English and not to the device language.
        QTest::newRow("unknown") << "xx-YY"
                                 << "en-GB";
    }

    void withoutSettingsTheSessionLanguageCounts()
    {
        QFETCH(QString, lingua);
        QFETCH(QString, expected);
        EmbeddedPosController controller(_session(lingua), QStringLiteral("https://h/service.asmx"));
        QVERIFY(TestSupport::run(controller.load()).ok());
        QCOMPARE(controller.phase(), EmbeddedPosController::Phase::ready);
        QVERIFY(!controller.config());
        QCOMPARE(controller.terminal(), PosTerminal::mesaZero);
        // value_or turns a missing code into an empty text, so the comparison fails with both
        // values printed instead of reading an empty optional.
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), expected);
    }

    void storedSettingsBringTheirLanguageAndKind()
    {
        AppConfig config;
        config.terminal = PosTerminal::stock;
        config.speechLocale = QStringLiteral("de-DE");
        _store(config);
        // The session's "br" would give pt-BR on its own; de-DE can only come from the stored
        // record.
        EmbeddedPosController controller(_session(QStringLiteral("br")), {});
        QVERIFY(TestSupport::run(controller.load()).ok());
        QCOMPARE(controller.terminal(), PosTerminal::stock);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("de-DE"));
    }

    // Settings stored without a language of the device's own (as the demo
    // writes them): the point of sale shows the user's language, as the
    // back office does, not the record's default.
    void settingsWithoutALanguageFollowTheUser()
    {
        AppConfig config;
        config.terminal = PosTerminal::balcao;
        // A new record may bring a default language, so it has to be cleared to store one without
        // any.
        config.speechLocale.clear();
        _store(config);
        // A code other than the expected one is set first, so en-GB can only be the result of this
        // load.
        PosLocaleController::useConfiguredCode(QStringLiteral("pt-PT"));
        EmbeddedPosController controller(_session(QStringLiteral("GB")), {});
        QVERIFY(TestSupport::run(controller.load()).ok());
        QCOMPARE(controller.terminal(), PosTerminal::balcao);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("en-GB"));
    }

    void accessFollowsTheSessionRowAndTheKind()
    {
        // Level 2 without the point-of-sale flag: no touch point of sale;
        // the salesperson screen only with the salesperson flag.
        const Row level2{{"Nivel", "2"}};
        // Nothing is stored yet, so the kind is the default mesaZero, and level 2 alone does not
        // open it.
        EmbeddedPosController refused(_session("PT", level2), {});
        QVERIFY(TestSupport::run(refused.load()).ok());
        QVERIFY(!refused.allowed());

        AppConfig config;
        config.terminal = PosTerminal::vendedor;
        _store(config);
        EmbeddedPosController noFlag(_session("PT", level2), {});
        QVERIFY(TestSupport::run(noFlag.load()).ok());
        QVERIFY(!noFlag.allowed());
        // Same level and same stored kind as the refused case before; only Vendedor = 1 differs,
        // so that flag decides.
        EmbeddedPosController salesperson(_session("PT", Row{{"Nivel", "2"}, {"Vendedor", "1"}}), {});
        QVERIFY(TestSupport::run(salesperson.load()).ok());
        QVERIFY(salesperson.allowed());
    }

    // Neither controller is loaded, so the handler is registered on construction. The second one
    // replaces the first, and the first one's destructor must leave the newer registration alone.
    void aQuickCloseAndReopenKeepsTheNewerHandler()
    {
        auto first = std::make_unique<EmbeddedPosController>(_session("PT"), QString());
        auto second = std::make_unique<EmbeddedPosController>(_session("PT"), QString());
        QSignalSpy firstExpired(first.get(), &EmbeddedPosController::expired);
        QSignalSpy secondExpired(second.get(), &EmbeddedPosController::expired);
        first.reset(); // the older host goes after the newer one came
        QVERIFY(PosSessionNavigation::hasExpiredHandler());
        QVERIFY(TestSupport::run(PosSessionNavigation::warnAndReturnToLogin()).ok());
        QCOMPARE(secondExpired.size(), 1);
        QCOMPARE(firstExpired.size(), 0);
        second.reset();
        QVERIFY(!PosSessionNavigation::hasExpiredHandler());
    }

    void aReadThatEndsAfterTheHostClosedChangesNothing()
    {
        auto slow = std::make_shared<SlowPreferenceStore>();
        PreferenceStore::setInstance(slow);
        PosLocaleController::useConfiguredCode(QStringLiteral("it"));
        auto controller = std::make_unique<EmbeddedPosController>(_session(QStringLiteral("br")), QString());
        bool finished = false;
        TaskStarter::start(this, controller->load(), [&finished] { finished = true; });
        // The read is still in its 80 ms pause when the controller goes. If the load applied its
        // result anyway, the session's "br" would turn the code into pt-BR.
        controller.reset();
        // The callback writes to a local variable, so the test must not return before the load has
        // ended.
        QTRY_VERIFY(finished);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("it"));
    }

    void aNewerReadWins()
    {
        // The first read (no settings yet) ends after the second one.
        auto slow = std::make_shared<SlowPreferenceStore>();
        slow->pauses = {200, 10};
        PreferenceStore::setInstance(slow);
        EmbeddedPosController controller(_session(QStringLiteral("br")), QString());
        bool firstDone = false;
        TaskStarter::start(this, controller.load(), [&firstDone] { firstDone = true; });
        AppConfig config;
        config.terminal = PosTerminal::balcao;
        config.speechLocale = QStringLiteral("es-ES");
        // Inserted only after the first read has copied "no settings", so the two loads hold
        // different answers: the older one would lead to mesaZero and pt-BR, the newer one to
        // balcao and es-ES.
        slow->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
        QVERIFY(TestSupport::run(controller.load()).ok());
        // The checks must wait for the 200 ms read as well; made earlier, they would pass even if
        // the late answer overwrote the newer one.
        QTRY_VERIFY(firstDone);
        QCOMPARE(controller.terminal(), PosTerminal::balcao);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("es-ES"));
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedPosController)
#include "tst_embedded_pos_controller.moc"
