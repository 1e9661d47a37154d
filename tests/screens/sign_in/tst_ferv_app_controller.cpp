// The start-up sequence: both catalogues, then the settings and their
// language; a failure and its retry.
#include "task_runner.h"

#include "screens/sign_in/ferv_app_controller.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

using TestSupport::run;
using Stage = FervAppController::Stage;

namespace {

// What the fake loaders count and what they are told to do. The loaders keep a pointer to it, so
// each test declares it before the controller and it outlives it.
struct Loads {
    int posTexts = 0;
    int translations = 0;
    int settings = 0;
    bool failTranslations = false;
    std::optional<AppConfig> stored;
};

// The call is counted before it can fail, so a failed load shows in the counter too. Being a
// coroutine, it hands the exception to whoever awaits the task.
QCoro::Task<> _count(int *counter, bool fail)
{
    ++*counter;
    if (fail)
        throw std::runtime_error("catalogue missing");
    co_return;
}

QCoro::Task<std::optional<AppConfig>> _settings(Loads *loads)
{
    ++loads->settings;
    co_return loads->stored;
}

// The order is the one Loaders expects: point-of-sale texts, translations, settings. The flags are
// read at each call, so a test can change them between two starts.
FervAppController::Loaders _loaders(Loads *loads)
{
    return {[loads] { return _count(&loads->posTexts, false); },
            [loads] { return _count(&loads->translations, loads->failTranslations); },
            [loads] { return _settings(loads); }};
}

} // namespace

class TestFervAppController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The configured language is process-wide. Without this, the "fr" left by one test would break
    // noSettingsIsNoFailure, which expects none.
    void cleanup() { PosLocaleController::followDevice(); }

    void retryRunsBothCataloguesAgain()
    {
        Loads loads;
        loads.failTranslations = true;
        FervAppController app(_loaders(&loads));
        QCOMPARE(app.stage(), Stage::splash);
        run(app.start());
        QCOMPARE(app.stage(), Stage::failed);
        QCOMPARE(loads.posTexts, 1);
        // The settings wait for both catalogues, so one failed catalogue leaves them unread.
        QCOMPARE(loads.settings, 0);

        loads.failTranslations = false;
        run(app.start());
        QCOMPARE(app.stage(), Stage::ready);
        // The retry loads this catalogue again although it had succeeded the first time: 1 + 1 =
        // 2.
        QCOMPARE(loads.posTexts, 2);
        QCOMPARE(loads.translations, 2);
        QCOMPARE(loads.settings, 1);
    }

    void settingsLanguageUnlessOneIsConfigured()
    {
        Loads loads;
        loads.stored = AppConfig();
        loads.stored->speechLocale = QStringLiteral("de-AT");
        FervAppController app(_loaders(&loads));
        run(app.start());
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("de-AT"));

        // The stored settings still say "de-AT", so this second start shows that a language
        // already configured is not overwritten.
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        run(app.start());
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("fr"));
    }

    void noSettingsIsNoFailure()
    {
        Loads loads;
        FervAppController app(_loaders(&loads));
        run(app.start());
        QCOMPARE(app.stage(), Stage::ready);
        QVERIFY(!PosLocaleController::configuredCode());
    }

    void failureText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("Irish") << "ga-IE"
                               << "Níorbh fhéidir an tosú a chríochnú.";
        // There is no Japanese text for this message, so the English one is expected.
        QTest::newRow("Japanese") << "ja"
                                  << "Could not complete startup.";
        QTest::newRow("Portuguese") << "pt-PT"
                                    << "Não foi possível concluir o arranque.";
    }

    void failureText()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        // The text depends on the configured language alone; no controller or loaded catalogue is
        // involved.
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(FervAppController::failureText(), text);
    }
};

QTEST_GUILESS_MAIN(TestFervAppController)
#include "tst_ferv_app_controller.moc"
