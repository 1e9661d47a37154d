// Deleting a document against the fake back end: which id and stamp are
// sent, what confirms a deletion, and the text each refusal shows in the
// user's language.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_delete_text.h"
#include "services/client/write_outcome.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The data tables below have columns of these types, which QTest must know as metatypes to store
// and fetch.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};

FakeBackend::Reply rowsReply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// Marks something absent, as opposed to empty. In the stamp column it means that the field was not
// sent at all; in the key column, that the failure has no deletion text of its own.
const QString none = QStringLiteral("<none>");

} // namespace

// Runs each deletion through the real service against the fake back end, which the base class
// starts and stops around every test. One table covers the request, the confirmation and the
// failure text together; the others cover the read that settles an unknown outcome and the texts
// by language.
class TestDocumentDelete : public BackendTest {
    Q_OBJECT

    DocumentDeleteExecute _execute()
    {
        // A local copy, so that the returned function holds the service itself and not this test
        // object.
        auto service = _service;
        // Fits the service to the shape the deletion expects: it supplies an action, a query and
        // fields, and the session is added here.
        return [service](QString action, QString query, Row fields) {
            BrevantExecuteOptions options;
            options.query = std::move(query);
            options.fields = std::move(fields);
            return service->execute(session, std::move(action), std::move(options));
        };
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        // Loaded anew before each test, because some tests below replace the catalogue or empty
        // it.
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        // When the back end does not start, QTest skips the test function instead of running it
        // without a server.
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        BvTranslations::clear();
        stopBackend();
    }

