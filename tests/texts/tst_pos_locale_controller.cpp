// The device's language: every consumer resolves it the same way. Each case
// runs this program again as a child whose device locale is set the way the
// platform reads it (LC_ALL, LANG), with no test stand-in for the device.
#include "task_runner.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "texts/bv_number_format.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "texts/pos_translation_assets.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {

const char *_probeVariable = "BREVANT_DEVICE_LANGUAGE_PROBE";

// What the interface shows in the language in force, one line per consumer.
QStringList _probe()
{
    const BrevantException lost(
        QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."),
        BrevantException::connection);
    const BrevantException timeout(QStringLiteral("O servidor demorou a responder."), BrevantException::timeout);
    return {
        QStringLiteral("interface: ") + PosLocaleController::effectiveDefinition().code,
        QStringLiteral("catalogue: ") + BvTranslations::code(),
        QStringLiteral("translation: ") + FervText::tr(QStringLiteral("Atualizar")),
        QStringLiteral("number locale: ") + bvNumberLocale(),
        QStringLiteral("number: ") + bvFormatNumber(1234567.5, 2),
        QStringLiteral("amount: ") + bvFormatCents(-123456789),
        QStringLiteral("error: ") + BrevantErrorText::forDisplay(lost),
        QStringLiteral("error without catalogue text: ") + BrevantErrorText::forDisplay(timeout),
        QStringLiteral("session ended: ") + BrevantErrorText::sessionExpired(),
        QStringLiteral("point of sale: ") + PosText::current().ui(QStringLiteral("back")),
        QStringLiteral("point of sale common: ") + PosText::current().connectionError(),
        QStringLiteral("point of sale of the interface: ") + PosText::of().serverError(),
    };
}

bool _loadTexts()
{
    return TestSupport::run(BvTranslations::load()).ok() && TestSupport::run(PosTranslationAssets::load()).ok();
}

} // namespace

class TestPosLocaleController : public QObject {
    Q_OBJECT

    // The probe of a child whose device locale is `locale`.
    QStringList _onDevice(const QString &locale)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QStringLiteral("LC_")) || name == u"LANGUAGE")
                environment.remove(name);
        }
        environment.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
        environment.insert(QStringLiteral("LANG"), locale + QStringLiteral(".UTF-8"));
        environment.insert(QString::fromLatin1(_probeVariable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            qWarning() << child.readAllStandardError();
            return {};
        }
        return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_loadTexts()); }

    void cleanup() { PosLocaleController::followDevice(); }

    // A region the table does not list: the device speaks the language,
    // and the whole interface shows it as if that language were configured.
    void unlistedRegionsSpeakTheirLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("en_AU") << "en_AU"
                               << "en";
        QTest::newRow("en_IE") << "en_IE"
                               << "en";
        QTest::newRow("fr_CA") << "fr_CA"
                               << "fr";
        QTest::newRow("es_AR") << "es_AR"
                               << "es";
        QTest::newRow("de_LU") << "de_LU"
                               << "de";
        QTest::newRow("listed region pt_BR") << "pt_BR"
                                             << "pt-BR";
        QTest::newRow("unknown language") << "tlh_XX"
                                          << "pt-PT";
    }

    void unlistedRegionsSpeakTheirLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        PosLocaleController::useConfiguredCode(language);
        const QStringList configured = _probe();
        PosLocaleController::followDevice();
        QCOMPARE(_onDevice(locale), configured);
    }

    // The device's language is resolved once and kept: every change of the
    // device, or of the configured language and back, is seen by the next
    // text, including by a listener that hears of the change first.
    void eachChangeOfTheDeviceIsSeenAtOnce()
    {
        QStringList heard;
        const QMetaObject::Connection listener = connect(
            PosLocaleController::instance(), &PosLocaleController::languageChanged, this,
            [&heard] { heard << BvTranslations::code(); });
        const QList<std::pair<QString, QString>> steps{
            {"en-GB", "en"}, {"pt-BR", "pt-BR"}, {"en-AU", "en"}, {"pt-PT", "pt"}};
        QStringList expected;
        for (const auto &[tag, code] : steps) {
            PosLocaleController::setDeviceLanguageTagForTesting(tag);
            QCOMPARE(BvTranslations::code(), code);
            QCOMPARE(PosLocaleController::deviceDefinition().code, PosLocaleController::effectiveCode());
            expected << code;
        }
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-BR"));
        QCOMPARE(BvTranslations::code(), "en");
        PosLocaleController::followDevice();
        QCOMPARE(BvTranslations::code(), "pt-BR");
        expected << "en" << "pt-BR";
        disconnect(listener);
        PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt);
        QCOMPARE(heard, expected);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(_probeVariable)) {
        if (!_loadTexts())
            return 2;
        for (const QString &line : _probe())
            std::printf("%s\n", line.toUtf8().constData());
        return 0;
    }
    TestPosLocaleController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pos_locale_controller.moc"
