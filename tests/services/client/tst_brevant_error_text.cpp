// Back-office errors turned into texts in the interface language, rule by rule.
#include "task_runner.h"

#include "platform/printer_link.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/format_exception.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_translation_assets.h"

#include <QTest>
#include <stdexcept>

namespace {

// Checks how a failure becomes the sentence a user reads in the chosen interface language. A data
// row gives language, text, code and origin; the slot builds the error, asks BrevantErrorText and
// compares the exact words. Catalogue, device language and configured language outlive a single
// row, so init reloads the small catalogue and slots that need a language set it themselves. Many
// rows differ from a neighbour in one value, which shows which rule wins. The text below is both a
// catalogue key and a sample message, so the two cannot drift apart.
const QString _later = QStringLiteral("Não é possível finalizar: já existe um documento fechado com data posterior na "
                                      "mesma série. Corrija a data do documento.");

// Maps language to Portuguese source text to translation. The gaps matter: Spanish holds just the
// later-document text and German has no table, so rows in those languages show what happens when
// the catalogue has no answer.
QByteArray _catalogue()
{
    // arg replaces every %1 at once, so the later-document text becomes the key in the three
    // tables and its own translation in Portuguese. It goes into the JSON unescaped and must
    // therefore hold no quote or backslash. The {p0} mark is not a QString marker and stays for
    // the catalogue to match.
    return QString::fromUtf8(R"json({
      "pt": {"O documento {p0} já está fechado.": "O documento {p0} já está fechado.",
             "Existem mais de 50 entidades. A pesquisa é feita no servidor.": "Existem mais de 50 entidades. A pesquisa é feita no servidor.",
             "O servidor não confirmou a mudança de empresa. Volte a entrar.": "O servidor não confirmou a mudança de empresa. Volte a entrar.",
             "%1": "%1"},
      "en": {"O documento {p0} já está fechado.": "Document {p0} is already closed.",
             "Existem mais de 50 entidades. A pesquisa é feita no servidor.": "There are more than 50 entities.",
             "O servidor não confirmou a mudança de empresa. Volte a entrar.": "The server did not confirm the company change.",
             "%1": "LATER (en)"},
      "es": {"%1": "LATER (es)"}
    })json")
        .arg(_later)
        .toUtf8();
}

} // namespace