    // key: "" for a confirmed deletion, else the deletion text the failure
    // maps to, or "<none>" for a failure shown by its general text.
    // sentId / stamp: what Document.Delete carried; no request when sentId is empty.
    void deletion_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("sentId");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("key");
        // A confirmation has two parts: the id of the document and Eliminado set to 1. Rows
        // further down break one part at a time.
        const auto confirms = [](const QString &id) { return rowsReply({Row{{"Documento", id}, {"Eliminado", "1"}}}); };
        // A refusal arrives as an ordinary row in a good reply, marked by Erro, with its reason in
        // Codigo_Erro.
        const auto refusal = [](const QString &code) {
            return rowsReply({Row{{"Erro", "1"}, {"Codigo_Erro", code}, {"Erro_Texto", "Recusado"}}});
        };
        // A blank Documento counts as missing, so Numero gives the id, trimmed to 123.
        QTest::newRow("blank Documento, Numero used")
            << Row{{"Documento", " "}, {"Numero", " 123 "}} << confirms("123") << "123" << none << "";
        // Data_Alteracao comes before Data when both are there, and is sent without its outer
        // blanks.
        QTest::newRow("stamp given, trimmed")
            << Row{{"Documento", "7"}, {"Data_Alteracao", " 2026-05-02 08:09:10 "}, {"Data", "2020-01-01 00:00:00"}}
            << confirms("7") << "7"
            << "2026-05-02 08:09:10"
            << "";
        // Data serves when Data_Alteracao is missing. The T becomes a blank and the fraction is
        // dropped, so 10:11:12.345 is sent as 10:11:12.
        QTest::newRow("stamp from Data with T and fractions")
            << Row{{"Documento", "7"}, {"Data", "2026-03-04T10:11:12.345"}} << confirms("7") << "7"
            << "2026-03-04 10:11:12"
            << "";
        // Without a time of day there is no stamp, and the field is left out rather than filled
        // with midnight.
        QTest::newRow("Data with only a date: no stamp")
            << Row{{"Documento", "7"}, {"Data", "2026-03-04"}} << confirms("7") << "7" << none << "";
        // The back end would confirm this one, so the failure can come only from the check made
        // before sending.
        QTest::newRow("leading zero refused unsent")
            << Row{{"Documento", "0123"}} << confirms("0123") << "" << none << "invalid";
        QTest::newRow("letter refused unsent")
            << Row{{"Documento", "12A"}} << confirms("12A") << "" << none << "invalid";
        QTest::newRow("no id refused unsent") << Row{{"Codigo", "  "}} << confirms("") << "" << none << "invalid";
        // Eliminado is 1 but for document 8, and that does not confirm the deletion of 7.
        QTest::newRow("Eliminado for another document")
            << Row{{"Documento", "7"}} << rowsReply({Row{{"Documento", "8"}, {"Eliminado", "1"}}}) << "7" << none
            << "notConfirmed";
        QTest::newRow("Eliminado 0") << Row{{"Documento", "7"}}
                                     << rowsReply({Row{{"Documento", "7"}, {"Eliminado", "0"}}}) << "7" << none
                                     << "notConfirmed";
        // A good reply with no rows is not a confirmation either.
        QTest::newRow("empty reply") << Row{{"Documento", "7"}} << rowsReply({}) << "7" << none << "notConfirmed";
        QTest::newRow("has lines") << Row{{"Documento", "7"}} << refusal("DOCUMENT_DELETE_HAS_LINES") << "7" << none
                                   << "hasLines";
        QTest::newRow("not found") << Row{{"Documento", "7"}} << refusal("DOCUMENT_DELETE_NOT_FOUND") << "7" << none
                                   << "notFound";
        QTest::newRow("changed") << Row{{"Documento", "7"}} << refusal("DOCUMENT_DELETE_CHANGED") << "7" << none
                                 << "changed";
        // The code is also recognised inside the text of a fault with status 500, not only in a
        // row.
        QTest::newRow("closed as a fault")
            << Row{{"Documento", "7"}} << FakeBackend::Reply{500, FakeBackend::fault("DOCUMENT_DELETE_CLOSED")} << "7"
            << none << "closed";
        // A code the deletion does not know gets no deletion text, and the general failure text is
        // shown.
        QTest::newRow("other server code") << Row{{"Documento", "7"}} << refusal("STOCK_LOCKED") << "7" << none << none;
        // The request was sent and counted before the connection dropped, so an id is still
        // expected here.
        QTest::newRow("connection lost") << Row{{"Documento", "7"}} << FakeBackend::drop() << "7" << none << none;
    }

    void deletion()
    {
        QFETCH(Row, row);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, sentId);
        QFETCH(QString, stamp);
        QFETCH(QString, key);
        // Set before the run, since the deletion asks for its answer as soon as it is sent.
        _backend->setReply("Document.Delete", reply);

        const auto outcome = TestSupport::run(deleteBrevantDocument(row, _execute()));
        QVERIFY(outcome.finished);

        const auto sent = _backend->requestsFor("Document.Delete");
        // An empty id means refused before sending, so not even one request may have reached the
        // back end.
        if (sentId.isEmpty()) {
            QVERIFY(sent.isEmpty());
        } else {
            // Exactly one: a deletion is not repeated, not even after a lost connection.
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().elementText("Query"), sentId);
            // The id travels twice, as the query and as a field of the xml element, and the two
            // must agree.
            const Row fields = sent.first().children("xml");
            QCOMPARE(fields.value(u"Documento"), sentId);
            QCOMPARE(fields.value(u"Data_Alteracao", none), stamp);
        }

        if (key.isEmpty()) {
            QVERIFY(outcome.ok());
            return;
        }
        QVERIFY(outcome.error);
        // The expected text is built with the same id, because a text may name the document.
        const QString id = brevantDocumentId(row);
        const QString shown = documentDeleteFailureText(outcome.error, "PT", id);
        if (key == none) {
            // The text shown must not carry one of the deletion codes, and must not be empty: the
            // user still has to be told something.
            QVERIFY(!documentDeleteErrorKey(shown));
            QVERIFY(!shown.isEmpty());
        } else {
            QCOMPARE(shown, documentDeleteText(key, "PT", id));
        }
        // A reply without the confirmation leaves the deletion unknown: it
        // may have gone through.
        if (key == u"notConfirmed")
            QCOMPARE(WriteOutcomes::ofFailure(outcome.error), WriteOutcome::unknown);
    }

    // A deletion of unknown outcome, judged by reading the document again.
    void rereadDeleted_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<FakeBackend::Reply>("read");
        QTest::addColumn<Reread>("found");
        // For a deletion, finding no rows is the proof that it happened, so an empty read is the
        // good result.
        QTest::newRow("gone") << rowsReply({}) << Reread::shown;
        // The same document came back, so the deletion did not take effect.
        QTest::newRow("still there") << rowsReply({Row{{"Documento", "7"}, {"Estado", "Aberto"}}}) << Reread::notShown;
        // A row came back without a Documento, so it proves neither that document 7 is there nor
        // that it is gone.
        QTest::newRow("rows of another shape") << rowsReply({Row{{"Estado", "Aberto"}}}) << Reread::unclear;
        QTest::newRow("read failed") << FakeBackend::drop() << Reread::failed;
    }

    void rereadDeleted()
    {
        QFETCH(FakeBackend::Reply, read);
        QFETCH(WriteOutcomes::Reread, found);
        _backend->setReply("Document.Read", read);
        auto service = _service;
        const auto outcome = TestSupport::run(
            rereadDeletedDocument(Row{{"Documento", "7"}}, [service](QString action, QString key) {
                return service->query(session, std::move(action), 0, std::move(key));
            }));
        // Checked before first() below, which needs a list that is not empty.
        QVERIFY(!_backend->requestsFor("Document.Read").isEmpty());
        QCOMPARE(_backend->requestsFor("Document.Read").first().elementText("Query"), "7");
        // A failed read comes out of the task as an error and not as a value, so there is no
        // result to compare.
        if (found == WriteOutcomes::Reread::failed) {
            QVERIFY(outcome.error);
            return;
        }
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, found);
    }

    // Without a catalogue entry the built-in table answers: French in
    // French, an unlisted language in English, session codes mapped.
    void texts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        // The code is found inside a longer message, here after a prefix and in the next row
        // before other text.
        QTest::newRow("has lines fr") << "SERVICE_ERROR DOCUMENT_DELETE_HAS_LINES"
                                      << "fr"
                                      << "Suppression impossible : le document contient des lignes.";
        // The language may carry a region, after an underscore as here or after a hyphen as in
        // fr-CA, and its case does not matter.
        QTest::newRow("not found fr") << "DOCUMENT_DELETE_NOT_FOUND x"
                                      << "fr_FR"
                                      << "Le document n'existe plus. Actualisez la liste.";
        QTest::newRow("closed fr") << "DOCUMENT_DELETE_CLOSED"
                                   << "FR"
                                   << "Impossible de supprimer un document clôturé ou annulé.";
        QTest::newRow("changed fr") << "DOCUMENT_DELETE_CHANGED"
                                    << "fr-CA"
                                    << "Le document a été modifié. Actualisez la liste avant de le supprimer.";
        QTest::newRow("not confirmed fr") << "DOCUMENT_DELETE_NOT_CONFIRMED"
                                          << "fr"
                                          << "Le serveur n'a pas confirmé la suppression du document.";
        QTest::newRow("invalid fr") << "SERVICE_ERROR DOCUMENT_DELETE_INVALID"
                                    << "fr"
                                    << "Sélectionnez un document valide.";
        QTest::newRow("has lines pl") << "DOCUMENT_DELETE_HAS_LINES"
                                      << "pl"
                                      << "Cannot delete: the document has lines.";
        QTest::newRow("not found pl") << "DOCUMENT_DELETE_NOT_FOUND"
                                      << "pl"
                                      << "The document no longer exists. Refresh the list.";
        QTest::newRow("closed pl") << "DOCUMENT_DELETE_CLOSED"
                                   << "pl"
                                   << "A closed or cancelled document cannot be deleted.";
        QTest::newRow("changed pl") << "DOCUMENT_DELETE_CHANGED"
                                    << "pl"
                                    << "The document has changed. Refresh the list before deleting.";
        QTest::newRow("not confirmed pl") << "DOCUMENT_DELETE_NOT_CONFIRMED"
                                          << "pl"
                                          << "The server did not confirm the document deletion.";
        QTest::newRow("invalid pl") << "DOCUMENT_DELETE_INVALID"
                                    << "pl"
                                    << "Select a valid document.";
        // BR and GB are countries rather than languages: BR leads to Portuguese and GB to English.
        QTest::newRow("session BR is Portuguese") << "DOCUMENT_DELETE_HAS_LINES"
                                                  << "BR"
                                                  << "Não é possível eliminar: o documento tem linhas.";
        QTest::newRow("session GB is English") << "DOCUMENT_DELETE_CLOSED"
                                               << "GB"
                                               << "A closed or cancelled document cannot be deleted.";
    }

    void texts()
    {
        QFETCH(QString, error);
        QFETCH(QString, language);
        QFETCH(QString, text);
        const auto key = documentDeleteErrorKey(error);
        // Must come before the key is used below, since an error without a known code gives no
        // key.
        QVERIFY(key);
        QCOMPARE(documentDeleteText(*key, language, "42"), text);
    }

    void textsFillTheDocumentAndFallBack()
    {
        // The id replaces the {document} mark in the text.
        QCOMPARE(documentDeleteText("question", "de", "42"),
                 "Dokument 42 löschen? Nur Dokumente ohne Positionen können gelöscht werden.");
        // An unknown key falls back to the text for a deletion not confirmed, which claims neither
        // success nor refusal.
        QCOMPARE(documentDeleteText("unknown", "it"), "Il server non ha confermato l'eliminazione del documento.");
        // An error without a deletion code gives no key, which leaves the caller to show its
        // general text.
        QVERIFY(!documentDeleteErrorKey("SERVICE_ERROR Sem ligação"));
        // The closed code comes before the later ones when both occur.
        QCOMPARE(documentDeleteErrorKey("DOCUMENT_DELETE_CHANGED DOCUMENT_DELETE_CLOSED"), "closed");
    }

    // The texts are the catalogue's: a text it lacks shows as its Portuguese source.
    void textsComeFromTheCatalogue()
    {
        // Replaces the catalogue loaded in init. Entries are found by their Portuguese source, and
        // the English one is worded unlike the built-in text so that its use shows.
        BvTranslations::loadFromJson(R"({"pt": {"Eliminar o documento {document}? Só é permitido se não tiver linhas.":
                                             "Eliminar o documento {document}? Só é permitido se não tiver linhas."},
                                      "en": {"Eliminar o documento {document}? Só é permitido se não tiver linhas.":
                                             "Really delete {document}?"}})",
                                     "[]");
        // GB picks the en entry, and the id is filled in after the lookup: the entry holds
        // {document}, not 42.
        QCOMPARE(documentDeleteText("question", "GB", "42"), "Really delete 42?");
        // This small catalogue has no entry for the button, so even French shows the Portuguese
        // source.
        QCOMPARE(documentDeleteText("back", "fr"), "Voltar");
    }

    // The shipped catalogue carries every deletion text in all eleven languages.
    void shippedCatalogueHoldsEveryText()
    {
        const QJsonObject catalogue =
            QJsonDocument::fromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json"))).object();
        const QStringList languages{"pt", "en", "es", "ca", "gl", "eu", "ga", "fr", "it", "de", "nl"};
        const QStringList keys{"delete", "question", "back",    "success",      "hasLines",
                               "notFound", "closed", "changed", "notConfirmed", "invalid"};
        // With the catalogue empty, the call below gives the Portuguese source, which is the key
        // to look for in the file.
        BvTranslations::clear();
        for (const QString &key : keys) {
            // Passing the mark as its own value leaves {document} in the text. A real id would
            // change the source, and the lookup would find nothing.
            const QString source = documentDeleteText(key, "pt", "{document}");
            // Ten texts in eleven languages make 110 lookups. Only the presence of an entry is
            // checked, not its wording, and the message names the language and the text that is
            // missing.
            for (const QString &language : languages)
                QVERIFY2(catalogue.value(language).toObject().contains(source), qPrintable(language + u' ' + source));
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumentDelete)
#include "tst_document_delete.moc"
