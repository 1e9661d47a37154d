// The translation engine, its shorthands and the point-of-sale text data.
#include "task_runner.h"

#include "support/format_exception.h"
#include "texts/bv_translations.h"
#include "texts/ferv_localizations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "texts/pos_translation_assets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// The gaps are deliberate. Portuguese maps each text to itself, English lacks "Olá, {p0}", "{p0}
// de {p1} resultados" and "fim", Spanish has a single entry and Turkish only "fim". The fallback,
// template and upper-case tests rely on which texts are absent where, so filling a gap changes
// what they prove.
const QByteArray _catalogues = R"({
  "pt": {"Gravar": "Gravar", "A carregar os dados completos de {p0}...": "A carregar os dados completos de {p0}...",
         "Olá, {p0}": "Olá, {p0}", "O documento {n} foi enviado para {n}.": "O documento {n} foi enviado para {n}.",
         "Documento {p0} gravado com sucesso": "Documento {p0} gravado com sucesso",
         "Documento {p0} gravado com sucesso na série {p1}": "Documento {p0} gravado com sucesso na série {p1}",
         "{p0} de {p1} resultados": "{p0} de {p1} resultados", "fim": "fim"},
  "en": {"Gravar": "Save", "A carregar os dados completos de {p0}...": "Loading the full details of {p0}...",
         "O documento {n} foi enviado para {n}.": "Document {n} was sent to {n}.",
         "Documento {p0} gravado com sucesso": "Document {p0} saved",
         "Documento {p0} gravado com sucesso na série {p1}": "Document {p0} saved in series {p1}"},
  "es": {"Gravar": "Guardar"},
  "tr": {"fim": "son"}
})";

// This text is a key of no catalogue, so it can be recognised as a template but has no
// translation. A message made from it comes back in Portuguese.
const QByteArray _messages = R"(["O cliente {name} tem {count} faturas em atraso."])";

