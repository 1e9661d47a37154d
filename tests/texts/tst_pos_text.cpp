// The keyed point-of-sale texts: built-in tables, lookup order, error texts
// and language names.
#include "task_runner.h"

#include "support/brevant_config.h"
#include "support/format_exception.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "texts/pos_translation_assets.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using Family = PosTextTables::Family;

namespace {

// Gives the names between braces, so "Documento {number} anulado" yields "number". As a set it
// ignores order and repetition: a translation may move a placeholder or use it twice and still
// compare equal.
QSet<QString> _placeholders(const QString &text)
{
    // Static, so the pattern is compiled once although the function runs twice for every row of
    // every table. Empty braces do not match, since at least one character is required between
    // them.
    static const QRegularExpression pattern(QStringLiteral("\\{([^{}]+)\\}"));
    QSet<QString> names;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// Turns the keys into a set so that two tables can be subtracted from each other, which gives the
// missing or surplus keys directly.
QSet<QString> _keys(const QHash<QString, QString> &table)
{
    return QSet<QString>(table.keyBegin(), table.keyEnd());
}

// Used for the labels of test rows only. Whatever is neither ui nor config is labelled "strings",
// so a further family would need its own case here.
const char *_familyName(Family family)
{
    return family == Family::ui ? "ui" : family == Family::config ? "config" : "strings";
}

} // namespace

// Three sources can supply a text: the catalogue in BvTranslations, the data in
// PosTranslationAssets and the built-in tables of PosTextTables. The first two are loaded state
// shared by the process, and init empties them, so a test sees the built-in tables alone unless it
// loads something itself. Some tests load small JSON texts to show the lookup order, others load
// the shipped files to check the real wording.
class TestPosText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so nothing loaded by one row is left for
    // the next. The _data slots run before it and therefore read only sources that do not depend
    // on it, such as the built-in tables.
    void init()
    {
        BvTranslations::clear();
        PosTranslationAssets::clear();
        PosLocaleController::followDevice();
        // Fixes the device's language, so results do not depend on the machine that runs the test.
        // Tests that need another device set it after this.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    }

    // Takes the override away once, after the last test. Doing so after each test is not needed,
    // because init sets it again.
    void cleanupTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt); }

    void portugueseTablesAreComplete()
    {
        QCOMPARE(PosTextTables::table(Family::ui, "pt")->size(), 451);
        // replacedRows holds only the rows a table has itself, while table also holds what comes
        // from its base. The Brazilian table has 24 rows of its own, and the other 427 of the 451
        // show the Portuguese text.
        QCOMPARE(PosTextTables::replacedRows(Family::ui, "pt_BR").size(), 24);
        QCOMPARE(PosTextTables::table(Family::config, "pt_PT")->size(), 75);
        QCOMPARE(PosTextTables::replacedRows(Family::config, "pt_BR").size(), 5);
        QCOMPARE(PosTextTables::table(Family::strings, "pt")->size(), 6);
        QCOMPARE(PosTextTables::tags(Family::ui).size(), 31);
        QCOMPARE(PosTextTables::tags(Family::strings).size(), 31);
        // The config family is offered under fewer tags than the other two, 18 against 31, so the
        // counts cannot be shared.
        QCOMPARE(PosTextTables::tags(Family::config).size(), 18);
        const auto labels = PosTextTables::localeLabels();
        QCOMPARE(labels.size(), 11);
        // Every one of the 11 label tables has to name the same number of languages, so a name
        // added to one has to be added to all.
        for (const auto &names : labels)
            QCOMPARE(names.size(), 20);
    }

    // Every table of a family has the Portuguese table's key set; a data file
    // that names a key the Portuguese table lacks, or a complete table that
    // misses one, fails here.
    void everyTableHasThePortugueseKeySet_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("name");
        // The rows come from the tables themselves, so a new table is checked without a change
        // here. A label such as "ui pt_BR" says which family and table failed.
        for (Family family : {Family::ui, Family::config, Family::strings}) {
            for (const QString &name : PosTextTables::tableNames(family))
                QTest::addRow("%s %s", _familyName(family), qPrintable(name)) << int(family) << name;
        }
    }

    void everyTableHasThePortugueseKeySet()
    {
        QFETCH(int, family);
        QFETCH(QString, name);
        const Family which = Family(family);
        const auto portuguese = *PosTextTables::table(which, "pt");
        const auto replaced = PosTextTables::replacedRows(which, name);
        // Surplus keys are listed by name in the failure message, so the row to correct can be
        // found without a debugger.
        const QSet<QString> extra = _keys(replaced) - _keys(portuguese);
        QVERIFY2(extra.isEmpty(), qPrintable(QStringList(extra.begin(), extra.end()).join(", ")));
        // Only the Brazilian tables replace a few rows; every other table is whole.
        if (name != u"pt_BR" && name != u"pt") {
            // The comparison uses the table's own rows. The merged table would hide a gap, because
            // a missing row is filled there with the text of the base.
            const QSet<QString> missing = _keys(portuguese) - _keys(replaced);
            QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.begin(), missing.end()).join(", ")));
        }
        for (auto row = replaced.begin(); row != replaced.end(); ++row) {
            // Values are filled in by name, so a translation that renames {error} would show the
            // braces to the user. The check compares names only and leaves their place in the
            // sentence free.
            QVERIFY2(_placeholders(row.value()) == _placeholders(portuguese.value(row.key())),
                     qPrintable(row.key() + QStringLiteral(": ") + row.value()));
            // A text of blanks alone would count as present and leave an empty label, so it is
            // refused as well.
            QVERIFY2(!row.value().trimmed().isEmpty(), qPrintable(row.key()));
        }
    }

    // Tables build on one another in steps: "ca" starts from "es", which itself starts from "pt".
    // The row counts are lower limits, so a table may gain rows of its own without a change here.
    void derivedTablesReplaceAtLeastTheirRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("rows");
        QTest::newRow("es") << "es"
                            << "pt" << 431;
        QTest::newRow("ca") << "ca"
                            << "es" << 153;
        QTest::newRow("gl") << "gl"
                            << "es" << 137;
        QTest::newRow("eu") << "eu"
                            << "es" << 145;
        QTest::newRow("fr") << "fr"
                            << "pt" << 352;
        QTest::newRow("it") << "it"
                            << "fr" << 196;
        QTest::newRow("en") << "en"
                            << "pt" << 447;
        QTest::newRow("de") << "de"
                            << "en" << 201;
        QTest::newRow("ga") << "ga"
                            << "en" << 143;
        QTest::newRow("nl") << "nl"
                            << "en" << 189;
    }

    void derivedTablesReplaceAtLeastTheirRows()
    {
        QFETCH(QString, table);
        QFETCH(QString, base);
        QFETCH(int, rows);
        const auto replaced = PosTextTables::replacedRows(Family::ui, table);
        QVERIFY(replaced.size() >= rows);
        // A row the table does not replace shows its base's text.
        const auto derived = *PosTextTables::table(Family::ui, table);
        // The base is read in its merged form, so for "ca" it already includes what "es" takes
        // from "pt".
        const auto baseTable = *PosTextTables::table(Family::ui, base);
        for (auto it = derived.begin(); it != derived.end(); ++it)
            QCOMPARE(it.value(), replaced.value(it.key(), baseTable.value(it.key())));
    }

    // Where the expected text is read from a table, the row checks which table is chosen and not
    // its wording. The Brazilian and English rows spell their texts out.
    void catalogueLanguageAndTables_data()
    {
        QTest::addColumn<QString>("configured"); // empty: follow the device
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("title");
        QTest::newRow("device pt-BR") << ""
                                      << "pt-BR"
                                      << "pt-BR"
                                      << "CPF/CNPJ"
                                      << "Configuração inicial";
        QTest::newRow("French of Switzerland") << "fr-CH"
                                               << "pt-PT"
                                               << "fr" << PosTextTables::table(Family::ui, "fr")->value("taxId")
                                               << PosTextTables::table(Family::config, "fr")->value("title");
        QTest::newRow("Galician") << "gl-ES"
                                  << "pt-PT"
                                  << "gl" << PosTextTables::table(Family::ui, "gl")->value("taxId")
                                  << PosTextTables::table(Family::config, "gl")->value("title");
        // Language and table part ways here: the translation code stays es-419, while the built-in
        // texts are those of the "es" table.
        QTest::newRow("Latin-American Spanish") << "es-419"
                                                << "pt-PT"
                                                << "es-419" << PosTextTables::table(Family::ui, "es")->value("taxId")
                                                << PosTextTables::table(Family::config, "es")->value("title");
        QTest::newRow("English") << "en"
                                 << "pt-PT"
                                 << "en"
                                 << "VAT no."
                                 << "Initial setup";
    }

    void catalogueLanguageAndTables()
    {
        QFETCH(QString, configured);
        QFETCH(QString, device);
        QFETCH(QString, language);
        QFETCH(QString, taxId);
        QFETCH(QString, title);
        PosLocaleController::setDeviceLanguageTagForTesting(device);
        // A configured language outranks the device, so the French row shows French on a
        // Portuguese device. An empty column leaves the device in charge.
        if (!configured.isEmpty())
            PosLocaleController::useConfiguredCode(configured);
        // Both ways of getting the texts in force have to agree on the language and on the tables
        // behind it.
        for (const PosText &text : {PosText::of(), PosText::current()}) {
            QCOMPARE(text.translationCode(), language);
            QCOMPARE(text.ui("taxId"), taxId);
            QCOMPARE(text.config("title"), title);
        }
    }

    void brazilianRowsAndTheRest()
    {
        // fromCode takes its language from the argument, not from the controller, which init has
        // set to follow a pt-PT device. Nothing is loaded here, so these texts need neither the
        // catalogue nor the data.
        const PosText brazil = PosText::fromCode("pt-BR");
        QCOMPARE(brazil.ui("delete"), QStringLiteral("Excluir"));
        QCOMPARE(brazil.ui("back"), QStringLiteral("Voltar"));
        QCOMPARE(brazil.config("saveEnter"), QStringLiteral("Salvar e entrar"));
        QCOMPARE(brazil.config("pairedPrinter"), QStringLiteral("Impressora pareada"));
        QCOMPARE(brazil.config("printer"), QStringLiteral("Impressora"));
        QCOMPARE(brazil.posAccessDenied(), QStringLiteral("Este usuário não tem acesso ao POS."));
        // Latin-American Spanish finds its text in the Spanish table without any data loaded.
        QCOMPARE(PosText::fromCode("es-419").serverError(),
                 QStringLiteral("Error al procesar la respuesta del servidor"));
    }

    void lookupOrderWithDataAndCatalogue()
    {
        // The catalogue is keyed by language and then by the Portuguese sentence. Arabic gets only
        // one sentence here, so every other Arabic lookup has to go on to the next source.
        BvTranslations::loadFromJson(R"({"pt": {"Estado / Província": "Estado / Província", "Gravar": "Gravar",
                                                "Erro ao processar resposta do servidor": "Erro ao processar resposta do servidor"},
                                         "en": {"Estado / Província": "State / Province"},
                                         "ar": {"Erro ao processar resposta do servidor": "خطأ"}})",
                                     "[]");
        // This data is keyed by language, section and key. "back" exists only in English and
        // "onlyInData" in English and Portuguese, which makes each step of the fallback visible.
        PosTranslationAssets::loadFromJson(
            R"({"ar": {"ui": {"close": "إغلاق"}, "login": {"badLogin": "بيانات خاطئة"}},
                "en": {"ui": {"back": "Go back", "onlyInData": "Only here"}}, "pt": {"ui": {"onlyInData": "Só aqui"}}})",
            "{}", "{}");
        const PosText arabic = PosText::fromCode("ar");
        QCOMPARE(arabic.ui("close"), QStringLiteral("إغلاق")); // its own data text
        QCOMPARE(arabic.ui("back"), QStringLiteral("Go back")); // the English data text
        QCOMPARE(arabic.ui("exit"), PosTextTables::table(Family::ui, "en")->value("exit")); // the English row
        QCOMPARE(arabic.badLogin(), QStringLiteral("بيانات خاطئة"));
        // Nothing loaded holds this sentence for Arabic, and it ends in Portuguese, not in English
        // as the ui texts above do.
        QCOMPARE(arabic.posAccessDenied(), QStringLiteral("Este utilizador não tem acesso ao POS."));
        QCOMPARE(arabic.serverError(), QStringLiteral("خطأ")); // the catalogue comes first
        // The key "state" stands for the Portuguese sentence "Estado / Província", and that
        // sentence is what the catalogue is asked for.
        QCOMPARE(PosText::fromCode("en").ui("state"), QStringLiteral("State / Province"));
        // The language's own data text comes before the English one, so "Only here" is not shown.
        QCOMPARE(PosText::fromCode("pt").ui("onlyInData"), QStringLiteral("Só aqui"));
        // A key that no source knows comes back unchanged, so a missing text is visible on the
        // screen instead of blank.
        QCOMPARE(PosText::fromCode("de").ui("unknownKey"), QStringLiteral("unknownKey"));

        BvTranslations::clear();
        // Only the catalogue was cleared; the data is still loaded but has no "state" for
        // Portuguese. The shorter built-in text appears at once, so a lookup follows what is
        // loaded at that moment.
        QCOMPARE(PosText::fromCode("pt").ui("state"), QStringLiteral("Estado"));
    }

    // The shipped catalogue holds many of these texts in Portuguese and
    // English only: every other language keeps the words of its own table.
    void shippedCatalogueLeavesEachLanguageItsWords_data()
    {
        // The family travels as an int and is turned back into the enum by the test, where it
        // selects the accessor.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        const int config = int(Family::config);
        const int strings = int(Family::strings);
        QTest::newRow("es fast") << "es-ES" << config << "fast" << QString::fromUtf8("Rápido");
        QTest::newRow("es medium") << "es-ES" << config << "medium"
                                   << "Medio";
        QTest::newRow("es slow") << "es-ES" << config << "slow"
                                 << "Lento";
        QTest::newRow("es PIN button") << "es-ES" << config << "confirm"
                                       << "Confirmar";
        QTest::newRow("es server error") << "es-ES" << strings << "serverError"
                                         << "Error al procesar la respuesta del servidor";
        QTest::newRow("es-419 medium") << "es-419" << config << "medium"
                                       << "Medio";
        // es-419 has to end with the Spanish wording even with the shipped files loaded, and not
        // with the Portuguese sentence that serves as the catalogue's key.
        QTest::newRow("es-419 server error") << "es-419" << strings << "serverError"
                                             << "Error al procesar la respuesta del servidor";
        QTest::newRow("fr slow") << "fr-FR" << config << "slow"
                                 << "Lent";
        QTest::newRow("fr cancel") << "fr-FR" << int(Family::ui) << "cancel"
                                   << "Annuler";
        QTest::newRow("de PIN button") << "de-DE" << config << "confirm" << QString::fromUtf8("Bestätigen");
        QTest::newRow("pt-BR server error") << "pt-BR" << strings << "serverError"
                                            << "Erro ao processar resposta do servidor";
        QTest::newRow("pt medium") << "pt-PT" << config << "medium" << QString::fromUtf8("Médio");
        QTest::newRow("en fast") << "en-GB" << config << "fast"
                                 << "Fast";
        QTest::newRow("en server error") << "en-GB" << strings << "serverError"
                                         << "Error processing server response";
        QTest::newRow("en card terminal") << "en-GB" << config << "terminal3"
                                          << "POS 3 by card or order number";
    }

    void shippedCatalogueLeavesEachLanguageItsWords()
    {
        QFETCH(QString, code);
        QFETCH(int, family);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // init has emptied both sources, so each row loads the shipped files again. A failed load
        // must stop the row: the built-in tables could still give the expected words and the
        // catalogue's effect would go unchecked.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
        const PosText shown = PosText::fromCode(code);
        // The ui and config families each have an accessor of their own, and the strings family is
        // read through value. Using the wrong one would look the key up in another table.
        switch (Family(family)) {
        case Family::ui:
            QCOMPARE(shown.ui(key), text);
            break;
        case Family::config:
            QCOMPARE(shown.config(key), text);
            break;
        case Family::strings:
            QCOMPARE(shown.value(key), text);
            break;
        }
    }

    void placeholdersAreFilledByName()
    {
        const PosText portuguese = PosText::fromCode("pt");
        // A value that is given but absent is filled in as empty text, so the placeholder
        // disappears.
        QCOMPARE(portuguese.ui("printFailed", {{"error", std::nullopt}}), QStringLiteral("Falha ao imprimir: "));
        // With no value given at all the placeholder stays in the text. The same holds when only
        // other names are given, as in the next check: unknown names are ignored and do no harm.
        QCOMPARE(portuguese.ui("printFailed"), QStringLiteral("Falha ao imprimir: {error}"));
        QCOMPARE(portuguese.ui("printFailed", {{"other", "x"}}), QStringLiteral("Falha ao imprimir: {error}"));
        QCOMPARE(portuguese.config("savedApis", {{"count", "3"}}), QStringLiteral("APIs gravadas: 3"));
    }

    // The settings name the sign-in's demo button, never the demo
    // account's user or password.
    void demonstrationAccountIsNamedByItsButton_data()
    {
        // The label of the button is spelled out for each language, so renaming the button means
        // updating these rows along with the help text.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("button");
        QTest::newRow("pt") << "pt" << "Teste";
        QTest::newRow("en") << "en" << "Demo";
        QTest::newRow("de") << "de" << "Demo";
        QTest::newRow("es") << "es" << "Prueba";
    }

    void demonstrationAccountIsNamedByItsButton()
    {
        QFETCH(QString, language);
        QFETCH(QString, button);
        const QString shown = PosText::fromCode(language).config("testCountryHelp");
        QVERIFY2(shown.contains(button), qPrintable(shown));
        QVERIFY2(!shown.contains(BrevantConfig::demoPassword()), qPrintable(shown));
        QVERIFY2(!shown.contains(BrevantConfig::demoUser() + u'/'), qPrintable(shown));
        // The text is fetched without any values, and an unfilled placeholder would stay in
        // braces. This makes sure that the name of the button really was put in.
        QVERIFY(!shown.contains(u'{'));
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        // The data below is loaded by the test itself.
        const QString unexpected = QStringLiteral("Ocorreu um erro inesperado.");
        // The name of the exception in front is skipped, and the code leads to a sentence that can
        // be shown.
        QTest::newRow("tax id required") << "FormatException: TAX_ID_REQUIRED"
                                         << "NIF inválido.";
        // The code is recognised and leads to a key, but no text for that key is available here,
        // so the key itself is shown.
        QTest::newRow("credit note reference") << "Exception: CREDIT_NOTE_REFERENCE_REQUIRED"
                                               << "creditNoteReferenceRequired";
        QTest::newRow("markup outranks a code") << "<soap:Fault>ERRO_STOCK</soap:Fault>" << unexpected;
        QTest::newRow("database exception") << "SqlException: deadlock" << unexpected;
        // The code is cut out of the sentence up to the next blank, keeps its lower case and
        // follows the general sentence through the template "Código: {code}".
        QTest::newRow("code in lower case")
            << "falhou: erro_stock_negativo agora" << unexpected + " Código: erro_stock_negativo";
        QTest::newRow("POS code") << "Bad state: POS_TABLE_LOCKED" << unexpected + " Código: POS_TABLE_LOCKED";
        QTest::newRow("unrecognised") << "something odd" << unexpected;
        QTest::newRow("known message") << "Mesa ocupada"
                                       << "Mesa ocupada";
        // The value of a placeholder may contain blanks: {number} takes "FT 1" and is put back
        // into the Portuguese text.
        QTest::newRow("template") << "Documento FT 1 anulado"
                                  << "Documento FT 1 anulado";
        // The same template would match, but the tags make the whole text technical, so the
        // general sentence replaces it and the value is not shown.
        QTest::newRow("template with markup in a value") << "Documento <b>x</b> anulado" << unexpected;
        // The key behind this text also has a Portuguese wording, yet the text is shown as it
        // came. Being a known message is what keeps it from turning into the unexpected error.
        QTest::newRow("English data text in a Portuguese interface") << "Table is busy"
                                                                     << "Table is busy";
        // This template exists in the English data alone and has no Portuguese source sentence, so
        // texts are recognised from the data of other languages too.
        QTest::newRow("English data template") << "Line 4 removed"
                                               << "Line 4 removed";
    }

    void errorTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, expected);
        // The last argument leads from a Portuguese sentence or template to a key, and "messages"
        // leads from that key to the wording of each language. "Documento FT 1 anulado" thus goes
        // through "voided" to its text.
        PosTranslationAssets::loadFromJson(
            R"({"pt": {"ui": {"commonUnexpectedError": "Ocorreu um erro inesperado.", "commonErrorCode": "Código: {code}"},
                       "messages": {"busy": "Mesa ocupada", "voided": "Documento {number} anulado"}},
                "en": {"messages": {"busy": "Table is busy", "removed": "Line {n} removed"}}})",
            "{}", R"({"Mesa ocupada": "busy", "Documento {number} anulado": "voided"})");
        QCOMPARE(PosText::fromCode("pt").message(error), expected);
    }

    // A refusal of the ticket services, or a sales layout that does not
    // read, reaches the user in its own words, not as an unexpected error.
    void serviceRefusalsAreNamed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        // The services report in Portuguese, so a Portuguese interface has to return the sentence
        // unchanged. The English row expects a translation that keeps the name POS.Copy.
        const QString copy = QString::fromUtf8("Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir.");
        QTest::newRow("unconfirmed copy, pt") << "pt-PT" << copy << copy;
        QTest::newRow("unconfirmed copy, en")
            << "en-GB" << copy << "Could not confirm POS.Copy. Refresh the ticket before trying again.";
        QTest::newRow("entry without lines, en") << "en-GB" << "Resposta POS.Entry sem lista de linhas."
                                                 << "POS.Entry reply without a list of lines.";
        const QString table = QString::fromUtf8("Mesa/comanda inválida. Use um número entre 0 e 999999.");
        QTest::newRow("invalid table, pt") << "pt-PT" << table << table;
        QTest::newRow("layout without families, en")
            << "en-GB" << QString::fromUtf8("O Vuda_Dur não devolveu Familias de S_POS_XML.")
            << "Vuda_Dur returned no families from S_POS_XML.";
    }

    void serviceRefusalsAreNamed()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        // The sentences are looked up in the shipped files, so a refusal reworded in the code but
        // not in the files fails here.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
        // The exception itself is passed, not its text as in errorTexts, so this covers the other
        // way into message.
        QCOMPARE(PosText::fromCode(code).message(FormatException(error)), expected);
    }

    void templateValuesWithMarkupBecomeTheServerError()
    {
        PosTranslationAssets::loadFromJson(R"({"en": {"messages": {"voided": "Document {number} voided"}}})", "{}",
                                           R"({"Documento {number} anulado": "voided"})");
        // The whole text is technical, so the value rule is seen through a
        // value that holds "<" without forming a tag.
        QCOMPARE(PosText::fromCode("en").message(QStringLiteral("Documento 1 < 2 anulado")),
                 QStringLiteral("Document ") + PosText::fromCode("en").serverError() + QStringLiteral(" voided"));
        // A plain value passes through the same template untouched, which shows that the
        // replacement above is due to the "<".
        QCOMPARE(PosText::fromCode("en").message(FormatException(QStringLiteral("Documento 7 anulado"))),
                 QStringLiteral("Document 7 voided"));
    }

    // Several templates match one text: the first in the file wins, not the
    // first by name or by hash.
    void templatesAreTriedInTheFileOrder()
    {
        QStringList templates;
        QStringList texts;
        for (int i = 0; i < 24; ++i) {
            // The file lists them from the last name to the first.
            const QString name = QStringLiteral("v%1").arg(23 - i, 2, 10, QLatin1Char('0'));
            // Every template has the form "Falha {name}", so all 24 match "Falha 42". The name is
            // also part of the translated text, which tells afterwards which template was used.
            templates << QStringLiteral("\"Falha {%1}\": \"k%1\"").arg(name);
            texts << QStringLiteral("\"k%1\": \"Failure %1: {%1}\"").arg(name);
        }
        PosTranslationAssets::loadFromJson(("{\"en\": {\"messages\": {" + texts.join(u',') + "}}}").toUtf8(), "{}",
                                           ('{' + templates.join(u',') + '}').toUtf8());
        // The list of message keys has to keep the order of the file. A container sorted by name
        // would start with v00, and a hash would start anywhere.
        QCOMPARE(PosTranslationAssets::messageKeys().first().first, QStringLiteral("Falha {v23}"));
        // The name in the result identifies the winner: v23 stands first in the file, and its
        // placeholder has taken the value 42.
        QCOMPARE(PosText::fromCode("en").message(QStringLiteral("Falha 42")), QStringLiteral("Failure v23: 42"));
    }

    // The name is written in the language of the interface, not in the named language: gl-ES reads
    // "Galego (Espanha)" in Portuguese.
    void languageNames_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("Galician in Portuguese") << "pt"
                                                << "gl-ES"
                                                << "Galego (Espanha)";
        QTest::newRow("Austrian German in German") << "de"
                                                   << "de-AT"
                                                   << "Deutsch (Österreich)";
        QTest::newRow("Irish in Irish") << "ga"
                                        << "ga-IE"
                                        << "Gaeilge (Éire)";
        QTest::newRow("Latin-American Spanish in English") << "en-GB"
                                                           << "es-419"
                                                           << "Spanish (Latin America)";
        // Where the built-in labels have no entry, the language's own name is shown. The expected
        // value is taken from the catalogue, so the row checks the fallback and not the spelling.
        QTest::newRow("Arabic has no table name") << "pt"
                                                  << "ar" << PosLocaleCatalog::resolve("ar").ownName();
        // The bare code has no label, and the label of eu-ES is not borrowed for it, so the name
        // is the Basque one.
        QTest::newRow("bare code has no legacy name") << "pt"
                                                      << "eu"
                                                      << "Euskara";
    }

    void languageNames()
    {
        QFETCH(QString, interface);
        QFETCH(QString, language);
        QFETCH(QString, name);
        // localeLabel takes the resolved entry, not a code. A misspelled code in a row would
        // therefore be tested as pt-PT, the fallback of resolve.
        QCOMPARE(PosText::fromCode(interface).localeLabel(PosLocaleCatalog::resolve(language)), name);
    }

    void languageNamesFromTheData()
    {
        // The names are keyed by the language of the interface and then by the language named.
        // With this entry loaded, Arabic gets a Portuguese name where languageNames falls back to
        // its own.
        PosTranslationAssets::loadFromJson("{}", R"({"pt": {"ar": "Árabe"}})", "{}");
        QCOMPARE(PosText::fromCode("pt").localeLabel(PosLocaleCatalog::resolve("ar")), QStringLiteral("Árabe"));
    }
};

// The tests need an event loop for the loading tasks but no window, which a QCoreApplication
// provides.
QTEST_GUILESS_MAIN(TestPosText)
#include "tst_pos_text.moc"
