// The documents service against the fake back end: what a save sends and
// what it answers, and which writes send their blank fields.
#include "backend_test.h"
#include "task_runner.h"

#include "services/documents/document_service.h"
#include "services/documents/document_writes.h"

#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)

namespace {

const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};

FakeBackend::Reply rowsReply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

class TestDocumentService : public BackendTest {
    Q_OBJECT

    DocumentService _documents() const { return DocumentService(_service, session); }

private Q_SLOTS:
    void init() { QVERIFY(startBackend()); }
    void cleanup() { stopBackend(); }

    // A new document goes as a creation without its blank fields; an
    // existing one as an update with them, so the server clears them. The
    // saved document is not read back here: the editor reads it.
    void saveSendsBlankFieldsOnlyInAnUpdate_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("action");
        QTest::newRow("new") << true << "Document.Create";
        QTest::newRow("existing") << false << "Document.Update";
    }

    void saveSendsBlankFieldsOnlyInAnUpdate()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, action);
        _backend->setReply(action, rowsReply({Row{{"Documento", "123"}}}));
        const Row record{{"Documento", isNew ? "" : "123"}, {"Entidade", "C1"}, {"Observacoes", ""}};
        QVERIFY(run(_documents().save(record, {}, isNew)).ok());
        const auto sent = _backend->requestsFor(action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), isNew ? QString() : QStringLiteral("123"));
        const Row fields = sent.first().children("xml");
        QCOMPARE(fields.contains(u"Observacoes"), !isNew);
        QCOMPARE(fields.value(u"Entidade"), "C1");
        QCOMPARE(fields.value(u"Total_Linhas"), "0");
        QVERIFY(_backend->requestsFor("Document.Read").isEmpty());
    }

    // The saved number is the reply's, else the one sent; under it the body
    // stands for the saved header, its customer's name kept. Without a
    // number the reply's first row does, else the body.
    void savedNumberAndHeader_data()
    {
        QTest::addColumn<QString>("sentNumber");
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("reply's Documento") << "" << RowList{Row{{"Documento", " 41 "}}} << "41" << "Padaria";
        QTest::newRow("reply's Numero") << "" << RowList{Row{{"Numero", "42"}}} << "42" << "Padaria";
        QTest::newRow("reply's Codigo over the sent one") << "17" << RowList{Row{{"Codigo", "43"}}} << "43" << "Padaria";
        QTest::newRow("no reply row: the sent one") << "17" << RowList{} << "17" << "Padaria";
        QTest::newRow("no number: the reply row")
            << "" << RowList{Row{{"Estado", "Aberto"}, {"Nome", "Outro"}}} << "" << "Outro";
        QTest::newRow("no number, no reply row: the body") << "" << RowList{} << "" << "Padaria";
    }

    void savedNumberAndHeader()
    {
        QFETCH(QString, sentNumber);
        QFETCH(RowList, reply);
        QFETCH(QString, number);
        QFETCH(QString, name);
        _backend->setReply("Document.Create", rowsReply(reply));
        const Row record{{"Documento", sentNumber}, {"Entidade", "C1"}, {"Nome", "Padaria"}};
        const auto saved = run(_documents().save(record, {Row{{"Referencia", "PAO"}}}, true));
        QVERIFY(saved.ok());
        QCOMPARE(saved.value->number, number);
        const Row &header = saved.value->header;
        QCOMPARE(header.value(u"Nome"), name);
        if (!number.isEmpty()) {
            QCOMPARE(header.value(u"Documento"), number);
            QCOMPARE(header.value(u"Entidade"), "C1");
            QCOMPARE(header.value(u"Referencia_1"), "PAO");
        } else if (!reply.isEmpty()) {
            QCOMPARE(header, reply.first());
        } else {
            QCOMPARE(header.value(u"Referencia_1"), "PAO");
        }
    }

    // Among the document's other writes only the close clears fields on
    // the server.
    void onlyTheCloseSendsBlankFields_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("blanks");
        QTest::newRow("close") << "Document.Close" << true;
        QTest::newRow("cancel") << "Document.Cancel" << false;
        QTest::newRow("discount") << "Document.Discount.Save" << false;
        QTest::newRow("line update") << "Document.Line.Update" << false;
    }

    void onlyTheCloseSendsBlankFields()
    {
        QFETCH(QString, action);
        QFETCH(bool, blanks);
        _backend->setReply("Document.Close", rowsReply({Row{{"Fechado", "1"}}}));
        const Row record{{"Documento", "9"}, {"Observacoes", ""}};
        const DocumentService documents = _documents();
        TestSupport::Outcome<void> sent;
        if (action == u"Document.Close")
            sent = run(documents.run(DocumentAction::finalise, "9", record));
        else if (action == u"Document.Cancel")
            sent = run(documents.run(DocumentAction::cancel, "9", record, QStringLiteral("Engano")));
        else if (action == u"Document.Discount.Save")
            sent = run(documents.run(DocumentAction::discount, "9", record));
        else
            sent = run(documents.updateLine(
                "9", DocumentWrites::line("9", Row{{"Numero_Linha_Documento", "2"}, {"Observacoes", ""}}, false)));
        QVERIFY(sent.ok());
        const auto requests = _backend->requestsFor(action);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().elementText("Query"), "9");
        QCOMPARE(requests.first().children("xml").contains(u"Observacoes"), blanks);
    }

    // The close is confirmed by the flag as every reader of a record reads
    // it; a reply without the flag set is not taken as closed.
    void closeConfirmedByTheRecordsFlag_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("Sim, with blanks") << " Sim " << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("blank") << "" << false;
    }
    void closeConfirmedByTheRecordsFlag()
    {
        QFETCH(QString, flag);
        QFETCH(bool, confirmed);
        _backend->setReply("Document.Close", rowsReply({Row{{"Fechado", flag}}}));
        const TestSupport::Outcome<void> sent =
            run(_documents().run(DocumentAction::finalise, "9", Row{{"Documento", "9"}}));
        QCOMPARE(sent.ok(), confirmed);
    }
};

QTEST_GUILESS_MAIN(TestDocumentService)
#include "tst_document_service.moc"
