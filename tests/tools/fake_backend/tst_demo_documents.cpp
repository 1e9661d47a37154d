// The documents road on the demo back end: the list of 30 documents of five
// types for six customers and two empty drafts, a listed document opened in
// the editor with a new line and finalised, a new document created for a
// picked customer, deletion, which only an open document without lines
// passes, and the complementary panels of a listed document, read and added
// to.
#include "demo_service.h"
#include "demo_catalog_editor.h"
#include "demo_documents.h"
#include "demo_entities.h"
#include "demo_shop_customers.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/documents/document_complement.h"
#include "screens/documents/document_complement_view.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "screens/documents/document_lines_table.h"
#include "screens/workspace/workspace_cells.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_documents.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_delete_text.h"
#include "services/documents/document_rules.h"
#include "services/workspace/workspace_modules.h"
#include "services/workspace/workspace_service.h"
#include "support/money_text.h"
#include "texts/bv_number_format.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"

#include <QSignalSpy>
#include <QFile>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QTableWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QCalendarWidget>
#include <QTimeEdit>
#include <QToolButton>

using TestSupport::run;

namespace {

// The workspace and the direct service queries share this session, so a test can compare what a
// screen holds with what the back end answers for the same company.
const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

// The customer search belongs to the customers' demo: the pick answers.
QCoro::Task<std::optional<Row>> _pickMaria(RowPickRequest)
{
    // The request is ignored and no search is run. The code "3" must come back as the new
    // document's Entidade.
    co_return Row{{"Codigo", "3"}, {"Nome", "Maria Fernandes"}};
}

// Picks the first article the search finds.
QCoro::Task<std::optional<Row>> _pickFirst(RowPickRequest request)
{
    // The request is taken by value so that it lives in the coroutine's own frame while the search
    // is awaited. Finding nothing counts as a pick given up, not as an error.
    const RowList rows = co_await request.search(request.query);
    co_return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
}

// Picks the first article the search finds, and keeps its row.
QCoro::Task<std::optional<Row>> _pickFirstInto(std::shared_ptr<Row> picked, RowPickRequest request)
{
    // The shared pointer lets the test read the picked row after the coroutine has ended. When
    // nothing is found, *picked keeps its empty row, and the test's price check then fails.
    const RowList rows = co_await request.search(request.query);
    if (rows.isEmpty())
        co_return std::nullopt;
    *picked = rows.first();
    co_return rows.first();
}

// Takes the place of the print presenter: it prints nothing and collects the rows, so a test can
// count how often printing was asked for.
QCoro::Task<> _printed(std::shared_ptr<RowList> printed, Row row)
{
    printed->append(row);
    co_return;
}

} // namespace

// Each test starts from the same 32 documents on a fresh back end. It usually opens one through a
// WorkspaceDocuments, which puts the row in the workspace's records, builds an editor from that
// record, changes it, and checks the editor, the view or a direct query. Documents are named by
// their age through _made(), so a test need not know their keys.
class TestDemoDocuments : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    // Holds the records through which documents pass from list to editor. A test's own
    // WorkspaceDocuments and _module both work on this one workspace, so what either opens or
    // saves is seen by the other.
    std::unique_ptr<WorkspaceController> _workspace;

    // The module that hears of the editors' saves, even in tests that open the document through a
    // WorkspaceDocuments of their own.
    std::unique_ptr<WorkspaceDocuments> _module;

    // An editor of a document as the workspace opens it: its documents
    // service, and a save that the module hears of.
    DocumentEditorController *_editor(const Row &document, bool isNew = false)
    {
        // The editor is returned as a raw pointer: a test with a view hands it to the
        // DocumentEditorView, one without a view holds it in a unique_ptr.
        DocumentEditorController::Callbacks callbacks;
        // The callback keeps this plain pointer, so an editor may save only until cleanup() resets
        // _module.
        WorkspaceDocuments *module = _module.get();
        callbacks.saved = [module](Row header) { module->documentSaved(std::move(header)); };
        return new DocumentEditorController(document, isNew, "PT", module->documentService(), std::move(callbacks));
    }

    // The key of the n-th document the demo made (1: the oldest), as the
    // list names it.
    QString _made(int n)
    {
        // The list is asked for afresh at each call, so the count includes documents created since
        // and leaves out those deleted.
        const auto listed = run(_service->query(_session, QStringLiteral("Document.Query"), 0, QString()));
        // n must be at least 1: the list runs newest first and is counted from its end. Of 32
        // documents, 1 gives index 31, the oldest, and 32 gives index 0. An n beyond the list, or
        // a failed query, gives an empty key.
        if (!listed.ok() || listed.value->size() < n)
            return QString();
        return listed.value->at(listed.value->size() - n).value(u"Documento");
    }