// The _data slots fill a table and Qt Test calls the slot of the same name once per row, with init
// before each call. The expected texts are written out in full, so a changed wording fails here
// even when the rule that picks it is unchanged.
class TestBrevantErrorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Undoes what a slot loaded for itself, such as the shipped catalogue or the two-language
        // one, so that rows do not depend on the order they run in.
        BvTranslations::loadFromJson(_catalogue(), "[]");
        PosTranslationAssets::clear();
        // Sets the device language but not the configured one. A slot that follows a
        // useConfiguredCode call must call followDevice before it can count on Portuguese.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    }

    void cleanupTestCase()
    {
        // The order of undoing is free, but the three go together: the language choice, the device
        // tag standing in for the real one, and the catalogue.
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt);
        BvTranslations::clear();
    }

    // The client's own failures read in the interface language with the
    // shipped catalogue, each with its own text: an untrusted certificate is
    // not a lost connection.
    void clientTextsOfTheShippedCatalogue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::newRow("untrusted certificate") << "O certificado do servidor não é de confiança."
                                               << "CONNECTION"
                                               << "The server's certificate is not trusted.";
        QTest::newRow("reply too large") << "A resposta do servidor é demasiado grande."
                                         << "SERVICE_ERROR"
                                         << "The server's reply is too large.";
        QTest::newRow("plain http") << "A ligação ao servidor não é segura. Use um endereço https."
                                    << "INVALID_REQUEST"
                                    << "The connection to the server is not secure. Use an https address.";
        QTest::newRow("unreadable reply") << "Não foi possível ler a resposta do servidor. Tente novamente."
                                          << "UNREADABLE_REPLY"
                                          << "Could not read the server's reply. Try again.";
        // Shares INVALID_REQUEST with the plain http row but expects another sentence, so a text
        // the catalogue knows is translated before the code is looked at. The field name Nota has
        // to survive the translation, which a fixed sentence per code could not do.
        QTest::newRow("uncarriable field")
            << "O campo Nota contém caracteres que não podem ser enviados. Apague-os e tente novamente."
            << "INVALID_REQUEST"
            << "The field Nota contains characters that cannot be sent. Delete them and try again.";
    }

    void clientTextsOfTheShippedCatalogue()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, english);
        // Replaces the small catalogue from init with the one the program ships; the expected
        // English then comes from real entries. Loading is a coroutine, so run drives it to its
        // end before the first lookup.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        const BrevantException error(text, code);
        // The device language is pt-PT here, and the Portuguese source text has to come back
        // unchanged.
        QCOMPARE(BrevantErrorText::forDisplay(error), text);
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        QCOMPARE(BrevantErrorText::forDisplay(error), english);
        // Gives the language choice back to the device, since the next row begins by expecting
        // Portuguese and init does not reset the configured code.
        PosLocaleController::followDevice();
    }

    void localize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("expected");

        // The catch-all sentence. A row that expects it shows that the original words were held
        // back, because they were empty, a bare code, or Portuguese in another interface language.
        const QString serverErrorEn = QStringLiteral("Error processing server response");
        // Two spaces count as no text at all.
        QTest::newRow("empty text") << "en"
                                    << "  "
                                    << "" << false << serverErrorEn;
        QTest::newRow("empty text, Portuguese") << "pt"
                                                << ""
                                                << "SERVICE_ERROR" << true << "Erro ao processar resposta do servidor";
        // The text is a meaningless x in rows like this one, so the expected sentence can come
        // from the code alone.
        QTest::newRow("large entity lists") << "en"
                                            << "x"
                                            << "ENTITY_SEARCH_SERVER" << false << "There are more than 50 entities.";
        QTest::newRow("later document by code")
            << "es"
            << "x"
            << "Erro_Alterar_Documento_Existe_Documento_Data_Superior" << false << "LATER (es)";
        // Neither a code nor the exact sentence is given; the words Document Date inside other
        // English are enough. German has no table in the test catalogue, so the English entry is
        // used.
        QTest::newRow("later document by words") << "de"
                                                 << "Plz see Document Date"
                                                 << "" << true << "LATER (en)";
        // The same sentence in eleven languages. A server or an earlier step may already have
        // translated it, and it must still be recognised and shown in the interface language, here
        // Spanish.
        const QStringList laterTexts{
            _later,
            "Cannot finalize: a closed document with a later date already exists in the same series. Correct the "
            "document date.",
            "No se puede finalizar: ya existe un documento cerrado con fecha posterior en la misma serie. Corrija la "
            "fecha del documento.",
            "No es pot finalitzar: ja existeix un document tancat amb una data posterior a la mateixa sèrie. Corregiu "
            "la data del document.",
            "Non se pode finalizar: xa existe un documento pechado cunha data posterior na mesma serie. Corrixa a data "
            "do documento.",
            "Ezin da amaitu: serie berean geroagoko data duen dokumentu itxi bat dago. Zuzendu dokumentuaren data.",
            "Impossible de finaliser : un document clôturé avec une date ultérieure existe déjà dans la même série. "
            "Corrigez la date du document.",
            "Impossibile finalizzare: nella stessa serie esiste già un documento chiuso con una data successiva. "
            "Correggere la data del documento.",
            "Abschluss nicht möglich: In derselben Serie besteht bereits ein abgeschlossenes Dokument mit einem "
            "späteren Datum. Korrigieren Sie das Dokumentdatum.",
            "Ní féidir é a chríochnú: tá doiciméad dúnta le dáta níos déanaí sa tsraith chéanna cheana féin. Ceartaigh "
            "dáta an doiciméid.",
            "Afronden is niet mogelijk: er bestaat al een afgesloten document met een latere datum in dezelfde reeks. "
            "Corrigeer de documentdatum.",
        };
        // The number in the row name is the index in the list, so a failure in "later document
        // text 8" points to the German sentence.
        for (qsizetype i = 0; i < laterTexts.size(); ++i)
            QTest::addRow("later document text %lld", i) << "es" << laterTexts[i] << "" << true << "LATER (es)";
        // A text that is itself a code is never shown, even with Portuguese chosen and the server
        // as its origin.
        QTest::newRow("bare code") << "pt"
                                   << "CUSTOMER_BLOCKED"
                                   << "" << true << "Erro ao processar resposta do servidor";
        QTest::newRow("bare Erro_ code") << "en"
                                         << "Erro_Stock_Insuficiente"
                                         << "Erro_Stock_Insuficiente" << false << serverErrorEn;
        // The source text is a template. FT 9 is matched by {p0} and put into the English
        // sentence, and this happens for a server text too, ahead of the rule that shows such
        // texts as sent.
        QTest::newRow("server template") << "en"
                                         << "O documento FT 9 já está fechado."
                                         << "" << true << "Document FT 9 is already closed.";
        QTest::newRow("Portuguese interface") << "pt"
                                              << "Sem stock para o artigo."
                                              << "SERVICE_ERROR" << false << "Sem stock para o artigo.";
        // The regional tag counts as Portuguese, so the words stay as they are although the
        // catalogue has no pt-BR table.
        QTest::newRow("Brazilian interface") << "pt-BR"
                                             << "Sem estoque."
                                             << "" << false << "Sem estoque.";
        QTest::newRow("from the server") << "en"
                                         << "O cliente tem faturas vencidas."
                                         << "SERVICE_ERROR" << true << "O cliente tem faturas vencidas.";
        // Words that look Portuguese, sent by the server: shown as sent, so
        // translated exactly once.
        QTest::newRow("from the server, Portuguese words")
            << "en"
            << "O documento tem faturas vencidas."
            << "SERVICE_ERROR" << true << "O documento tem faturas vencidas.";
        // The counterpart of the row above: text, code and language are equal and only the origin
        // differs. Without the server flag, Portuguese words are replaced by the general sentence
        // in an English interface.
        QTest::newRow("same text not from the server") << "en"
                                                       << "O documento tem faturas vencidas."
                                                       << "SERVICE_ERROR" << false << serverErrorEn;
        QTest::newRow("LOGIN_INVALID") << "en"
                                       << "x"
                                       << "LOGIN_INVALID" << false << "Incorrect ID or PIN";
        // No code comes with it, so the sign-in failure is recognised by its words and gets the
        // same text as LOGIN_INVALID.
        QTest::newRow("rejected sign-in words") << "en"
                                                << "Acesso inválido ou sem sessão."
                                                << "" << false << "Incorrect ID or PIN";
        // The text is a bare code, which would normally give the general sentence. The session
        // rule comes first, and the trailing space does not get in its way.
        QTest::newRow("SESSION_INVALID fault")
            << "es"
            << "SESSION_INVALID "
            << "SESSION_INVALID" << false << "La sesión ha terminado. Vuelva a iniciar sesión.";
        QTest::newRow("SESSION_INVALID fault, Portuguese")
            << "pt"
            << "SESSION_INVALID"
            << "SESSION_INVALID" << false << "A sessão terminou. Volte a entrar.";
        QTest::newRow("SESSION_INVALID with a text")
            << "de"
            << "Sessão expirada"
            << "SESSION_INVALID" << false << "Die Sitzung ist abgelaufen. Bitte melden Sie sich erneut an.";
        QTest::newRow("session words") << "es"
                                       << "A sessão terminou há pouco."
                                       << "" << false << "La sesión ha terminado. Vuelva a iniciar sesión.";
        // A timeout and a lost connection share one sentence for the user, though their codes stay
        // distinct for the program.
        QTest::newRow("TIMEOUT") << "fr"
                                 << "O servidor demorou a responder."
                                 << "TIMEOUT" << false << "Échec de la connexion au serveur";
        QTest::newRow("CONNECTION") << "fr"
                                    << "x y"
                                    << "CONNECTION" << false << "Échec de la connexion au serveur";
        QTest::newRow("ACTION_UNKNOWN") << "en"
                                        << "Ação desconhecida"
                                        << "ACTION_UNKNOWN" << false << serverErrorEn;
        QTest::newRow("INVALID_REQUEST") << "en"
                                         << "Indique o nome da entidade."
                                         << "INVALID_REQUEST" << false
                                         << "The entered information is invalid. Check it and try again.";
        // Without a code, a Portuguese text that asks for input is enough to choose the
        // invalid-input sentence.
        QTest::newRow("validation words") << "it"
                                          << "Escolha um artigo válido"
                                          << "" << false << "I dati inseriti non sono validi. Controllali e riprova.";
        // es-419 gets the general Spanish sentence here, not the invalid-input one that the
        // Italian row above receives for a similar text.
        QTest::newRow("invalid input in a regional language")
            << "es-419"
            << "Indique o NIF."
            << "" << false << "Error al procesar la respuesta del servidor";
        QTest::newRow("switch not confirmed, known")
            << "en"
            << "O servidor não confirmou a mudança de empresa. Volte a entrar."
            << "COMPANY_UNCONFIRMED" << false << "The server did not confirm the company change.";
        // Same code as the row above, but the catalogue has neither this text nor German, so the
        // general sentence is the last resort.
        QTest::newRow("switch not confirmed, unknown")
            << "de"
            << "Não foi possível confirmar a empresa. Volte a entrar."
            << "COMPANY_UNCONFIRMED" << false << "Fehler beim Verarbeiten der Serverantwort";
        // An unknown code hides the text even when it is not Portuguese. Compare the last row,
        // where SERVICE_ERROR lets plain English words through.
        QTest::newRow("another code") << "en"
                                      << "whatever happened"
                                      << "E42" << false << serverErrorEn;
        QTest::newRow("looks Portuguese") << "en"
                                          << "sem ligação ao terminal"
                                          << "" << false << serverErrorEn;
        QTest::newRow("other words stay") << "en"
                                          << "Printer offline"
                                          << "SERVICE_ERROR" << false << "Printer offline";
    }

    void localize()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(bool, fromServer);
        QFETCH(QString, expected);
        PosLocaleController::useConfiguredCode(language);
        // A table column cannot hold "no code", so an empty string stands for it. A code that is
        // present but empty therefore cannot be tested through this table.
        const std::optional<QString> maybeCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        QCOMPARE(BrevantErrorText::localize(text, maybeCode, fromServer), expected);
        // The two entries must agree: forDisplay unpacks text, code and origin from the exception,
        // and a value lost on the way would show up here.
        QCOMPARE(BrevantErrorText::forDisplay(BrevantException(text, maybeCode, fromServer)), expected);
    }

    // The texts have a built-in form that the catalogue may override. At first the Spanish words
    // come from the built-in form, since the catalogue from init lacks them.
    void fixedTextsPreferTheCatalogue()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("es"));
        QCOMPARE(BrevantErrorText::sessionTitle(), QStringLiteral("Sesión terminada"));
        QCOMPARE(BrevantErrorText::entitySearchMinimumHint(), QStringLiteral("Introduzca al menos 3 caracteres"));
        // Now Spanish has an entry for the ended session, and the catalogue's "Sesión caducada."
        // must replace the built-in Spanish sentence that the rows of localize expect.
        BvTranslations::loadFromJson(
            R"({"pt": {"A sessão terminou. Volte a entrar.": "A sessão terminou. Volte a entrar."},
                                         "es": {"A sessão terminou. Volte a entrar.": "Sesión caducada."}})",
            "[]");
        QCOMPARE(BrevantErrorText::localize(QStringLiteral("x"), QStringLiteral("SESSION_INVALID")),
                 QStringLiteral("Sesión caducada."));
        // Arabic is in neither this catalogue nor the built-in texts, so both fall back to
        // English.
        PosLocaleController::useConfiguredCode(QStringLiteral("ar"));
        QCOMPARE(BrevantErrorText::sessionTitle(), QStringLiteral("Session ended"));
        QCOMPARE(BrevantErrorText::entitySearchMinimumHint(), QStringLiteral("Enter at least 3 characters"));
    }

    void forDisplay()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // The exception's own English words describe the fault to a programmer; its type alone
        // decides that the user reads the invalid-input sentence.
        QCOMPARE(BrevantErrorText::forDisplay(FormatException(QStringLiteral("Invalid entity search filter"))),
                 QStringLiteral("The entered information is invalid. Check it and try again."));
        // The overload for exception_ptr has to find the BrevantException inside and reach the
        // same rules as a direct call.
        QCOMPARE(BrevantErrorText::forDisplay(
                     std::make_exception_ptr(BrevantException(QStringLiteral("x"), QStringLiteral("CONNECTION")))),
                 QStringLiteral("Failed to connect to server"));
        QCOMPARE(BrevantErrorText::forDisplay(PrinterException(QStringLiteral("Printer offline"))),
                 QStringLiteral("Printer offline"));
    }

    // The one road: the client's own errors keep their words, the standard
    // library's never reach the user, and an area's cases come first.
    void failuresInTheUsersWords_data()
    {
        // The number picks a case in the switch of the slot below. Numbers 1 and 4 appear with and
        // without an area, so a pair of rows shows exactly what the area changes.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("withArea");
        QTest::addColumn<QString>("shown");
        const QString unexpected = QStringLiteral("Ocorreu um erro inesperado. Tente novamente.");
        QTest::newRow("own kind") << 0 << false << "Configure a impressora antes de imprimir.";
        QTest::newRow("plain runtime error") << 1 << false << unexpected;
        QTest::newRow("library error") << 2 << false << unexpected;
        QTest::newRow("no std::exception") << 3 << false << unexpected;
        QTest::newRow("server code") << 4 << false << "A sessão terminou. Volte a entrar.";
        QTest::newRow("area: its own case") << 5 << true << "Texto da área";
        // The area's function answers nullopt for this error, so the common rules still give the
        // session text and not the area's unexpected text.
        QTest::newRow("area: the common rules") << 4 << true << "A sessão terminou. Volte a entrar.";
        QTest::newRow("area: its unexpected text") << 1 << true << "Inesperado na área";
        QTest::newRow("area: nothing thrown") << 6 << true << "Inesperado na área";
    }
    void failuresInTheUsersWords()
    {
        QFETCH(int, failure);
        QFETCH(bool, withArea);
        QFETCH(QString, shown);
        // Earlier slots leave other languages configured; the expected texts here are Portuguese,
        // the device language that init sets.
        PosLocaleController::followDevice();
        // The lambda runs at once and yields a const pointer. Its return type is spelled out
        // because one branch returns nullptr and the others an exception_ptr, which would not
        // deduce to one type.
        const std::exception_ptr error = [failure]() -> std::exception_ptr {
            switch (failure) {
            case 0:
                return std::make_exception_ptr(
                    PrinterException(QStringLiteral("Configure a impressora antes de imprimir.")));
            case 1:
                return std::make_exception_ptr(std::runtime_error("QIODevice::read: device not open"));
            case 2:
                return std::make_exception_ptr(std::out_of_range("basic_string::substr"));
            case 3:
                return std::make_exception_ptr(42);
            case 4:
                // Built from a text alone, without a code, so the session is recognised by the
                // words SESSION_INVALID.
                return std::make_exception_ptr(BrevantException(QStringLiteral("SESSION_INVALID")));
            case 5:
                return std::make_exception_ptr(std::invalid_argument("area case"));
            default:
                // Failure 6 lands here: an empty exception_ptr, which must never be rethrown and
                // still has to give a sentence.
                return nullptr;
            }
        }();
        // An area has two functions. The first may claim an exception by returning a text, or pass
        // with nullopt; the second gives the text for what neither the area nor the common rules
        // know.
        const BrevantErrorText::FailureArea area{
            [](const std::exception &e) -> std::optional<QString> {
                // QByteArray compares the characters. Comparing what() with the literal directly
                // would compare two addresses.
                if (QByteArray(e.what()) == "area case")
                    return QStringLiteral("Texto da área");
                return std::nullopt;
            },
            [] { return QStringLiteral("Inesperado na área"); }};
        if (withArea) {
            QCOMPARE(BrevantErrorText::forDisplay(error, area), shown);
        } else {
            QCOMPARE(BrevantErrorText::forDisplay(error), shown);
        }
    }
};

// Runs with a QCoreApplication and no display. The moc file is included below because a Q_OBJECT
// class defined in a source file needs its generated code in the same translation unit.
QTEST_GUILESS_MAIN(TestBrevantErrorText)
#include "tst_brevant_error_text.moc"
