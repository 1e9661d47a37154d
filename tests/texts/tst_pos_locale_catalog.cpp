// The language table, code resolution and the current language.
#include "texts/pos_document_language.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

// Checks how codes, locales and enum values turn into entries of the language table, and how the
// controller and the document languages use the result. Most tests come in pairs: the slot ending
// in _data fills rows, and Qt Test then runs the slot of the same name once per row, where QFETCH
// reads the columns by name. The table is only read, but the configured language is state shared
// by the whole process, so a test that sets it relies on cleanup to put it back.
class TestPosLocaleCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, even when a QCOMPARE has
    // left the test early. A language configured by one row of accessLanguageCodes therefore
    // cannot reach the next.
    void cleanup() { PosLocaleController::followDevice(); }

    void tableShape()
    {
        // The counts are exact, so adding or removing a language means changing them here. The
        // visible list is 11 entries shorter than the full one.
        QCOMPARE(PosLocaleCatalog::options().size(), 72);
        QCOMPARE(PosLocaleCatalog::visibleOptions().size(), 61);
        QCOMPARE(PosLocaleCatalog::supportedLocales().size(), 72);
        int rightToLeft = 0;
        for (const auto &definition : PosLocaleCatalog::options())
            rightToLeft += definition.rightToLeft;
        // Each flag adds 0 or 1, so the sum is the number of right-to-left languages. The count
        // alone would accept any two; the lookups after it settle which two they are.
        QCOMPARE(rightToLeft, 2);
        QVERIFY(PosLocaleCatalog::resolve("ar").rightToLeft && PosLocaleCatalog::resolve("yi").rightToLeft);
    }

    // A regional entry carries its region in brackets, written in the language itself, and a bare
    // code has the name alone.
    void ownNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("eu-ES") << "eu-ES"
                               << "Euskara (Espainia)";
        QTest::newRow("en-GB") << "en-GB"
                               << "English (United Kingdom)";
        QTest::newRow("en-US") << "en-US"
                               << "English (United States)";
        QTest::newRow("nl-BE") << "nl-BE"
                               << "Nederlands (België)";
        QTest::newRow("fr-CH") << "fr-CH"
                               << "Français (Suisse)";
        QTest::newRow("de-AT") << "de-AT"
                               << "Deutsch (Österreich)";
        QTest::newRow("ga-IE") << "ga-IE"
                               << "Gaeilge (Éire)";
        QTest::newRow("it-CH") << "it-CH"
                               << "Italiano (Svizzera)";
        QTest::newRow("pt-PT") << "pt-PT"
                               << "Português (Portugal)";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "Português (Brasil)";
        QTest::newRow("es-ES") << "es-ES"
                               << "Castellano (España)";
        QTest::newRow("es") << "es"
                            << "Castellano";
        // Unlike the other codes with a region here, this one has a name of its own and no
        // brackets.
        QTest::newRow("es-419") << "es-419"
                                << "Español latinoamericano";
        QTest::newRow("no") << "no"
                            << "Norsk";
        QTest::newRow("zh-Hant") << "zh-Hant"
                                 << "繁體中文";
        QTest::newRow("la") << "la"
                            << "Latina";
        QTest::newRow("de") << "de"
                            << "Deutsch";
        QTest::newRow("el") << "el"
                            << "Ελληνικά";
        QTest::newRow("tr") << "tr"
                            << "Türkçe";
        // Georgian has no title case: its upper case (Mtavruli) is no capital.
        QTest::newRow("ka") << "ka"
                            << "ქართული";
        QTest::newRow("hy") << "hy"
                            << "Հայերեն";
    }

    void ownNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // resolve gives the pt-PT entry for a code it does not know, so a language dropped from
        // the table shows up as a wrong name, not as a missing result.
        QCOMPARE(PosLocaleCatalog::resolve(code).ownName(), name);
    }

    // Lookup by code ignores case and surrounding blanks and takes an underscore for a hyphen, so
    // "  en_gb " finds en-GB.
    void resolveCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("resolved"); // empty: none
        QTest::newRow("mixed case and underscore") << "PT_pt"
                                                   << "pt-PT";
        // This is the speech code that derivedCodes expects for "no", so a speech code leads back
        // to its entry.
        QTest::newRow("speech tag") << "nb-NO"
                                    << "no";
        QTest::newRow("alias") << "es-latam"
                               << "es-419";
        QTest::newRow("older alias") << "es-la"
                                     << "es-419";
        QTest::newRow("regional") << "pt-BR"
                                  << "pt-BR";
        QTest::newRow("script") << "zh_hans"
                                << "zh-Hans";
        QTest::newRow("spaces around") << "  en_gb "
                                       << "en-GB";
        QTest::newRow("locale key") << "es_MX"
                                    << "es-419";
        // A code with an unlisted region does not fall back to its language, although "es" alone
        // is an entry. Falling back is the job of resolveLocale, which turns de_LU into "de".
        QTest::newRow("unknown region") << "es-ar"
                                        << "";
        QTest::newRow("unknown language") << "xx"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void resolveCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, resolved);
        // tryResolve can report that nothing was found. That case becomes a null string here,
        // which Qt compares as equal to the empty string of the row.
        const auto found = PosLocaleCatalog::tryResolve(code);
        QCOMPARE(found ? found->code : QString(), resolved);
        // resolve always has an answer: where tryResolve finds nothing, as for "xx" or an empty
        // code, it gives pt-PT.
        QCOMPARE(PosLocaleCatalog::resolve(code).code, resolved.isEmpty() ? QStringLiteral("pt-PT") : resolved);
    }

    // One code has five derived forms, and they may all differ in precision: "en" stays "en" as a
    // configured code but becomes en-GB where a visible entry or a speech code is wanted.
    void derivedCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("speech");
        QTest::addColumn<QString>("lookup");
        QTest::newRow("en") << "en"
                            << "en"
                            << "en-GB"
                            << "en"
                            << "en-GB"
                            << "GB";
        QTest::newRow("EN_gb") << "EN_gb"
                               << "en-GB"
                               << "en-GB"
                               << "en"
                               << "en-GB"
                               << "GB";
        QTest::newRow("en-US") << "en-US"
                               << "en-US"
                               << "en-US"
                               << "en"
                               << "en-US"
                               << "GB";
        // The alias is resolved first and the other forms follow from es-419. Speech needs a real
        // country and gets es-MX, while the lookup code is the one Spain has.
        QTest::newRow("es-la") << "es-la"
                               << "es-419"
                               << "es-419"
                               << "es-419"
                               << "es-MX"
                               << "ES";
        // The lookup code is not derived from the language's own region: Norwegian, Dutch and
        // Latin all end up with GB.
        QTest::newRow("no") << "no"
                            << "no"
                            << "no"
                            << "no"
                            << "nb-NO"
                            << "GB";
        QTest::newRow("pt") << "pt"
                            << "pt"
                            << "pt-PT"
                            << "pt"
                            << "pt-PT"
                            << "PT";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt-BR"
                               << "pt-BR"
                               << "pt-BR"
                               << "pt-BR"
                               << "BR";
        QTest::newRow("gl-ES") << "gl-ES"
                               << "gl-ES"
                               << "gl-ES"
                               << "gl"
                               << "gl-ES"
                               << "ES";
        QTest::newRow("nl-BE") << "nl-BE"
                               << "nl-BE"
                               << "nl-BE"
                               << "nl"
                               << "nl-BE"
                               << "GB";
        QTest::newRow("la") << "la"
                            << "la"
                            << "la"
                            << "la"
                            << "la"
                            << "GB";
        // An unknown code is treated as pt-PT throughout. That is why its translation code is
        // "pt", the one for Portugal, and its lookup code PT.
        QTest::newRow("xx") << "xx"
                            << "pt-PT"
                            << "pt-PT"
                            << "pt"
                            << "pt-PT"
                            << "PT";
        QTest::newRow("de-CH") << "de-CH"
                               << "de-CH"
                               << "de-CH"
                               << "de"
                               << "de-CH"
                               << "DE";
        // The code starts like a Spanish one but is another spelling of gl-ES, so the translation
        // is Galician. Only the lookup code is the one shared with Spanish.
        QTest::newRow("ES-GA lookup") << "es-ga"
                                      << "gl-ES"
                                      << "gl-ES"
                                      << "gl"
                                      << "gl-ES"
                                      << "ES";
    }

    void derivedCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, configured);
        QFETCH(QString, visible);
        QFETCH(QString, translation);
        QFETCH(QString, speech);
        QFETCH(QString, lookup);
        // Each function gets the code as typed and has to resolve it by itself, as the row "EN_gb"
        // shows. None of them relies on another having been called first.
        QCOMPARE(PosLocaleCatalog::normalizeConfiguredCode(code), configured);
        QCOMPARE(PosLocaleCatalog::normalizeVisibleConfiguredCode(code), visible);
        QCOMPARE(PosLocaleCatalog::translationCode(code), translation);
        QCOMPARE(PosLocaleCatalog::normalizeSpeechCode(code), speech);
        QCOMPARE(PosLocaleCatalog::normalizeLookupLanguageCode(code), lookup);
    }

    // A locale comes in separate parts, and an unlisted country falls back to the language: de
    // with LU gives "de", while pt with BR has an entry of its own.
    void resolveLocales_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("de_LU") << "de"
                               << ""
                               << "LU"
                               << "de";
        QTest::newRow("pt_BR") << "pt"
                               << ""
                               << "BR"
                               << "pt-BR";
        // The script decides here. Hong Kong has no part in the result, which is the entry for
        // Traditional Chinese.
        QTest::newRow("zh_Hant_HK") << "zh"
                                    << "Hant"
                                    << "HK"
                                    << "zh-Hant";
        QTest::newRow("ar_EG") << "ar"
                               << ""
                               << "EG"
                               << "ar";
        QTest::newRow("nb_NO") << "nb"
                               << ""
                               << "NO"
                               << "no";
    }

    void resolveLocales()
    {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(QString, resolved);
        QCOMPARE(PosLocaleCatalog::resolveLocale(PosLocale{language, script, country}).code, resolved);
        // A platform locale of the same name resolves alike.
        QString name = language + (script.isEmpty() ? QString() : u'_' + script) + u'_' + country;
        // The name leaves out an empty script together with its underscore: "de" and "LU" give
        // de_LU, while "zh", "Hant" and "HK" give zh_Hant_HK.
        QCOMPARE(PosLocaleCatalog::resolveLocale(QLocale(name)).code, resolved);
    }

    // These codes name countries, not languages: "br" means Brazil and leads to pt-BR. An unknown
    // one gives en-GB, unlike an unknown language code, which gives pt-PT.
    void accessLanguageCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("configured");
        QTest::newRow("br with blanks") << " br "
                                        << "pt-BR";
        QTest::newRow("PT") << "PT"
                            << "pt-PT";
        QTest::newRow("US") << "US"
                            << "en-US";
        QTest::newRow("ES") << "ES"
                            << "es";
        QTest::newRow("unknown") << "ZZ"
                                 << "en-GB";
    }

    void accessLanguageCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, configured);
        // The spy records only what is emitted after it is made, so it has to exist before the
        // language changes.
        QSignalSpy changes(PosLocaleController::instance(), &PosLocaleController::languageChanged);
        PosLocaleController::useAccessLanguageCode(code);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), configured);
        QCOMPARE(*PosLocaleController::current(), PosLocaleCatalog::resolve(configured).locale);
        // Exactly one signal is expected for one change. The count is read before followDevice,
        // because going back to the device's language is a change that listeners hear of as well.
        QCOMPARE(changes.count(), 1);
        PosLocaleController::followDevice();
        // Following the device means that nothing is configured: both the code and the locale are
        // absent, not set to the device's values.
        QVERIFY(!PosLocaleController::configuredCode() && !PosLocaleController::current());
    }

    // The email code is coarser than the locale key. Austrian German is sent as DE but keeps
    // de_AT, and Dutch and Irish have GB.
    void documentLanguages_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("localeKey");
        // Only this value has no language of its own. It takes the code handed in by the caller,
        // stripped of its blanks, and has no locale key.
        QTest::newRow("none falls back") << int(PosDocumentLanguage::none) << "PT"
                                         << "";
        QTest::newRow("ptBr") << int(PosDocumentLanguage::ptBr) << "BR"
                              << "pt_BR";
        QTest::newRow("caEs") << int(PosDocumentLanguage::caEs) << "ES"
                              << "ca_ES";
        QTest::newRow("frBe") << int(PosDocumentLanguage::frBe) << "FR"
                              << "fr_BE";
        QTest::newRow("deAt") << int(PosDocumentLanguage::deAt) << "DE"
                              << "de_AT";
        QTest::newRow("enUs") << int(PosDocumentLanguage::enUs) << "GB"
                              << "en_US";
        QTest::newRow("nlBe") << int(PosDocumentLanguage::nlBe) << "GB"
                              << "nl_BE";
        QTest::newRow("gaIe") << int(PosDocumentLanguage::gaIe) << "GB"
                              << "ga_IE";
    }

    void documentLanguages()
    {
        QFETCH(int, value);
        QFETCH(QString, email);
        QFETCH(QString, localeKey);
        const PosDocumentLanguage language{PosDocumentLanguage::Value(value)};
        // The fallback is the same for every row and has blanks around it. Rows with a real
        // language must ignore it, so ptBr gives BR and not PT.
        QCOMPARE(language.resolveEmailLanguageCode(QStringLiteral("  PT ")), email);
        QCOMPARE(language.localeKey().value_or(QString()), localeKey);
        QCOMPARE(PosDocumentLanguage::values().size(), 20);
    }
};

// Supplies a main with a QCoreApplication, so the tests need no display. The include after it
// brings in the meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestPosLocaleCatalog)
#include "tst_pos_locale_catalog.moc"
