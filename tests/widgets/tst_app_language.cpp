// The whole window follows the interface language: writing direction,
// retranslated screens, and Qt's own labels where Qt lacks the language.
#include "texts/pos_locale_controller.h"
#include "widgets/app_language.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

class TestAppLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        BvTranslations::loadFromJson(R"({"pt": {"Gravar": "Gravar"}, "en": {"Gravar": "Save"},
                                         "ar": {"Gravar": "حفظ"}, "eu": {"Cancel": "Utzi"}})",
                                     "[]");
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        AppLanguage::install(qApp);
    }

    void cleanupTestCase()
    {
        PosLocaleController::followDevice();
        BvTranslations::clear();
    }

    void windowFollowsTheLanguage()
    {
        QWidget window;
        auto *label = new QLabel(&window);
        FervText::build(label, [label] { label->setText(FervText::tr(QStringLiteral("Gravar"))); });
        window.show();
        QCOMPARE(label->text(), QStringLiteral("Gravar"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);

        PosLocaleController::useConfiguredCode(QStringLiteral("ar"));
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(label->text(), QStringLiteral("حفظ"));
        QCOMPARE(QLocale().language(), QLocale::Arabic);

        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(label->text(), QStringLiteral("Save"));

        // A screen that is gone is no longer called.
        QPointer<QLabel> gone = new QLabel;
        int calls = 0;
        FervText::observe(gone, [&calls] { ++calls; });
        delete gone;
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(calls, 0);
    }

    void qtLabelsComeFromTheCatalogueWhereQtLacksTheLanguage()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("eu-ES"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Utzi"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Cancel"), QStringLiteral("Utzi"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Restore Defaults"), QStringLiteral("Restore Defaults"));
        // Qt ships German itself.
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }
};

QTEST_MAIN(TestAppLanguage)
#include "tst_app_language.moc"
