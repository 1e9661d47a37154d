// The documents road on the demo back end: the list of 30 documents of five
// types for six customers and two empty drafts, a listed document opened in
// the editor with a new line and finalised, a new document created for a
// picked customer, and deletion, which only an open document without lines
// passes.
#include "demo_documents.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_documents.h"
#include "services/brevant_service.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_delete_text.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using TestSupport::run;

namespace {

const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

// The customer search belongs to the customers' demo: the pick answers.
QCoro::Task<std::optional<Row>> _pickMaria(RowPickRequest)
{
    co_return Row{{"Codigo", "C0003"}, {"Nome", "Maria Fernandes"}};
}

QCoro::Task<> _printed(std::shared_ptr<RowList> printed, Row row)
{
    printed->append(row);
    co_return;
}

} // namespace

class TestDemoDocuments : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::unique_ptr<WorkspaceController> _workspace;

    DocumentEditorController::Callbacks _callbacks()
    {
        WorkspaceController *workspace = _workspace.get();
        return {[workspace](QString action, QString key) { return workspace->editors().queryCallback(action, key); },
                [workspace](QString action, QString key, Row fields) {
                    return workspace->editors().documentExecuteCallback(action, key, fields);
                },
                [workspace](Row fields) -> QCoro::Task<std::optional<Row>> {
                    const Row saved = co_await workspace->editors().saveDocument(std::move(fields));
                    co_return saved;
                },
                {},
                {}};
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        installDemoDocuments(*_backend);
        _backend->setReply("Document.Print.Query", FakeBackend::ok(FakeBackend::rows({Row{{"Relatorio", "FT_A4"}}})));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _workspace = std::make_unique<WorkspaceController>(_service, _session);
    }

    void cleanup()
    {
        _workspace.reset();
        _service.reset();
        delete _backend;
    }

    void listsThirtyTwoDocumentsOfFiveTypesForSixCustomers()
    {
        WorkspaceDocuments documents(*_workspace);
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        QCOMPARE(documents.entities().size(), 6);
        QCOMPARE(_workspace->filters().documentTypes().size(), 6); // "<Todos>" and five
        QCOMPARE(_workspace->rows().size(), 6); // five and a draft
        documents.clearEntity();
        QTRY_VERIFY(!_workspace->loading());
        QTRY_COMPARE(_workspace->rows().size(), 32);
        QSet<QString> types;
        QSet<QString> customers;
        for (const Row &row : _workspace->rows()) {
            types << row.value(u"Tipo");
            customers << row.value(u"Entidade");
        }
        QCOMPARE(types, (QSet<QString>{"FT", "FS", "FR", "NC", "GR"}));
        QCOMPARE(customers.size(), 6);
    }

    void onlyAnEmptyOpenDraftIsDeleted_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("refusal"); // "" when deleted
        QTest::newRow("empty draft") << "31" << "";
        QTest::newRow("with lines") << "1" << "Não é possível eliminar: o documento tem linhas.";
        QTest::newRow("closed") << "2" << "Não é possível eliminar um documento fechado ou anulado.";
        QTest::newRow("unknown") << "999" << "O documento já não existe. Atualize a lista.";
    }

    void onlyAnEmptyOpenDraftIsDeleted()
    {
        QFETCH(QString, document);
        QFETCH(QString, refusal);
        WorkspaceController *workspace = _workspace.get();
        const auto execute = [workspace](QString action, QString key, Row fields) {
            return workspace->editors().executeCallback(action, key, fields);
        };
        const auto outcome = run(deleteBrevantDocument(Row{{"Documento", document}}, execute));
        if (refusal.isEmpty()) {
            QVERIFY(outcome.ok());
            // Gone: a second try finds nothing.
            QVERIFY(!run(deleteBrevantDocument(Row{{"Documento", document}}, execute)).ok());
            return;
        }
        QVERIFY(!outcome.ok());
        QCOMPARE(documentDeleteFailureText(outcome.error, "PT", document), refusal);
    }

    void aListedDocumentTakesALineAndIsFinalised()
    {
        WorkspaceDocuments documents(*_workspace);
        QVERIFY(run(documents.openDocument(Row{{"Documento", "1"}})).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        auto *controller = new DocumentEditorController(*open, false, "PT", _callbacks());
        DocumentEditorView view(controller);
        auto printed = std::make_shared<RowList>();
        DocumentEditorController::Presenters presenters;
        presenters.print = [printed](Row row) { return _printed(printed, std::move(row)); };
        controller->setPresenters(presenters);
        view.resize(1400, 1000);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), 20000);
        const qsizetype before = controller->lines().size();
        controller->setField("LinhaProduto", "PAS002");
        controller->setField("LinhaQuantidade", "3");
        controller->setField("LinhaPreco", "1,45");
        QVERIFY(run(controller->createLine()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        QCOMPARE(controller->lines().size(), before + 1);
        QCOMPARE(view.linesTable()->rowCount(), int(before + 1));
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT")) {
            QTest::qWait(200);
            view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        }
        QVERIFY(run(controller->finalise()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        QCOMPARE(controller->field("Estado"), "Fechado");
        QCOMPARE(printed->size(), 1);
    }

    void aNewDocumentIsCreatedForAPickedCustomer()
    {
        WorkspaceDocuments documents(*_workspace);
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        documents.setPicker(_pickMaria);
        QVERIFY(run(documents.newDocument()).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        QCOMPARE(open->value(u"Entidade"), "C0003");
        DocumentEditorController editor(*open, true, "PT", _callbacks());
        QVERIFY(run(editor.saveLine(Row{{"Referencia", "PAN001"}, {"Quantidade", "2"}, {"Preco", "0,35"}}, true)).ok());
        QVERIFY(run(editor.save()).ok());
        QVERIFY2(!editor.errorText(), qPrintable(editor.errorText().value_or("")));
        const auto created = _workspace->records().row(WorkspaceRecord::document);
        QCOMPARE(created->value(u"Documento"), "33");
        QVERIFY(!_workspace->records().isNew(WorkspaceRecord::document));
        QCOMPARE(_backend->requestsFor("Document.Create").size(), 1);
    }
};

QTEST_MAIN(TestDemoDocuments)
#include "tst_demo_documents.moc"
