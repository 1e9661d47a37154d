// The whole window follows the interface language: writing direction,
// retranslated screens, and Qt's own labels where Qt lacks the language.
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "widgets/app_language.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// Switches the interface language through PosLocaleController and checks what follows it: layout
// direction, default locale, texts built with FervText and the labels Qt asks for itself. The
// catalogue, the language and what AppLanguage installs are shared by the whole process, so they
// are set up once before the tests and each test picks the language it needs. The choice of Qt's
// translation files is tested apart, against a temporary folder.
class TestAppLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Basque has "Cancel" and nothing else, which lets the tests tell a label found in the
        // catalogue from one that is in neither place.
        BvTranslations::loadFromJson(R"({"pt": {"Gravar": "Gravar"}, "en": {"Gravar": "Save"},
                                         "ar": {"Gravar": "حفظ"}, "eu": {"Cancel": "Utzi"}})",
                                     "[]");
        // Fixes the device language, so the first window starts in Portuguese on any machine.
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
        // The function runs once right away, which is why the label has its text before any change
        // of language, and again after each change.
        FervText::build(label, [label] { label->setText(FervText::tr(QStringLiteral("Gravar"))); });
        window.show();
        QCOMPARE(label->text(), QStringLiteral("Gravar"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);

        // The window sets no direction of its own, so it takes the application's and turns with
        // it.
        PosLocaleController::useConfiguredCode(QStringLiteral("ar"));
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(label->text(), QStringLiteral("حفظ"));
        QCOMPARE(QLocale().language(), QLocale::Arabic);

        // The catalogue has no "en-GB", only "en": the text must be found under the language
        // without its country.
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(label->text(), QStringLiteral("Save"));

        // A screen that is gone is no longer called.
        QPointer<QLabel> gone = new QLabel;
        int calls = 0;
        // Unlike build(), observe() does not call the function on registering: the count is still
        // 0 at the end, after one registration and one change of language.
        FervText::observe(gone, [&calls] { ++calls; });
        delete gone;
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(calls, 0);
    }

    void qtLabelsComeFromTheCatalogueWhereQtLacksTheLanguage()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("eu-ES"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Utzi"));
        // The catalogue's key is "Cancel", so the mnemonic mark has to be dropped before the
        // lookup.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Cancel"), QStringLiteral("Utzi"));
        // With no entry in the catalogue the source text comes back unchanged, not an empty label.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Restore Defaults"), QStringLiteral("Restore Defaults"));
        // Qt ships German itself.
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }

    void qtCataloguesFallBackToTheSameLanguage_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        const QStringList shipped{"qtbase_pt_BR.qm", "qt_pt_PT.qm",     "qt_pt_BR.qm",
                                  "qtbase_de.qm",    "qtbase_zh_CN.qm", "qtbase_zh_TW.qm"};
        // There is no qtbase_pt_PT.qm in the list, so the base file falls back to Brazil's, while
        // qt_pt_PT.qm matches exactly. The two kinds of file are chosen separately.
        QTest::newRow("Portugal: Brazil's base, then the complete Portuguese")
            << shipped << QStringLiteral("pt_PT") << QStringList{"qtbase_pt_BR.qm", "qt_pt_PT.qm"};
        QTest::newRow("Brazil: its own") << shipped << QStringLiteral("pt_BR")
                                         << QStringList{"qtbase_pt_BR.qm", "qt_pt_BR.qm"};
        QTest::newRow("Austria: the language's file")
            << shipped << QStringLiteral("de_AT") << QStringList{"qtbase_de.qm"};
        // Both zh_CN and zh_TW would do for zh_SG; only the first is taken, never both.
        QTest::newRow("Singapore: the first country in order")
            << shipped << QStringLiteral("zh_SG") << QStringList{"qtbase_zh_CN.qm"};
        QTest::newRow("Basque: none") << shipped << QStringLiteral("eu_ES") << QStringList{};
    }

    void qtCataloguesFallBackToTheSameLanguage()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        for (const QString &name : present) {
            // Opening for writing creates an empty file, which is enough because the files are
            // chosen by name and not by content.
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList found;
        for (const QString &path : AppLanguage::qtTranslationFiles(QLocale(locale), folder.path()))
            found.append(QFileInfo(path).fileName());
        // Comparing the lists checks the order as well as the names.
        QCOMPARE(found, expected);
    }

    void fileDialogsSpeakPortugueseOfPortugal()
    {
        // Qt's own files, as Debian installs them.
        PosLocaleController::useConfiguredCode(QStringLiteral("pt-PT"));
        // A translation may put its mnemonic mark before any letter, so the mark is removed before
        // comparing.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:").remove(u'&'),
                 QStringLiteral("Nome do Ficheiro:"));
        QVERIFY(QCoreApplication::translate("QFileSystemModel", "Date Modified") != u"Date Modified");
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    }
};

QTEST_MAIN(TestAppLanguage)
#include "tst_app_language.moc"
