// "Importar PDF/XML" of the supplier-document workspace: the availability
// check, the dialog's result reloading the list and opening the document,
// and the failures shown as the module's message.
#include "../workspace/workspace_fixture.h"

#include "screens/documents/workspace_documents.h"
#include "screens/workspace/workspace_records.h"
#include "screens/documents/workspace_supplier_import.h"

// Plays the import of a supplier document from the availability check to the opened record, with
// the dialog replaced by a prepared answer. Each test first calls _setUp(), which builds the
// service, workspace, documents module and import in that order, because each works on the one
// before. It then scripts the replies, runs importSupplier() and checks how many dialogs opened,
// what was sent and which error shows.
class TestWorkspaceSupplierImport : public WorkspaceTest::Fixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceDocuments> _documents;
    std::unique_ptr<WorkspaceSupplierImport> _import;
    // Counts the dialogs opened. The test object is shared by the tests, so cleanup() sets it back
    // to zero.
    int _dialogs = 0;

    // The row given is the dialog's result; no value means it was closed without creating a
    // document.
    void _setUp(bool supplier, std::optional<Row> created)
    {
        // The supplier-document workspace runs on its own copy of the client.
        _service = BrevantService::create({.api = _backend->url().toString(), .supplierDocuments = supplier});
        // Replaces the workspace that init() made, so that it runs on the service created just
        // above.
        _controller = _make(supplier);
        _documents = std::make_unique<WorkspaceDocuments>(c());
        _import = std::make_unique<WorkspaceSupplierImport>(c(), *_documents);
        _import->setDialogOpener([this, created](WorkspaceSupplierImport::NewArticle) {
            ++_dialogs;
            return _answer(created);
        });
    }

    // A static coroutine with its own copy of the row, so it relies neither on the test object nor
    // on the lambda that calls it.
    static QCoro::Task<std::optional<Row>> _answer(std::optional<Row> created) { co_return created; }

private Q_SLOTS:
    void init() { setUpWorkspace(); }
    void cleanup()
    {
        // The import refers to the documents module and both to the workspace, so they go in the
        // reverse order of their making.
        _import.reset();
        _documents.reset();
        _dialogs = 0;
        tearDownWorkspace();
    }

    void refused_data()
    {
        QTest::addColumn<RowList>("available");
        QTest::addColumn<QString>("message");
        QTest::newRow("not offered") << RowList{Row{{"Disponivel", "0"}}}
                                     << "A importação de fornecedor não está disponível nesta instalação. Atualize o "
                                        "servidor.";
        // A reply without rows counts as not offered, the same as Disponivel 0.
        QTest::newRow("no row") << RowList{}
                                << "A importação de fornecedor não está disponível nesta instalação. Atualize o "
                                   "servidor.";
        QTest::newRow("server error as raised")
            << RowList{Row{{"Erro", "1"}, {"Erro_Texto", "Conversor parado."}}} << "Conversor parado.";
    }
    void refused()
    {
        QFETCH(RowList, available);
        QFETCH(QString, message);
        // A document stands ready as the dialog's result, so a dialog opened by mistake would also
        // show in the records.
        _setUp(true, Row{{"Documento", "5001"}});
        _backend->setReply("Supplier.Document.Import/Available", WorkspaceTest::rowsReply(available));
        QVERIFY(TestSupport::run(_import->importSupplier()).ok());
        QCOMPARE(_dialogs, 0);
        QCOMPARE(c().error().value_or(QString()), message);
        // A refusal must clear the mark, or the import could not be started again.
        QVERIFY(!_import->importing());
        const auto sent = _backend->requestsFor("Supplier.Document.Import/Available");
        QCOMPARE(sent.size(), 1);
        // The back end files the request under its action and Available, while the action sent is
        // the plain one.
        QCOMPARE(sent.first().action, QStringLiteral("Supplier.Document.Import"));
    }

    void createdDocumentOpens()
    {
        _setUp(true, Row{{"Documento", "5001"}});
        _backend->setReply("Supplier.Document.Import/Available", WorkspaceTest::rowsReply({Row{{"Disponivel", "1"}}}));
        _backend->setReply("Supplier.Document.Read",
                           WorkspaceTest::rowsReply({Row{{"Documento", "5001"}, {"Tipo_Documento", "FacF"}}}));
        // Drops the requests made so far, so the single read counted below belongs to the import.
        _backend->clearRequests();
        QVERIFY(TestSupport::run(_import->importSupplier()).ok());
        QCOMPARE(_dialogs, 1);
        QVERIFY(!c().error());
        QCOMPARE(_backend->requestsFor("Supplier.Document.Read").size(), 1);
        // The number comes from the dialog's row, and the document is read under it before it
        // opens.
        QCOMPARE(_backend->requestsFor("Supplier.Document.Read").first().elementText("Query"), QStringLiteral("5001"));
        QCOMPARE(c().records().row(WorkspaceRecord::document).value_or(Row()).value(u"Documento"),
                 QStringLiteral("5001"));
    }

    void onlyInTheSupplierWorkspace()
    {
        _setUp(false, Row{{"Documento", "5001"}});
        // The reply would raise the error if it were asked for and heeded, so the absence of an
        // error shows that the import stops without a word.
        _backend->setReply("Supplier.Document.Import/Available", WorkspaceTest::rowsReply({Row{{"Disponivel", "0"}}}));
        QVERIFY(TestSupport::run(_import->importSupplier()).ok());
        QCOMPARE(_dialogs, 0);
        QVERIFY(!c().error());
    }

    void closedWithoutDocument()
    {
        _setUp(true, std::nullopt);
        _backend->setReply("Supplier.Document.Import/Available", WorkspaceTest::rowsReply({Row{{"Disponivel", "1"}}}));
        // Closing the dialog is no failure: the task ends normally and no document is read.
        QVERIFY(TestSupport::run(_import->importSupplier()).ok());
        QCOMPARE(_dialogs, 1);
        QVERIFY(_backend->requestsFor("Supplier.Document.Read").isEmpty());
    }
};

QTEST_MAIN(TestWorkspaceSupplierImport)
#include "tst_workspace_supplier_import.moc"