private Q_SLOTS:
    // Set before any test runs, because refusals, column titles and amounts are compared in their
    // Portuguese form.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        // The back end must be listening before its url() is given to the service below.
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        installDemoShopCompany(*_backend);
        installDemoDocuments(*_backend);
        // The empty default reply would offer no report to print. This gives one, for the test
        // that finalises a document and expects it printed.
        _backend->setReply("Document.Print.Query", FakeBackend::ok(FakeBackend::rows({Row{{"Relatorio", "FT_A4"}}})));
        _service = TestSupport::demoService(_backend->url());
        _workspace = std::make_unique<WorkspaceController>(_service, _session);
        _module = std::make_unique<WorkspaceDocuments>(*_workspace);
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the module refers to the workspace, the
        // workspace uses the service, and the service talks to the back end. Deleting the back end
        // by hand also takes it off its QObject parent, so it is not deleted twice and no old one
        // lingers into the next test.
        _module.reset();
        _workspace.reset();
        _service.reset();
        delete _backend;
    }

    void listsThirtyTwoDocumentsOfFiveTypesForSixCustomers()
    {
        WorkspaceDocuments documents(*_workspace);
        // Module 2 is the documents list. It has to be selected before prepare(), which fills the
        // entities, the types and the first rows.
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        QCOMPARE(documents.entities().size(), 6);
        QCOMPARE(_workspace->filters().documentTypes().size(), 6); // "<Todos>" and five
        // prepare() leaves the list narrowed to one customer, hence 6 rows. Six customers with
        // five documents make 30, and the two drafts bring the whole list to 32 once the entity is
        // cleared.
        QCOMPARE(_workspace->rows().size(), 6); // five and a draft
        documents.clearEntity();
        QTRY_VERIFY(!_workspace->loading());
        // The count is retried too, so the test does not depend on whether the reload had already
        // begun when loading() was first looked at.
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

    // Each row of the list shows the amounts the editor shows for its
    // document: without VAT on the debit or the credit side, and its VAT.
    void eachRowShowsItsDocumentsAmounts()
    {
        WorkspaceDocuments documents(*_workspace);
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        documents.clearEntity();
        QTRY_VERIFY(!_workspace->loading());
        QTRY_COMPARE(_workspace->rows().size(), 32);
        // The columns are looked up by the title the user reads, and the cell text is compared, so
        // the path from row to shown text is tested along with the amount.
        const QList<WorkspaceColumn> &columns = WorkspaceModules::columns(WorkspaceModules::documents);
        // The grid may group thousands with a plain, a no-break or a narrow no-break space. All
        // three are taken out before reading: "1 234,50" becomes "1234,50", which is 123450 cents.
        const auto cents = [](QString text) {
            text.remove(u' ').remove(QChar(0x00a0)).remove(QChar(0x202f));
            return MoneyText::readCents(text);
        };
        // Counts the documents with an amount on the credit side. Without one, the "Crédito"
        // comparison would pass on zeros alone and prove little.
        int credited = 0;
        for (const Row &row : _workspace->rows()) {
            const auto read = run(_service->query(_session, QStringLiteral("Document.Read"), 0, row.value(u"Documento")));
            QVERIFY(read.ok() && !read.value->isEmpty());
            const Row &header = read.value->first();
            for (const auto &[title, key] : {std::pair{"Débito", u"Valor_Debito"}, std::pair{"Crédito", u"Valor_Credito"},
                                             std::pair{"Imposto", u"Valor_Impostos"}}) {
                const QString name = QString::fromUtf8(title);
                const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                                 [&name](const WorkspaceColumn &c) { return c.title == name; });
                QVERIFY(column != columns.cend());
                const QString shown = _workspace->cells().tableValue(row, *column);
                // Two texts that cannot be read would compare equal as empty optionals, so the
                // shown amount must also have a value.
                QVERIFY2(cents(shown) == cents(header.value(key)) && cents(shown).has_value(),
                         qPrintable(QStringLiteral("%1 of %2: %3, the editor's %4")
                                        .arg(QString::fromUtf8(title), row.value(u"Documento"), shown,
                                             header.value(key))));
            }
            credited += cents(header.value(u"Valor_Credito")).value_or(0) > 0;
        }
        QVERIFY(credited > 0);
    }

    // Document 1 is open and has lines, 2 is closed and 31 is a draft without lines, so each
    // refusal is met for its own reason.
    void onlyAnEmptyOpenDraftIsDeleted_data()
    {
        QTest::addColumn<int>("made"); // 0: a document the demo never made
        QTest::addColumn<QString>("refusal"); // "" when deleted
        QTest::newRow("empty draft") << 31 << "";
        QTest::newRow("with lines") << 1 << "Não é possível eliminar: o documento tem linhas.";
        QTest::newRow("closed") << 2 << "Não é possível eliminar um documento fechado ou anulado.";
        QTest::newRow("unknown") << 0 << "O documento já não existe. Atualize a lista.";
    }

    void onlyAnEmptyOpenDraftIsDeleted()
    {
        QFETCH(int, made);
        QFETCH(QString, refusal);
        // _made() counts from 1, so the 0 of the "unknown" row is turned into a key of its own,
        // one the demo has not given out.
        const QString document = made ? _made(made) : QStringLiteral("999");
        QVERIFY(!document.isEmpty());
        const DocumentService documents = _module->documentService();
        // The key alone is sent, so the back end must judge the state and the lines from its own
        // data, not from what the caller says.
        const auto outcome = run(documents.remove(Row{{"Documento", document}}));
        if (refusal.isEmpty()) {
            QVERIFY(outcome.ok());
            // Gone: a second try finds nothing.
            QVERIFY(!run(documents.remove(Row{{"Documento", document}})).ok());
            return;
        }
        QVERIFY(!outcome.ok());
        // The raw error is turned into the text the user would read, which ties the back end's
        // refusal to its Portuguese wording.
        QCOMPARE(documentDeleteFailureText(outcome.error, "PT", document), refusal);
    }

    void aListedDocumentTakesALineAndIsFinalised()
    {
        WorkspaceDocuments documents(*_workspace);
        QVERIFY(run(documents.openDocument(Row{{"Documento", _made(1)}})).ok());
        // openDocument() does not return the row: it leaves it in the workspace's records, where
        // the editor's document is taken from.
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        auto *controller = _editor(*open);
        DocumentEditorView view(controller);
        // Shared with the presenter, which the controller keeps, so the list lives as long as
        // either of them needs it.
        auto printed = std::make_shared<RowList>();
        DocumentEditorController::Presenters presenters;
        presenters.print = [printed](Row row) { return _printed(printed, std::move(row)); };
        controller->setPresenters(presenters);
        view.resize(1400, 1000);
        view.show();
        // The editor reads its document on its own after being built. Lines counted before that
        // would make the later "one more" wrong.
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        const qsizetype before = controller->lines().size();
        // The "Linha" fields are the line creator's inputs; createLine() reads them from the
        // controller, as if they had been typed.
        controller->setField("LinhaProduto", "PAS02");
        controller->setField("LinhaQuantidade", "3");
        controller->setField("LinhaPreco", "1,45");
        QVERIFY(run(controller->lineEditor().createLine()).ok());
        // ok() says only that the task ran to its end. A line the server refuses also gives ok(),
        // with the reason in errorText(), so both have to be checked.
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        QCOMPARE(controller->lines().size(), before + 1);
        QCOMPARE(view.linesTable()->model()->rowCount(), int(before + 1));
        // A picture is saved only when the variable names a file. The short wait lets pending
        // painting finish before the grab.
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT")) {
            QTest::qWait(200);
            view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        }
        QVERIFY(run(controller->actions().finalise()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        QCOMPARE(controller->field("Estado"), "Fechado");
        // Finalising prints by itself, and exactly once: nothing else in this test asks for
        // printing.
        QCOMPARE(printed->size(), 1);
    }

    void aListedDocumentShowsAndTakesComplementaryData()
    {
        WorkspaceDocuments documents(*_workspace);
        QVERIFY(run(documents.openDocument(Row{{"Documento", _made(16)}})).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        auto *controller = _editor(*open);
        DocumentEditorView view(controller);
        view.resize(1400, 1000);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        // The complementary panels stand on this tab, and the visibility checks below need both
        // the tab open and the view shown.
        view.button("tab-data")->click();
        DocumentComplementView *panels = view.complement();
        QVERIFY(panels);
        // Each panel's table, by its tab.
        const QList<std::tuple<int, const char *, DocumentSection>> tabs{
            {13, "payments", DocumentSection::payments}, {15, "seals", DocumentSection::seals},
            {12, "files", DocumentSection::files},       {7, "internal-taxes", DocumentSection::taxes},
            {8, "duplicates", DocumentSection::duplicates}, {9, "imports", DocumentSection::imports}};
        for (const auto &[tab, table, section] : tabs) {
            // rows() has no value until the section has been read; value_or() treats that as
            // empty, so the wait covers both cases. Waiting before the click means the table is
            // checked with its data already there.
            QTRY_VERIFY_WITH_TIMEOUT(!controller->sections().rows(section).value_or(RowList()).isEmpty(), TestSupport::waitLimitMs);
            panels->findChild<QPushButton *>(QStringLiteral("document-complement-tab-%1").arg(tab))->click();
            QCOMPARE(view.section(), tab);
            QVERIFY2(panels->table(table)->isVisible(), table);
            QVERIFY2(panels->table(table)->rowCount() > 0, table);
        }
        // A section that failed to load would leave its error here, even if its table still had
        // something to show.
        QVERIFY(controller->sections().errors().isEmpty());
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT")) {
            QTest::qWait(200);
            view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        }

        DocumentComplement *complement = panels->complement();
        controller->setField("Lacre_Numero", "LC-9001");
        QVERIFY(run(complement->saveSeal()).ok());
        // A saved seal is added at the end of the table, with its number in the first column.
        QCOMPARE(panels->table("seals")->item(panels->table("seals")->rowCount() - 1, 0)->text(), "LC-9001");

        QTemporaryDir folder;
        QFile file(folder.filePath("guia.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 demo");
        // Closing writes out the buffered bytes, so the file has its content when it is chosen and
        // sent. The folder and the file go when the test ends.
        file.close();
        auto chooser = std::make_shared<MemoryFileChooser>();
        // The queued path answers the next request for a file, so no system dialog opens. The
        // chooser is set for the whole program and is put back to null once used, so other tests
        // do not get it.
        chooser->enqueue(file.fileName());
        FileChooser::setInstance(chooser);
        QVERIFY(run(complement->chooseFile()).ok());
        FileChooser::setInstance(nullptr);
        // Counted after the choice and before the save, so the extra row can come only from
        // saveFile().
        const int files = panels->table("files")->rowCount();
        QVERIFY(run(complement->saveFile()).ok());
        QCOMPARE(panels->table("files")->rowCount(), files + 1);

        controller->setField("Duplicata_Quantidade", "3");
        controller->setField("Duplicata_Valor", "10,00");
        QVERIFY(run(complement->createDuplicates()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        // The loop above found at least one duplicate already there. Adding three would give four
        // or more, so exactly three means the new ones replace the old.
        QCOMPARE(panels->table("duplicates")->rowCount(), 3);

        // The payment methods load apart from the document. They are waited for so that the code
        // "MB" can be shown by its name, "Multibanco".
        QTRY_VERIFY_WITH_TIMEOUT(
            !controller->lookups().list(DocumentEditorController::List::paymentMethods).isEmpty(), TestSupport::waitLimitMs);
        controller->setField("Pagamento_Forma", "MB");
        controller->setField("Pagamento_Valor", "5,00");
        // The old row count is also the index of the row to come: with 2 payments, the new one is
        // row 2.
        const int payments = panels->table("payments")->rowCount();
        QVERIFY(run(controller->actions().savePayment()).ok());
        QCOMPARE(panels->table("payments")->rowCount(), payments + 1);
        QCOMPARE(panels->table("payments")->item(payments, 0)->text(), "Multibanco");

        // A command asks first; the copy lands as a new document.
        auto dialogs = std::make_shared<ScriptedDialogs>();
        // The scripted dialogs answer in place of a message box, which would wait for a user, and
        // they record what was asked. They too serve the whole program until set back to null.
        Dialogs::setInstance(dialogs);
        controller->setField("ComandoEntidadeDestino", "2");
        QVERIFY(run(complement->confirmCommand(DocumentAction::copy, "Copiar documento", &view)).ok());
        Dialogs::setInstance(nullptr);
        QCOMPARE(dialogs->asked().size(), 1);
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        WorkspaceDocuments listed(*_workspace);
        // The demo starts with 32 documents, so the copy is the 33rd and newest. It must carry the
        // target customer, "2", and not the customer of the document it was copied from.
        QVERIFY(run(listed.openDocument(Row{{"Documento", _made(33)}})).ok());
        QCOMPARE(_workspace->records().row(WorkspaceRecord::document)->value(u"Entidade"), "2");
    }

    // A departure date and time picked beside their fields, saved and read
    // back from the demo back end as picked.
    void aDateAndATimePickedAreSaved()
    {
        WorkspaceDocuments documents(*_workspace);
        QVERIFY(run(documents.openDocument(Row{{"Documento", _made(16)}})).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        auto *controller = _editor(*open);
        DocumentEditorView view(controller);
        view.resize(1366, 768);
        view.show();
        QTRY_VERIFY(controller->loaded());
        view.button("tab-data")->click();

        auto *datePick = view.findChild<QToolButton *>("document-pick-Data_Carga");
        QVERIFY(datePick);
        // The button is waited for because a click on a disabled button does nothing, and no
        // calendar would come.
        QTRY_VERIFY(datePick->isEnabled());
        datePick->click();
        QCalendarWidget *calendar = nullptr;
        // The calendar appears after the click, so the search is repeated until it finds one. The
        // assignment within the condition keeps the pointer for the lines below.
        QTRY_VERIFY((calendar = view.findChild<QCalendarWidget *>("calendar")) != nullptr);
        // Takes the later of the fixed day and the earliest day the calendar allows. If the
        // minimum were 1 January 2027, that day would be used, since a date before the minimum
        // could not be selected.
        const QDate day = calendar->minimumDate() < QDate(2026, 12, 18) ? QDate(2026, 12, 18) : calendar->minimumDate();
        calendar->setSelectedDate(day);
        // Setting the date from code does not emit clicked(), which is what a user's click would
        // send, so it is emitted by hand.
        Q_EMIT calendar->clicked(day);
        QTRY_COMPARE(controller->field("Data_Carga"), day.toString(Qt::ISODate));

        view.findChild<QToolButton *>("document-pick-Hora_Carga")->click();
        QTimeEdit *clock = nullptr;
        QTRY_VERIFY((clock = view.findChild<QTimeEdit *>("clock")) != nullptr);
        clock->setTime(QTime(8, 45));
        // The time reaches the field only when accepted. The button is looked up from the clock's
        // own parent, so another "accept" in the view is not pressed by mistake.
        clock->parentWidget()->findChild<QPushButton *>("accept")->click();
        QTRY_COMPARE(controller->field("Hora_Carga"), "08:45");
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT")) {
            QTest::qWait(200);
            view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        }

        QVERIFY(run(controller->save()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        // This second editor starts from the row taken before the save, so the new date and time
        // can come only from what the back end stored.
        auto *again = _editor(*open);
        DocumentEditorView reread(again);
        QTRY_VERIFY(again->loaded());
        QCOMPARE(again->field("Data_Carga"), day.toString(Qt::ISODate));
        QCOMPARE(again->field("Hora_Carga"), "08:45");
    }

    // As the demo serves them: the company's VAT codes come with the entity
    // editor's lists, the articles from the catalog.
    void aPickedArticleBringsItsVatToTheLine()
    {
        // The variable must name the source folder. Without it the path is wrong, the file does
        // not open and the test stops at the next check.
        QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + "/tools/fake_backend/demo_entities.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        installDemoEntities(*_backend, QJsonDocument::fromJson(file.readAll()).object().value("entities").toObject());
        installDemoCatalogEditor(*_backend);
        // The documents are installed again after the entities and the catalog. _made() is asked
        // only after this, so its key belongs to the data the document is then opened from.
        installDemoDocuments(*_backend);
        WorkspaceDocuments documents(*_workspace);
        QVERIFY(run(documents.openDocument(Row{{"Documento", _made(1)}})).ok());
        auto *controller = _editor(*_workspace->records().row(WorkspaceRecord::document));
        DocumentEditorView view(controller);
        DocumentEditorController::Presenters presenters;
        // Stands in for the article search window: pickInlineProduct() calls it, and it takes the
        // first match of the real search.
        presenters.product = _pickFirst;
        controller->setPresenters(presenters);
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        QTRY_VERIFY(!controller->lookups().list(DocumentEditorController::List::vatCodes).isEmpty());
        // Each code its own words.
        QSet<QString> descriptions;
        for (const LookupEntry &vat : controller->lookups().list(DocumentEditorController::List::vatCodes))
            descriptions << vat.description;
        QCOMPARE(descriptions, (QSet<QString>{"Normal 23%", "Intermédia 13%", "Reduzida 6%", "Isento"}));

        const qsizetype before = controller->lines().size();
        // Here the field holds a search text, not a reference. The pick replaces it and fills the
        // VAT code, which createLine() then sends with the line.
        controller->setField("LinhaProduto", "Limonada");
        QVERIFY(run(controller->lineEditor().pickInlineProduct()).ok());
        QCOMPARE(controller->field("LinhaIVA"), "N");
        QVERIFY(run(controller->lineEditor().createLine()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        QCOMPARE(controller->lines().size(), before + 1);
        // Only the first 8 letters, the length of "Limonada", are compared, so the article's
        // description may go on after them.
        QCOMPARE(controller->lines().last().value(u"Descricao").left(8), "Limonada");
        QCOMPARE(controller->lines().last().value(u"IVA"), "N");
        QCOMPARE(controller->lines().last().value(u"Taxa_IVA"), "23");

        // A line the server cannot tax is refused with the reason.
        controller->setField("LinhaProduto", "XPTO-1");
        controller->setField("LinhaDescricao", "Artigo sem ficha");
        controller->setField("LinhaPreco", "2");
        // The VAT code is cleared by hand so that none can remain from an earlier line; this
        // article has no catalog entry to bring one.
        controller->setField("LinhaIVA", "");
        QVERIFY(run(controller->lineEditor().createLine()).ok());
        QCOMPARE(controller->errorText().value_or(""), "Indique o IVA da linha.");
        // Still one more than at the start: the first line stays and the refused one adds nothing.
        QCOMPARE(controller->lines().size(), before + 1);
    }

    // One article, one price: an article picked for a line of an empty
    // draft brings its price without VAT, and the document then costs what
    // the catalog's "Preço Venda", the till's price, says.
    void aPickedArticleCostsWhatTheTillCharges_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("reference");
        // Each row searches by a word of the description and names the reference it must find. The
        // three VAT rates test the way from the price with VAT to the one without and back.
        QTest::newRow("bread, 6 %") << "forma" << "PAD08";
        QTest::newRow("pastry, 13 %") << "Palmier" << "PAS10";
        QTest::newRow("room, 23 %") << "Aluguer" << "SER02";
    }

    void aPickedArticleCostsWhatTheTillCharges()
    {
        QFETCH(QString, search);
        QFETCH(QString, reference);
        installDemoCatalogEditor(*_backend);
        installDemoDocuments(*_backend);
        WorkspaceDocuments documents(*_workspace);
        // Document 31 is a draft without lines, which is checked below before picking. Any other
        // line would be part of the total compared at the end.
        QVERIFY(run(documents.openDocument(Row{{"Documento", _made(31)}})).ok());
        auto *controller = _editor(*_workspace->records().row(WorkspaceRecord::document));
        DocumentEditorView view(controller);
        auto picked = std::make_shared<Row>();
        DocumentEditorController::Presenters presenters;
        presenters.product = [picked](RowPickRequest request) { return _pickFirstInto(picked, std::move(request)); };
        controller->setPresenters(presenters);
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        QTRY_VERIFY(!controller->lookups().list(DocumentEditorController::List::vatCodes).isEmpty());
        QVERIFY(controller->lines().isEmpty());
        controller->setField("LinhaProduto", search);
        QVERIFY(run(controller->lineEditor().pickInlineProduct()).ok());
        // The pick has put the article's reference where the search word was.
        QCOMPARE(controller->field("LinhaProduto"), reference);
        // A price that is missing or cannot be read becomes -1 and fails the next check, so the
        // test cannot pass by comparing nothing with nothing.
        const qint64 price = MoneyText::readCents(picked->value(u"Preco_Venda")).value_or(-1);
        QVERIFY(price > 0);
        // The line's price is without VAT and so must be lower than the till's. An unreadable one
        // falls back to the till's price itself, which is not lower, and fails.
        QVERIFY(MoneyText::readCents(controller->field("LinhaPreco")).value_or(price) < price);
        QVERIFY(run(controller->lineEditor().createLine()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        QCOMPARE(controller->lines().size(), 1);
        // One unit with its VAT added again must give the till's price to the cent, so the price
        // without VAT may not lose a cent on the way.
        QCOMPARE(MoneyText::readCents(controller->field("Total")), std::optional<qint64>(price));
    }

    // A line the server refuses shows its reason in view, even with the
    // page scrolled down to the line creator.
    void aRefusedLineShowsItsReasonInView()
    {
        WorkspaceDocuments documents(*_workspace);
        QVERIFY(run(documents.openDocument(Row{{"Documento", _made(1)}})).ok());
        auto *controller = _editor(*_workspace->records().row(WorkspaceRecord::document));
        DocumentEditorView view(controller);
        // The window is kept low so that the page is taller than its view and has to scroll.
        view.resize(1300, 520);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        // Only direct children are searched, so the page's own scroll area is found and not one
        // inside a table or a panel.
        auto *scroll = view.findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(scroll);
        // The scroll range stays at zero until the page has been laid out with its content;
        // scrolling earlier would do nothing.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const int scrolled = scroll->verticalScrollBar()->value();
        const qsizetype before = controller->lines().size();
        controller->setField("LinhaProduto", "PAS02");
        controller->setField("LinhaPreco", "1,45");
        // No VAT code is called "ZZ", so the refusal must come back naming it, while the article
        // and the price are good.
        controller->setField("LinhaIVA", "ZZ");
        QVERIFY(run(controller->lineEditor().createLine()).ok());
        QCOMPARE(controller->errorText().value_or(""), "Código de IVA desconhecido: ZZ.");
        QCOMPARE(controller->lines().size(), before);
        auto *error = view.findChild<QLabel *>("document-error");
        QVERIFY(error);
        // isVisible() is true even for a label scrolled out of sight. visibleRegion() is empty
        // when the parents clip it away, so the two together show that it can be seen.
        QTRY_VERIFY(error->isVisible() && !error->visibleRegion().isEmpty());
        // Seen where it stands: the page is not scrolled to it.
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    }

    // A line below zero that takes the document under nothing credits the
    // customer: its amount stands on the credit side, as the editor's
    // "Crédito" and the list show it; the amounts themselves are shown
    // without their sign.
    void aDocumentBelowZeroStandsOnTheCreditSide()
    {
        WorkspaceDocuments documents(*_workspace);
        const QString key = _made(1);
        QVERIFY(run(documents.openDocument(Row{{"Documento", key}})).ok());
        // No view takes this editor, so the test owns it.
        std::unique_ptr<DocumentEditorController> controller(_editor(*_workspace->records().row(WorkspaceRecord::document)));
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        QCOMPARE(controller->field("Tipo"), "FT");
        QCOMPARE(DocumentRules::displayPositive(controller->field("Credito_Total")), bvFormatNumber(0, 2));
        controller->setField("LinhaProduto", "PAS02");
        // 100 units at 1,45 take 145,00 off before VAT, more than the document holds, so its total
        // falls below zero.
        controller->setField("LinhaQuantidade", "-100");
        controller->setField("LinhaPreco", "1,45");
        QVERIFY(run(controller->lineEditor().createLine()).ok());
        QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or("")));
        const auto read = run(_service->query(_session, QStringLiteral("Document.Read"), 0, key));
        QVERIFY(read.ok() && !read.value->isEmpty());
        const Row &header = read.value->first();
        // The header names the side as well as the amounts: "0" means not on the debit side, so
        // Valor_Debito must be zero and Valor_Credito above it.
        QCOMPARE(header.value(u"Debito"), "0");
        QCOMPARE(MoneyText::readCents(header.value(u"Valor_Debito")).value_or(-1), qint64(0));
        QVERIFY(MoneyText::readCents(header.value(u"Valor_Credito")).value_or(0) > 0);
        QCOMPARE(DocumentRules::displayPositive(controller->field("Sub_Total")), bvFormatNumber(0, 2));
        const QString credit = DocumentRules::displayPositive(controller->field("Credito_Total"));
        // The stored amount goes through cents and the editor's own number format, so both texts
        // are written alike: 12345 cents become 123,45.
        QCOMPARE(credit, bvFormatNumber(double(*MoneyText::readCents(header.value(u"Valor_Credito"))) / 100, 2));
        QVERIFY(!DocumentRules::displayPositive(controller->field("Total")).startsWith(u'-'));
    }

    // A finalised document keeps its lines: the demo refuses to delete one,
    // with its reason, as it refuses a new one.
    void aClosedDocumentKeepsItsLines()
    {
        WorkspaceDocuments documents(*_workspace);
        // The second oldest document is a closed one that has lines.
        const QString key = _made(2);
        const DocumentService service = documents.documentService();
        const auto lines = run(service.lines(key));
        QVERIFY(lines.ok() && !lines.value->isEmpty());
        const auto deleted = run(service.deleteLine(key, lines.value->first()));
        QVERIFY(!deleted.ok());
        // If the error were of another kind, the empty exception would stand in for it, and the
        // comparison would fail with a readable message.
        QCOMPARE(deleted.errorAs<BrevantException>().value_or(BrevantException(QString())).rawMessage(),
                 "O documento já não está aberto: não aceita alterações às linhas.");
        // The lines are read again, because a refusal alone would not show that the line is still
        // there.
        const auto after = run(service.lines(key));
        QVERIFY(after.ok());
        QCOMPARE(after.value->size(), lines.value->size());
    }

    void aNewDocumentIsCreatedForAPickedCustomer()
    {
        WorkspaceDocuments documents(*_workspace);
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        // Without a picker, newDocument() would have no customer to take; this one answers at
        // once.
        documents.setPicker(_pickMaria);
        QVERIFY(run(documents.newDocument()).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        QCOMPARE(open->value(u"Entidade"), "3");
        // Due after the customer's payment days, as its other documents.
        const QDate today = QDate::currentDate();
        QCOMPARE(open->value(u"Data_Vencimento"), today.addDays(30).toString(Qt::ISODate));
        // The true marks the document as new: it has no key yet, and saving has to create it.
        std::unique_ptr<DocumentEditorController> editor(_editor(*open, true));
        // The line is handed over as a row, without going through the line creator's fields, while
        // the document is still new.
        QVERIFY(run(editor->lineEditor().saveLine(Row{{"Referencia", "PAD01"}, {"Quantidade", "2"}, {"Preco", "0,35"}}, true)).ok());
        QVERIFY(run(editor->save()).ok());
        QVERIFY2(!editor->errorText(), qPrintable(editor->errorText().value_or("")));
        // Numbered the next of its type and series.
        const auto created = _workspace->records().row(WorkspaceRecord::document);
        // The editor's save reaches _module, which puts the saved header in the records. Its key
        // must be that of the 33rd document, the newest in the list.
        QCOMPARE(created->value(u"Documento"), _made(33));
        const auto read = run(_service->query(_session, QStringLiteral("Document.Read"), 0, _made(33)));
        QVERIFY(read.ok() && !read.value->isEmpty());
        QCOMPARE(read.value->first().value(u"Numero_Visivel"), "FT A/9");
        // The record is no longer new, so saving it again would not be taken for another creation.
        QVERIFY(!_workspace->records().isNew(WorkspaceRecord::document));
        // The line and the save together must lead to one creation; a second request would leave a
        // double.
        QCOMPARE(_backend->requestsFor("Document.Create").size(), 1);
    }

    // A new document's general discounts come back as the server writes
    // every amount ("0,00"), and a discount given is taken from its total.
    void aNewDocumentsGeneralDiscountsReadAsTheServerWrites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("total");
        // Two loaves at 0,35 without VAT, 6 %.
        QTest::newRow("none, as the form starts") << "0.00" << "0,00" << "0,74";
        // Two at 0,35 make 0,70, and 6 % VAT brings 0,742, so 0,74. With ten percent off, 0,63 and
        // its VAT make 0,6678, so 0,67.
        QTest::newRow("ten percent") << "10" << "10,00" << "0,67";
    }

    void aNewDocumentsGeneralDiscountsReadAsTheServerWrites()
    {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QFETCH(QString, total);
        WorkspaceDocuments documents(*_workspace);
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        documents.setPicker(_pickMaria);
        QVERIFY(run(documents.newDocument()).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        std::unique_ptr<DocumentEditorController> editor(_editor(*open, true));
        // The form starts with a decimal point, while the server writes a comma; the first data
        // row sends this start value unchanged.
        QCOMPARE(editor->field("DescontoGeral1"), "0.00");
        editor->setField("DescontoGeral1", typed);
        QVERIFY(run(editor->lineEditor().saveLine(Row{{"Referencia", "PAD01"}, {"Quantidade", "2"}, {"Preco", "0,35"}}, true)).ok());
        QVERIFY(run(editor->save()).ok());
        QVERIFY2(!editor->errorText(), qPrintable(editor->errorText().value_or("")));
        // The saved document, as its editor opens it.
        const auto created = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(created.has_value() && !_workspace->records().isNew(WorkspaceRecord::document));
        // A second editor loads the saved document, so the fields show what the server answers and
        // not what was typed. The second discount was not touched and must still read "0,00".
        std::unique_ptr<DocumentEditorController> saved(_editor(*created));
        QTRY_VERIFY_WITH_TIMEOUT(saved->loaded(), TestSupport::waitLimitMs);
        QCOMPARE(saved->field("DescontoGeral1"), read);
        QCOMPARE(saved->field("DescontoGeral2"), "0,00");
        QCOMPARE(saved->field("Total"), total);
    }

    // A line's amounts are read with either decimal mark, thousands grouped
    // with the other one, as every amount the server takes.
    void aLinesAmountsAreReadWithEitherDecimalMark_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("readQuantity");
        QTest::addColumn<QString>("readPrice");
        QTest::addColumn<QString>("readDiscount");
        // The mark that comes last is the decimal one: "1.234,50" and "1,234.50" both read as
        // 1234,50. Quantities keep the decimals given, while prices have two.
        QTest::newRow("comma decimals") << "2,5" << "1.234,50" << "2,5" << "2,5" << "1234,50" << "2,50";
        QTest::newRow("point decimals") << "2.5" << "1,234.50" << "2.5" << "2,5" << "1234,50" << "2,50";
        // "1.000,5" is a thousand and a half, not one. A discount of "0" comes back as "0",
        // without decimals.
        QTest::newRow("grouped quantity") << "1.000,5" << "0,35" << "0" << "1000,5" << "0,35" << "0";
    }

    void aLinesAmountsAreReadWithEitherDecimalMark()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, readQuantity);
        QFETCH(QString, readPrice);
        QFETCH(QString, readDiscount);
        QString draft;
        // The loop does not stop at the first match. As the list runs newest first, it ends with
        // the oldest open document; a failed query leaves the key empty, which the check below
        // catches.
        for (const Row &row :
             run(_service->query(_session, QStringLiteral("Document.Query"), 0, QString())).value.value_or(RowList())) {
            if (row.value(u"Estado") == u"Aberto")
                draft = row.value(u"Documento");
        }
        QVERIFY(!draft.isEmpty());
        // The line is sent straight to the back end, past the editor, so it is the back end's own
        // reading of the amounts that is tested.
        BrevantExecuteOptions options;
        options.fields = Row{{"Documento", draft},
                             {"Referencia", "PAS02"},
                             {"Quantidade", quantity},
                             {"Preco", price},
                             {"Desconto", discount}};
        QVERIFY(run(_service->execute(_session, QStringLiteral("Document.Line.Create"), options)).ok());
        const auto lines = run(_service->query(_session, QStringLiteral("Document.Line.Query"), 0, draft));
        QVERIFY(lines.ok() && !lines.value->isEmpty());
        // The new line is the last one of the document, after those the demo gave it.
        QCOMPARE(lines.value->last().value(u"Quantidade"), readQuantity);
        QCOMPARE(lines.value->last().value(u"Preco"), readPrice);
        QCOMPARE(lines.value->last().value(u"Desconto"), readDiscount);
    }

    // "Entregas" lists the company's delivery notes, as the documents list
    // has them, and a card reads one back: gone out once finalised.
    void theDeliveriesAreTheDeliveryNotes()
    {
        const WorkspaceService workspace(_service, _session);
        BrevantExecuteOptions options;
        // The search text keeps the list to the visible numbers that carry this type and series.
        options.query = QStringLiteral("GR A/");
        const auto listed = run(workspace.list(WorkspaceModules::module(WorkspaceModules::deliveries), options));
        QVERIFY(listed.ok());
        QSet<QString> notes;
        for (const Row &row :
             run(_service->query(_session, QStringLiteral("Document.Query"), 0, QString())).value.value_or(RowList())) {
            // Cancelled notes are left out because the deliveries do not list them.
            if (row.value(u"Tipo") == u"GR" && row.value(u"Estado") != u"Anulado")
                notes.insert(row.value(u"Numero_Visivel"));
        }
        // Two empty sets would be equal, so a minimum is required before the comparison can mean
        // anything.
        QVERIFY(notes.size() >= 5);
        QSet<QString> delivered;
        // In the deliveries "Documento" holds the visible number, while in the documents list it
        // holds the key. That is why it is compared with Numero_Visivel.
        for (const Row &row : *listed.value)
            delivered.insert(row.value(u"Documento"));
        QCOMPARE(delivered, notes);
        for (const Row &row : *listed.value) {
            // Each row of the list must be enough to read its own card, and the card must give the
            // same address as the row.
            const auto card = run(workspace.readRecord(WorkspaceModules::module(WorkspaceModules::deliveries), row));
            QVERIFY(card.ok());
            QVERIFY(!card.value->value(u"Motorista").isEmpty());
            QCOMPARE(card.value->value(u"Morada"), row.value(u"Morada"));
            QVERIFY(row.value(u"Estado") == u"Entregue" || row.value(u"Estado") == u"Em preparação");
        }
    }
};

// With Qt Widgets, QTEST_MAIN creates the QApplication that the editor views need. The generated
// moc file follows because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDemoDocuments)
#include "tst_demo_documents.moc"