// Reads the raw JSON, past the engine, because a lookup through the engine would hide a missing
// text behind its fallback. A file that cannot be opened and a document that is not an object both
// give an empty object, so callers have to check for that or they would pass with nothing tested.
QJsonObject _shippedCatalogues()
{
    QFile file(QStringLiteral(":/assets/bv_translations.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// "{name}" and "%1" parts, sorted: what a text needs filled in.
QStringList _placeholders(const QString &text)
{
    // At least one character is needed between the braces, so "{}" is not counted. Only one digit
    // is taken after the percent sign.
    static const QRegularExpression pattern(QStringLiteral("\\{[^{}]+\\}|%\\d"));
    QStringList found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found << match.captured();
    // Word order differs between languages, so the order of the parts must not count. Repeats are
    // kept: a text with "{n}" twice matches only a translation that also has it twice.
    found.sort();
    return found;
}

} // namespace

// The translation engine, the locale controller and the point-of-sale data are reached through
// static calls and keep their state between tests. Therefore init() puts a known catalogue and
// language in place before each test and each data row, and cleanup() empties them again. Tests
// then choose a language, call the engine or its FervText shorthands and compare the results. A
// slot ending in _data supplies the rows for the slot of the same name without that ending. A few
// tests load or read the shipped resources instead of the small fixtures above.
class TestBvTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        BvTranslations::loadFromJson(_catalogues, _messages);
        // A test may have configured a language of its own, so the controller first goes back to
        // the device's language. The tag set next then makes Portuguese the language of tests that
        // choose none.
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    }

    // Qt Test calls this after a failed test too, so a check that returns early cannot leave its
    // catalogue or language to the next test.
    void cleanup()
    {
        BvTranslations::clear();
        PosTranslationAssets::clear();
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt);
    }

    void fallsBackToEnglishThenToTheSource_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en-US uses en") << "en-US"
                                       << "Gravar"
                                       << "Save";
        QTest::newRow("unknown text stays") << "en-US"
                                            << "Apagar"
                                            << "Apagar";
        // The fixture has "pt" but no "pt-BR". Brazilian Portuguese goes to English rather than to
        // the European text, so "Gravar" becomes "Save".
        QTest::newRow("pt-BR without catalogue uses en") << "pt-BR"
                                                         << "Gravar"
                                                         << "Save";
        // English has no entry here either, which leaves the source text. No values are given, so
        // "{p0}" stays visible.
        QTest::newRow("pt-BR, nothing in en") << "pt-BR"
                                              << "Olá, {p0}"
                                              << "Olá, {p0}";
        // Latin American Spanish does not borrow from "es", which would have given "Guardar". The
        // next row shows that es-ES does use it.
        QTest::newRow("es-419 has no catalogue of its own") << "es-419"
                                                            << "Gravar"
                                                            << "Save";
        QTest::newRow("es") << "es-ES"
                            << "Gravar"
                            << "Guardar";
        QTest::newRow("Portuguese") << "pt"
                                    << "Gravar"
                                    << "Gravar";
    }

    void fallsBackToEnglishThenToTheSource()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        PosLocaleController::useConfiguredCode(language);
        // Without values formatNamed() is just a lookup, so it has to agree with tr() for these
        // texts.
        QCOMPARE(FervText::formatNamed(text, {}), expected);
        QCOMPARE(FervText::tr(text), expected);
    }

    void placeholders()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("pt-PT"));
        // "{p0}" and "{p1}" take their values by position in the list, counted from zero.
        QCOMPARE(FervText::format(QStringLiteral("{p0} de {p1} resultados"), {"3", "10"}),
                 QStringLiteral("3 de 10 resultados"));
        // A list that is too short leaves the later placeholder as written, rather than blanking
        // it.
        QCOMPARE(FervText::format(QStringLiteral("{p0} de {p1} resultados"), {"3"}),
                 QStringLiteral("3 de {p1} resultados"));
        // A null value and a missing one differ: "{error}" is given as null and becomes nothing,
        // which leaves two spaces, while "{code}" has no entry and stays. The unused "other" is
        // ignored.
        QCOMPARE(
            FervText::formatNamed(QStringLiteral("Falha: {error} ({code})"), {{"error", std::nullopt}, {"other", "x"}}),
            QStringLiteral("Falha:  ({code})"));
        // Each occurrence of a name is filled, even side by side. The parts "{1x}" and "{}" have
        // no value and pass through unchanged.
        QCOMPARE(FervText::formatNamed(QStringLiteral("{a}{a} {1x} {}"), {{"a", "z"}}), QStringLiteral("zz {1x} {}"));
        // The lookup comes before the filling, since the catalogue key holds "{n}" and not "FT 1".
        // The language argument overrides the Portuguese configured above.
        QCOMPARE(FervText::formatNamed(QStringLiteral("O documento {n} foi enviado para {n}."), {{"n", "FT 1"}},
                                       QStringLiteral("en")),
                 QStringLiteral("Document FT 1 was sent to FT 1."));
        QCOMPARE(FervText::formatNamed(QStringLiteral("Falha: {error} ({code})"), {{"error", std::nullopt}}),
                 QStringLiteral("Falha:  ({code})"));
        // The formats translate the text as written: a text that a template
        // would recognise stays as it is, where tr() reads it as a message.
        const QString saved = QStringLiteral("Documento FT 7 gravado com sucesso");
        QCOMPARE(FervText::formatNamed(saved, {}, QStringLiteral("en")), saved);
        QCOMPARE(FervText::format(saved, {}, QStringLiteral("en")), saved);
        QCOMPARE(FervText::tr(saved, QStringLiteral("en")), QStringLiteral("Document FT 7 saved"));
    }

    // A value that ends with its own full stop ("Lda.") ends the sentence
    // once; a dot that is not the sentence's end stays.
    void aValueEndingInAFullStopEndsTheSentenceOnce_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString sent = QStringLiteral("O documento {n} foi enviado para {n}.");
        // The value ends in a full stop and so does the text, so the last two dots become one. The
        // first "{n}" is followed by a space and keeps its value unchanged.
        QTest::newRow("at the end") << "pt" << sent << "Padaria Central, Lda."
                                    << "O documento Padaria Central, Lda. foi enviado para Padaria Central, Lda.";
        QTest::newRow("translated") << "en" << sent << "Lda." << "Document Lda. was sent to Lda.";
        // An ellipsis character closes the sentence as well, so the text's own full stop is
        // dropped after it.
        QTest::newRow("an ellipsis") << "pt" << sent << "Aguarde…" << "O documento Aguarde… foi enviado para Aguarde…";
        QTest::newRow("a name without one") << "pt" << sent << "Loja 1"
                                            << "O documento Loja 1 foi enviado para Loja 1.";
        // A dot followed by a space also counts as the end of a sentence: "Lda." and ". Fim" give
        // "Lda. Fim".
        QTest::newRow("followed by more") << "pt" << "{n}. Fim" << "Lda." << "Lda. Fim";
        // The catalogue key uses "{p0}", so this text with "{n}" is not found and stays Portuguese
        // under "en". Its three dots are an ellipsis and not a full stop, so all of them stay
        // after the value's own dot, four in total.
        QTest::newRow("the text's own ellipsis") << "en" << "A carregar os dados completos de {n}..." << "Lda."
                                                 << "A carregar os dados completos de Lda....";
        // The dot belongs to the file extension because a letter follows it, so both dots stay.
        QTest::newRow("a file name") << "pt" << "{n}.pdf" << "Fatura." << "Fatura..pdf";
        // Only the last character of the value matters. This one ends in a letter, so the text's
        // full stop is still needed.
        QTest::newRow("a stop inside the value") << "pt" << "{n}." << "Lda. Porto" << "Lda. Porto.";
    }

    void aValueEndingInAFullStopEndsTheSentenceOnce()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(FervText::formatNamed(text, {{"n", value}}, language), expected);
        // The point of sale's keyed texts are filled the same way.
        if (language == u"pt")
            QCOMPARE(PosText::current().literal(text, {{"n", value}}), expected);
    }

    void serverMessageTemplates_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("english"); // empty: not recognised
        QTest::newRow("template of a catalogue key") << "A carregar os dados completos de Loja Central..."
                                                     << "Loading the full details of Loja Central...";
        // The part that matches a placeholder has to span line breaks, and the break is carried
        // into the translation.
        QTest::newRow("line breaks in the value") << "A carregar os dados completos de Loja\nCentral..."
                                                  << "Loading the full details of Loja\nCentral...";
        // "Olá, {p0}" is a catalogue key, but its fixed part is too short to identify a message. A
        // recognised text without English would come back as itself, as the row for the server
        // message shows, so the empty result means that it was not matched at all.
        QTest::newRow("too little literal text") << "Olá, Ana"
                                                 << "";
        QTest::newRow("a key is translated directly") << "Gravar"
                                                      << "Save";
        // "{n}" appears twice in the key, so both places in the message must hold the same text.
        // Here both are "FT 1"; the next row has two different texts and is not recognised.
        QTest::newRow("repeated name, same text") << "O documento FT 1 foi enviado para FT 1."
                                                  << "Document FT 1 was sent to FT 1.";
        QTest::newRow("repeated name, other text") << "O documento FT 1 foi enviado para ana@x.pt."
                                                   << "";
        // The message also begins like the shorter template "Documento {p0} gravado com sucesso".
        // The longer one has to win, so that "FT 7" and "A" land in "{p0}" and "{p1}".
        QTest::newRow("longest template first") << "Documento FT 7 gravado com sucesso na série A"
                                                << "Document FT 7 saved in series A";
        // Recognised through the message list, but with no English entry. The result is the
        // Portuguese text and not an empty optional.
        QTest::newRow("server message without a translation") << "O cliente Ana tem 3 faturas em atraso."
                                                              << "O cliente Ana tem 3 faturas em atraso.";
        // Only the first letter differs from the template, and that is enough to refuse the
        // message.
        QTest::newRow("case counts") << "documento FT 7 gravado com sucesso"
                                     << "";
    }

    void serverMessageTemplates()
    {
        QFETCH(QString, message);
        QFETCH(QString, english);
        const auto translated = BvTranslations::translateMessage(message, QStringLiteral("en"));
        // An unrecognised message gives an empty optional, which becomes the empty text used in
        // the rows. The next line compares the optionals themselves, so the shorthand must also
        // agree on whether there was a match.
        QCOMPARE(translated.value_or(QString()), english);
        QCOMPARE(FervText::message(message, QStringLiteral("en")), translated);
    }

    // Templates are made when a message first needs them; a new catalogue
    // brings its own, never the ones made from the catalogue before.
    void templatesFollowAReload()
    {
        const QString loading = QStringLiteral("A carregar os dados completos de Loja Central...");
        // This first call makes the engine build its templates from the catalogue of init().
        // Without it the reload would have nothing old to replace and the test would prove little.
        QVERIFY(BvTranslations::translateMessage(loading, QStringLiteral("en")));
        BvTranslations::loadFromJson(R"({"pt": {"Talão {n} anulado pelo operador": "Talão {n} anulado pelo operador"},
                                         "en": {"Talão {n} anulado pelo operador": "Receipt {n} voided by the operator"}})",
                                     "[]");
        // The new catalogue no longer holds the loading text, so a match here could only come from
        // a template kept from before.
        QVERIFY(!BvTranslations::translateMessage(loading, QStringLiteral("en")));
        QCOMPARE(BvTranslations::translateMessage(QStringLiteral("Talão 42 anulado pelo operador"), QStringLiteral("en")),
                 QStringLiteral("Receipt 42 voided by the operator"));
    }

    void overlongMessagesAreNotMatched()
    {
        // The fixed parts take 36 characters, so the filler is 9964 long and the whole message is
        // exactly 10000, the longest that is still matched.
        const QString filler(10000 - QStringLiteral("A carregar os dados completos de ...").size(), u'x');
        const QString atLimit = QStringLiteral("A carregar os dados completos de ") + filler + QStringLiteral("...");
        QCOMPARE(atLimit.size(), 10000);
        QVERIFY(BvTranslations::translateMessage(atLimit, QStringLiteral("en")));
        QVERIFY(!BvTranslations::translateMessage(atLimit + u'x', QStringLiteral("en")));
    }

    void upperCaseKeepsTheDottedI()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("az"));
        // "fim" has neither an Azerbaijani nor an English entry, so it stays and is put in upper
        // case by Azerbaijani rules, where "i" becomes "İ".
        QCOMPARE(FervText::upper(QStringLiteral("fim")), QStringLiteral("FİM"));
        PosLocaleController::useConfiguredCode(QStringLiteral("tr"));
        // upper() translates first: Turkish has "son" for "fim", and that word is what gets its
        // capitals.
        QCOMPARE(FervText::upper(QStringLiteral("fim")), QStringLiteral("SON"));
        // The dotless "ı" becomes a plain "I", the other half of the Turkish rule.
        QCOMPARE(FervText::upper(QStringLiteral("ılık")), QStringLiteral("ILIK"));
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(FervText::upper(QStringLiteral("fim")), QStringLiteral("FIM"));
    }

    void beforeLoadingEverythingIsItself()
    {
        // Undoes the load made by init(), to reach the state before start-up has read a catalogue.
        BvTranslations::clear();
        QVERIFY(!BvTranslations::isLoaded());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // With the fixture loaded, English would give "Save", so the unchanged text shows that
        // nothing is consulted.
        QCOMPARE(FervText::tr(QStringLiteral("Gravar")), QStringLiteral("Gravar"));
        QVERIFY(!BvTranslations::translateMessage(QStringLiteral("Gravar")));
        QCOMPARE(FervText::optional(std::nullopt), std::nullopt);
    }

    void badCataloguesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("catalogues");
        QTest::addColumn<QByteArray>("messages");
        // The rows break the input at different depths: the syntax, the type of a language's
        // entry, the type of a text, and then the same for the message list. The rows with bad
        // messages use a valid, empty catalogue, so that the messages alone cause the refusal.
        QTest::newRow("malformed") << QByteArray("{\"pt\": ") << QByteArray("[]");
        QTest::newRow("not an object of objects") << QByteArray("{\"pt\": []}") << QByteArray("[]");
        QTest::newRow("a value is not a text") << QByteArray("{\"pt\": {\"a\": 1}}") << QByteArray("[]");
        QTest::newRow("messages not an array") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("a message is not a text") << QByteArray("{}") << QByteArray("[1]");
    }

    // A load has to check both inputs before it replaces anything. In the last two rows the
    // catalogue "{}" is valid, so storing it before the messages were checked would wipe the
    // earlier texts.
    void badCataloguesAreRefused()
    {
        QFETCH(QByteArray, catalogues);
        QFETCH(QByteArray, messages);
        QVERIFY_THROWS_EXCEPTION(FormatException, BvTranslations::loadFromJson(catalogues, messages));
        QCOMPARE(FervText::formatNamed(QStringLiteral("Gravar"), {}), QStringLiteral("Gravar"));
        // What was loaded stays: only the earlier catalogue says these in
        // Spanish and knows the server message.
        PosLocaleController::useConfiguredCode(QStringLiteral("es"));
        QCOMPARE(FervText::formatNamed(QStringLiteral("Gravar"), {}), QStringLiteral("Guardar"));
        // Spanish has no such text in the fixture, so the template's translation comes from
        // English. This shows that the earlier English catalogue also survived.
        QCOMPARE(FervText::tr(QStringLiteral("Documento FT 7 gravado com sucesso")),
                 QStringLiteral("Document FT 7 saved"));
        QVERIFY(BvTranslations::translateMessage(QStringLiteral("O cliente Ana tem 3 faturas em atraso.")));
    }

    void shippedFilesLoadAndEveryTextHasEnglish()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
        // The keys are compared in the raw file, because translate() would answer a missing
        // English text with its source and hide the gap.
        QFile file(QStringLiteral(":/assets/bv_translations.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject catalogues = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject portuguese = catalogues.value("pt").toObject();
        const QJsonObject english = catalogues.value("en").toObject();
        // An empty Portuguese catalogue would let the loop below find nothing missing and pass.
        QVERIFY(!portuguese.isEmpty());
        QStringList missing;
        for (auto it = portuguese.begin(); it != portuguese.end(); ++it) {
            // Qt's own labels are keyed by their English text.
            if (!english.contains(it.key()) && !FervQtTranslator::labels().contains(it.key()))
                missing << it.key();
        }
        // The gaps are collected first, so that one run names them all instead of stopping at the
        // first.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }

    // A translation fills the same placeholders as its Portuguese text: a
    // lost or misspelt one drops a value or shows its braces on screen.
    void everyTranslationKeepsThePlaceholders()
    {
        const QJsonObject catalogues = _shippedCatalogues();
        // Without this, an unreadable resource would skip the loops and count as a pass.
        QVERIFY(!catalogues.isEmpty());
        QStringList wrong;
        for (auto language = catalogues.begin(); language != catalogues.end(); ++language) {
            const QJsonObject catalogue = language.value().toObject();
            for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
                // The key is the Portuguese text itself, so it can be compared with each
                // language's value directly. For example, a key with "{p0}" and "{p1}" whose
                // translation holds only "{p0}" is reported, while one that merely swaps them is
                // accepted.
                if (_placeholders(it.key()) != _placeholders(it.value().toString()))
                    wrong << language.key() + u' ' + it.key();
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The English says what the word does in its screen: voiding a document
    // is no cancel (which leaves a dialog), taking an article off a list no
    // delete, a repair's quote no budget.
    void englishSaysWhatTheScreenDoes_data()
    {
        QTest::addColumn<QString>("portuguese");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("never");
        QTest::newRow("void button") << "Anular" << "Void" << "Cancel";
        QTest::newRow("voiding") << "A anular…" << "Voiding" << "Cancel";
        QTest::newRow("void status") << "Anulado" << "Voided" << "Cancel";
        QTest::newRow("void tooltip") << "Ver estado / anular" << "void" << "cancel";
        QTest::newRow("document editor's void") << "ANULAR" << "VOID" << "CANCEL";
        QTest::newRow("void dialog") << "Anular documento" << "Void" << "Cancel";
        QTest::newRow("unlink an article") << "Eliminar «{p0}»?" << "Remove" << "Delete";
        QTest::newRow("repair quote") << "Orçamento" << "Quote" << "Budget";
        QTest::newRow("assistant topic") << "Tema" << "Topic" << "Theme";
        QTest::newRow("order card") << "Mesa/comanda inválida. Use um número entre 0 e 999999."
                                    << "order card" << "command";
        QTest::newRow("related repair") << "Relacionado" << "Related" << "entity";
    }

    void englishSaysWhatTheScreenDoes()
    {
        QFETCH(QString, portuguese);
        QFETCH(QString, says);
        QFETCH(QString, never);
        // The lookup uses the exact key, placeholders and ellipsis included. A missing key gives
        // an empty text, which fails the first check below; the second check alone would accept
        // it.
        const QString english = _shippedCatalogues().value("en").toObject().value(portuguese).toString();
        QVERIFY2(english.contains(says, Qt::CaseInsensitive), qPrintable(english));
        // This searches for part of a word, so forbidding "Cancel" also forbids "Cancelled".
        QVERIFY2(!english.contains(never, Qt::CaseInsensitive), qPrintable(english));
    }

    // The language picker names every language in the interface language
    // (the shipped names, else the built-in table), never some in their own.
    void shippedLanguageNamesCoverThePicker()
    {
        QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
        const auto tables = PosTextTables::localeLabels();
        QStringList unnamed;
        for (const QString &interface : {"pt", "es", "ca", "gl", "eu", "fr", "it", "en", "de", "ga", "nl"}) {
            const QHash<QString, QString> table = tables.value(interface);
            for (const PosLocaleDefinition &definition : PosLocaleCatalog::visibleOptions()) {
                // The shipped names are asked first, and any one of the sources below is enough.
                bool named = PosTranslationAssets::languageName(interface, definition.code).has_value();
                // The built-in table may hold a language under one of its aliases or its code in
                // lower case, so each of these is tried.
                const QStringList legacy = definition.aliases + QStringList{definition.code.toLower()};
                for (const QString &code : legacy)
                    named = named || table.contains(code);
                if (!named)
                    unnamed << interface + u' ' + definition.code;
            }
        }
        // Greek has no row in the built-in table: its names come from the data.
        const QStringList greek{PosText::fromCode("pt").localeLabel(PosLocaleCatalog::resolve("el")),
                                PosText::fromCode("en").localeLabel(PosLocaleCatalog::resolve("el"))};
        PosTranslationAssets::clear();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
        QCOMPARE(greek, QStringList({"Grego", "Greek"}));
    }

    // Start-up reads the catalogues early on a thread of their own; they
    // count only once load() takes them, and a later load reads again.
    void preloadedCataloguesAreTakenByLoad()
    {
        // Drops the fixture, so that isLoaded() below can only report what preload() did.
        BvTranslations::clear();
        BvTranslations::preload();
        QVERIFY(!BvTranslations::isLoaded());
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        QCOMPARE(BvTranslations::translate(QStringLiteral("Gravar"), QStringLiteral("en")), QStringLiteral("Save"));
        BvTranslations::clear();
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        // "Sair" is not in the fixture, so this answer must come from the shipped file. The
        // clear() before it shows that load() also works without a new preload().
        QCOMPARE(BvTranslations::translate(QStringLiteral("Sair"), QStringLiteral("en")), QStringLiteral("Sign out"));
    }

    void posTextData()
    {
        PosTranslationAssets::loadFromJson(
            R"({"pt": {"ui": {"save": "Gravar"}}, "pt-BR": {"ui": {"other": "x"}}, "en": {"ui": {"n": null}}})",
            R"json({"en": {"pt-BR": "Portuguese (Brazil)", "de-AT": "German (Austria)"}, "de": {"de-AT": "Deutsch (Österreich)"}})json",
            R"({"Erro {x}": "errorX", "nada": null})");
        // "pt-BR" has a "ui" section but no "save" in it, so the text comes from "pt". Unlike the
        // catalogues of BvTranslations, this data does fall back from the region to its base
        // language.
        QCOMPARE(PosTranslationAssets::text("pt-BR", "ui", "save"), std::optional<QString>("Gravar"));
        QCOMPARE(PosTranslationAssets::text("pt-BR", "login", "save"), std::nullopt);
        // English does not go on to Portuguese when it lacks a key.
        QCOMPARE(PosTranslationAssets::text("en", "ui", "save"), std::nullopt);
        // A JSON null counts as present and gives an empty text, which differs from the empty
        // optional of a missing key.
        QCOMPARE(PosTranslationAssets::text("en-GB", "ui", "n"), std::optional<QString>(""));
        // The language code is matched whatever its case, and with an underscore for the hyphen.
        // The interface language "en-US" uses the names listed under "en".
        QCOMPARE(PosTranslationAssets::languageName("en-US", "pt_br"), std::optional<QString>("Portuguese (Brazil)"));
        // "de-au" has no row of its own and gets the name stored for "de-AT".
        QCOMPARE(PosTranslationAssets::languageName("de-CH", "de-au"), std::optional<QString>("Deutsch (Österreich)"));
        // There are no names in French here, so the English one is used.
        QCOMPARE(PosTranslationAssets::languageName("fr", "de-AT"), std::optional<QString>("German (Austria)"));
        // Here a null becomes the text "null", where the null in a section above became an empty
        // text.
        QCOMPARE(PosTranslationAssets::messageKey("nada"), std::optional<QString>("null"));
        QVERIFY(PosTranslationAssets::texts("ar").isEmpty());
        // The list holds only the texts of the language itself: "Gravar" from "pt" is not added,
        // although text() would find it.
        QCOMPARE(PosTranslationAssets::texts("pt-BR"), QStringList{"x"});

        PosTranslationAssets::clear();
        QCOMPARE(PosTranslationAssets::text("pt", "ui", "save"), std::nullopt);
        QVERIFY(PosTranslationAssets::messageKeys().isEmpty());
        // Each language has to hold an object, so a number is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(FormatException, PosTranslationAssets::loadFromJson("{\"pt\": 3}", "{}", "{}"));
    }

    // An invalid QDate stands for a text that must be refused. The accepted form is day, month,
    // year with slashes, and the day has to exist, so 31 February is refused as well.
    void compactDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "05/03/2025" << QDate(2025, 3, 5);
        QTest::newRow("no leading zeros") << "5/3/2025" << QDate(2025, 3, 5);
        QTest::newRow("no such day") << "31/02/2025" << QDate();
        QTest::newRow("year first") << "2025/03/05" << QDate();
        QTest::newRow("hyphens") << "05-03-2025" << QDate();
        QTest::newRow("letters") << "a/03/2025" << QDate();
        QTest::newRow("four parts") << "1/1/1/2025" << QDate();
    }

    void compactDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(FervLocalizations::parseCompactDate(text).value_or(QDate()), date);
        // The accepted rows all mean 5 March 2025, so one expected text serves them. Writing pads
        // with zeros, so "5/3/2025" is read but comes back as "05/03/2025".
        if (date.isValid())
            QCOMPARE(FervLocalizations::compactDate(date), QStringLiteral("05/03/2025"));
    }

    void countedTexts()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // Zero and one have wordings of their own, and from two on the plural carries the number.
        QCOMPARE(FervLocalizations::remainingCharacters(0), QStringLiteral("No characters remaining"));
        QCOMPARE(FervLocalizations::remainingCharacters(1), QStringLiteral("1 character remaining"));
        QCOMPARE(FervLocalizations::remainingCharacters(12), QStringLiteral("12 characters remaining"));
        QCOMPARE(FervLocalizations::tabLabel(2, 5), QStringLiteral("Tab 2 of 5"));
        QCOMPARE(FervLocalizations::fullDate(QDate(2025, 3, 5), "en"), QStringLiteral("Wednesday, 5 March 2025"));
        // The letters start with Sunday, an order that a caller laying out a calendar must know.
        QCOMPARE(FervLocalizations::narrowWeekdays("en").join(""), QStringLiteral("SMTWTFS"));
    }
};

// Runs the tests with a core application only, so no display is needed and no widget can be
// created here.
QTEST_GUILESS_MAIN(TestBvTranslations)
#include "tst_bv_translations.moc"
