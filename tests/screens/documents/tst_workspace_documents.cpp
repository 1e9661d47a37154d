// The workspace's documents module against the fake back end: the customer
// and type choices and the list they narrow, the pick dialogs' settings, a
// new document with its defaults, and opening a listed document.
#include "../workspace/workspace_fixture.h"
#include "document_editor_fixture.h"

#include "screens/documents/document_editor_controller.h"
#include "screens/documents/workspace_documents.h"
#include "texts/pos_locale_controller.h"

#include <functional>

#include <QDate>
#include <QSignalSpy>

using namespace WorkspaceTest;
using TestSupport::run;

// Drives a workspace's documents module against a scripted back end and checks the requests it
// sent, the record the workspace then holds and the messages it raised. A test sets the replies
// first, runs a module coroutine to its end with run(), then reads the requests, filters and
// records. The picker and the deletion question are coroutines handed in by the tests, so no
// window opens; they log what they were asked in lists shared with the test. The module works on
// the fixture's workspace, so it is built after that and destroyed before it.
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// Takes its arguments by value, since a coroutine's frame may outlive the caller's variables. A
// row without a value stands for a dialog closed without a choice.
QCoro::Task<std::optional<Row>> _answer(std::shared_ptr<QList<RowPickRequest>> asked, std::optional<Row> row,
                                        RowPickRequest request)
{
    asked->append(request);
    co_return row;
}

// Answers the deletion question by deleting; a refusal counts as going back.
QCoro::Task<bool> _deleteAnswer(std::shared_ptr<QStringList> asked, QString document, QString language,
                                std::function<QCoro::Task<>()> remove, std::function<QCoro::Task<WriteOutcomes::Reread>()>)
{
    // Logged before the removal runs, so a refused deletion still shows that the question was
    // asked.
    asked->append(document + u'/' + language);
    try {
        co_await remove();
    } catch (...) {
        co_return false;
    }
    co_return true;
}

// The picker of a user who closes the dialog: newDocument() must then leave no record behind.
QCoro::Task<std::optional<Row>> _neverPicked(RowPickRequest)
{
    co_return std::nullopt;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well, so no row sees the module,
// filters or requests of the one before.
class TestWorkspaceDocuments : public Fixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceDocuments> _module;
    // Shared, because the picker and a running _answer() hold the list too and must not depend on
    // this object's member.
    std::shared_ptr<QList<RowPickRequest>> _asked;

    void _pickAnswers(std::optional<Row> row)
    {
        // A local copy lets the lambda capture the list itself instead of this.
        auto asked = _asked;
        // The lambda is a plain function that passes copies on to the coroutine _answer(). Were it
        // a coroutine itself, its captures would have to outlive the suspended call.
        _module->setPicker([asked, row](RowPickRequest request) { return _answer(asked, row, std::move(request)); });
    }

    // Reads the latest list request, so at least one Document.Query must have reached the server:
    // last() on an empty list is not allowed.
    Row _listFields() const { return _backend->requestsFor("Document.Query").last().children("xml"); }

private Q_SLOTS:
    // The tests compare Portuguese texts, so the language must not depend on the machine they run
    // on.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        setUpWorkspace();
        _module = std::make_unique<WorkspaceDocuments>(c());
        _asked = std::make_shared<QList<RowPickRequest>>();
        // The two customers name their code and description differently, Entidade with Nome and
        // Codigo with Descricao, and both must be understood.
        _backend->setReply("Document.OpenEntity.Query",
                           rowsReply({Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}},
                                      Row{{"Codigo", "C2"}, {"Descricao", "Café Avenida"}}}));
        // FAC and GR are to be kept. RC has Recibo 1 and FX belongs to Empresa 2, so both must be
        // dropped.
        _backend->setReply("Lookup.DocumentType",
                           rowsReply({Row{{"Tipo", "FAC"}, {"Descricao", "Fatura"}},
                                      Row{{"Tipo", "RC"}, {"Recibo", "1"}},
                                      Row{{"Tipo", "FX"}, {"Empresa", "2"}},
                                      Row{{"Tipo", "GR"}, {"Activo", "Sim"}, {"Empresa", "1"}}}));
    }

    void cleanup()
    {
        // The module holds on to the workspace, so it goes first.
        _module.reset();
        tearDownWorkspace();
    }

    void preparingChoosesTheFirstCustomerAndFiltersTypes()
    {
        c().selectModule(2);
        // Choosing the module sends its own list read; let it reach the server
        // first, so the last read the server saw is the one prepare sent.
        QTRY_VERIFY(!_backend->requestsFor("Document.Query").isEmpty());
        QVERIFY(run(_module->prepare()).ok());
        const Row fields = _listFields();
        // No customer was chosen before, so C1, the first of the reply, becomes the filter and is
        // sent under both names.
        QCOMPARE(fields.value(u"Entidade"), "C1");
        QCOMPARE(fields.value(u"Ver"), "C1");
        QCOMPARE(_module->entities().size(), 2);
        QStringList types;
        for (const LookupEntry &type : c().filters().documentTypes())
            types << type.code;
        // FAC carries neither Recibo nor Empresa and still stays: a missing field does not exclude
        // a type. The entry for all types comes first.
        QCOMPARE(types, (QStringList{"<Todos>", "FAC", "GR"}));
        // The same two conditions are asked of the server, yet the reply above ignores them, so
        // the list is also narrowed on this side.
        const Row sent = _backend->requestsFor("Lookup.DocumentType").first().children("xml");
        QCOMPARE(sent.value(u"Recibo"), "0");
        QCOMPARE(sent.value(u"Empresa"), "1");
    }

    void chosenTypeSurvivesAReloadOnlyWhileLoaded_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("kept");
        // The loaded code is FAC, so Fac and FAC must count as the same type, and the filter keeps
        // its own spelling.
        QTest::newRow("Factura is sent as Fac and kept") << "Factura" << "Fac";
        QTest::newRow("a type no longer loaded") << "NC" << "<Todos>";
        QTest::newRow("all") << "<Todos>" << "<Todos>";
    }

    void chosenTypeSurvivesAReloadOnlyWhileLoaded()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, kept);
        // The filters are changed as a whole: copied, altered in one field and set back, which
        // leaves the other choices alone.
        WorkspaceFilters::DocumentFilters filters = c().filters().documentFilters();
        filters.type = chosen;
        c().filters().setDocumentFilters(filters);
        QVERIFY(run(_module->loadTypes()).ok());
        QCOMPARE(c().filters().documentFilters().type, kept);
    }

    void aChosenCustomerMissingFromTheListStaysFirst()
    {
        // C9 is in neither row of the customer reply. It must still be listed, or the filter would
        // point at a customer the list does not show.
        _module->setEntity("C9", "Mercearia Rosa");
        QVERIFY(run(_module->loadEntities()).ok());
        QCOMPARE(_module->entities().first().code, "C9");
        QCOMPARE(_module->entities().first().description, "Mercearia Rosa");
    }

    // The search-and-pick dialog as each caller opens it.
    void pickSettings_data()
    {
        // One row for each caller: the fewest characters to search from, whether the choice must
        // be confirmed, the code preferred, the rows shown at the start and the text already
        // typed.
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<int>("initialRows");
        QTest::addColumn<QString>("query");
        QTest::newRow("new document") << "new" << "Escolher entidade do novo documento" << 3 << true << "C1" << 1
                                      << "";
        QTest::newRow("customer filter") << "filter" << "Escolher cliente com documentos abertos" << 0 << false << "C1"
                                         << 0 << "";
        QTest::newRow("product of a new line") << "product" << "Pesquisar produto/serviço" << 3 << false << "" << 0
                                               << "pão";
    }

    void pickSettings()
    {
        QFETCH(QString, caller);
        QFETCH(QString, title);
        QFETCH(int, minimum);
        QFETCH(bool, confirmation);
        QFETCH(QString, preferred);
        QFETCH(int, initialRows);
        QFETCH(QString, query);
        // The blanks around the code must be gone by the time it becomes the preferred code, C1.
        _module->setEntity(" C1 ", "Padaria Central");
        RowPickRequest request;
        if (caller == u"product") {
            auto windows = std::make_shared<DocumentEditorFixture::Windows>();
            DocumentEditorController editor(Row{{"Estado", "Novo"}}, true, "pt",
                                            DocumentEditorFixture::documents(_service), {});
            editor.setPresenters(DocumentEditorFixture::presenters(windows));
            // Typed with blanks around it, the text must reach the dialog as the trimmed query.
            editor.setField("LinhaProduto", " pão ");
            QVERIFY(run(editor.lineEditor().pickInlineProduct()).ok());
            // value(0) gives an empty request if the editor opened no dialog, so the comparisons
            // below fail instead of reading past the end.
            request = windows->productRequests.value(0);
            QCOMPARE(request.columns.size(), 4);
            // The alternative field names are compared as a list, so their order matters as well.
            QCOMPARE(request.columns[3].keys, (QStringList{"Existencia", "Existências", "Stock", "Quantidade_Stock"}));
        } else {
            // The module builds both of its dialogs from this one method; the two flags are true
            // together for a new document and false together for the filter.
            request = _module->pickRequest(caller == u"new", caller == u"new");
            QCOMPARE(request.columns.size(), 3);
            QCOMPARE(request.columns[2].keys, (QStringList{"Contribuinte", "NIF", "VatNumber"}));
        }
        QCOMPARE(request.title, title);
        QCOMPARE(request.minimum, minimum);
        QCOMPARE(request.requiresConfirmation, confirmation);
        QCOMPARE(request.preferredCode, preferred);
        QCOMPARE(request.initialRows.size(), initialRows);
        QCOMPARE(request.query, query);
    }

    void newDocumentSearchesFromThreeCharactersAndAtMostFifty()
    {
        // The length is taken after trimming: " pa " has four characters but leaves two, so the
        // answer is empty and no request goes out.
        QVERIFY(run(_module->searchNewEntities(" pa ")).value->isEmpty());
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 0);
        QVERIFY(run(_module->searchNewEntities(" pad ")).ok());
        const auto sent = _backend->requestsFor("Entity.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), "pad");
        // The cap is sent as Limite, so the server does the cutting.
        QCOMPARE(sent.first().children("xml").value(u"Limite"), "50");
    }

    void newDocumentHasItsDefaults()
    {
        // The types must be loaded before newDocument(), which takes the first of them as its
        // default.
        c().selectModule(2);
        QVERIFY(run(_module->prepare()).ok());
        _pickAnswers(Row{{"Codigo", "C7"}, {"Nome", "Talho Silva"}, {"NIF", "501234567"}});
        // The payment term comes with a decimal comma: 30,5 must count as 30 whole days in the due
        // date below.
        _backend->setReply("Entity.Read", rowsReply({Row{{"Entidade", "C7"}, {"Dias", "30,5"}}}));
        _backend->setReply("Entity.Address.Query", rowsReply({Row{{"Codigo_Morada", "M2"}, {"Morada1", "Rua A"}}}));
        _backend->setReply("Lookup.DocumentSeries", rowsReply({Row{{"Serie", "2024A"}}}));
        QVERIFY(run(_module->newDocument()).ok());
        const auto document = c().records().row(WorkspaceRecord::document);
        QVERIFY(document.has_value());
        QVERIFY(c().records().isNew(WorkspaceRecord::document));
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        // Compared as a list, so the order of the fields is fixed too. Several values stand under
        // two names, such as Tipo with Tipo_Documento and Data with Data_Documento.
        QCOMPARE(document->keys(),
                 (QStringList{"Estado", "Entidade", "Nome", "Cliente", "Contribuinte", "Morada", "Codigo_Morada", "Tipo",
                              "Tipo_Documento", "Serie", "Moeda", "DescontoGeral1", "DescontoGeral2", "Data",
                              "Data_Documento", "Data_Vencimento"}));
        QCOMPARE(document->value(u"Entidade"), "C7");
        QCOMPARE(document->value(u"Nome"), "Talho Silva");
        QCOMPARE(document->value(u"Contribuinte"), "501234567");
        // Morada takes the code of the customer's address, M2, not its text Rua A.
        QCOMPARE(document->value(u"Morada"), "M2");
        // "<Todos>" gives way to the first real type, shown in the filter.
        QCOMPARE(document->value(u"Tipo"), "FAC");
        QCOMPARE(c().filters().documentFilters().type, "FAC");
        QCOMPARE(document->value(u"Serie"), "2024A");
        QCOMPARE(document->value(u"Data"), today);
        QCOMPARE(document->value(u"Data_Vencimento"), QDate::currentDate().addDays(30).toString("yyyy-MM-dd"));
        QCOMPARE(_asked->size(), 1);
        // The request that reached the picker is the new-document one, which asks for
        // confirmation.
        QVERIFY(_asked->first().requiresConfirmation);
    }

    void newDocumentNeedsATypeAndACustomer()
    {
        // An empty reply replaces the types, so there is no real type for newDocument() to fall
        // back on.
        _backend->setReply("Lookup.DocumentType", rowsReply({}));
        QVERIFY(run(_module->loadTypes()).ok());
        _pickAnswers(Row{{"Codigo", "C7"}});
        // The task still ends normally: the refusal is shown as the workspace's error, not thrown.
        QVERIFY(run(_module->newDocument()).ok());
        QCOMPARE(c().error().value_or(QString()), "Escolha um tipo de documento antes de criar.");
        QVERIFY(!c().records().row(WorkspaceRecord::document));
        _module->setPicker(_neverPicked);
        QVERIFY(run(_module->newDocument()).ok());
        QVERIFY(!c().records().row(WorkspaceRecord::document));
    }

    void daysAndDates()
    {
        // Three fields are tried in turn: abc is no number, -3 is negative, and 30,5 is cut to 30.
        QCOMPARE(WorkspaceDocuments::paymentDays(Row{{"Dias", "abc"}, {"Prazo_Dias", "-3"}, {"Dias_Vencimento", "30,5"}}), 30);
        QCOMPARE(WorkspaceDocuments::paymentDays(Row{}), 0);
        // 2024 is a leap year: 29 days lead from 31 January to 29 February, and the thirtieth to 1
        // March.
        QCOMPARE(WorkspaceDocuments::addDays("2024-01-31", 30), "2024-03-01");
    }

    void openingAListedRow_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("name");
        // Neither the listed row nor the read record has a name, so it stays empty.
        QTest::newRow("Numero behind a blank Documento") << Row{{"Documento", ""}, {"Numero", "17"}} << 1 << "";
        // The listed name stands under Cliente here, yet it ends up in the opened record's Nome.
        QTest::newRow("re-read keeps the listed name") << Row{{"Documento", "17"}, {"Cliente", "Padaria Central"}} << 1
                                                       << "Padaria Central";
        QTest::newRow("Numero when there is no Documento") << Row{{"Numero", "17"}, {"Nome", "Talho"}} << 1
                                                           << "Talho";
    }

    void openingAListedRow()
    {
        QFETCH(Row, row);
        QFETCH(int, reads);
        QFETCH(QString, name);
        // Nome is blank in the reply so that a name in the opened record can come only from the
        // listed row, while Total can come only from this read.
        _backend->setReply("Document.Read", rowsReply({Row{{"Documento", "17"}, {"Nome", ""}, {"Total", "5,00"}}}));
        QVERIFY(run(_module->openDocument(row)).ok());
        QCOMPARE(_backend->requestsFor("Document.Read").size(), reads);
        const auto open = c().records().row(WorkspaceRecord::document);
        QCOMPARE(open.has_value(), reads > 0);
        if (open) {
            QCOMPARE(open->value(u"Nome"), name);
            QCOMPARE(open->value(u"Total"), "5,00");
            QVERIFY(!c().records().isNew(WorkspaceRecord::document));
        }
    }

    // A key present but blank names nothing: the first filled key is the
    // row's identity, for opening a listed document as for picking the
    // customer of a new one; only a row with none filled is dropped.
    void aBlankKeyGivesWayToTheNextFilledOne_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("identity");
        QTest::newRow("document: blank Documento") << "open" << Row{{"Documento", " "}, {"Numero", "17"}} << "17";
        // A tab is blank as well, and the blanks around 17 are trimmed before it is sent.
        QTest::newRow("document: blank Documento and Numero")
            << "open" << Row{{"Documento", ""}, {"Numero", "\t"}, {"Codigo", " 17 "}} << "17";
        QTest::newRow("document: none filled") << "open" << Row{{"Documento", ""}, {"Numero", " "}} << "";
        QTest::newRow("customer: blank Codigo")
            << "pick" << Row{{"Codigo", " "}, {"Entidade", "C7"}, {"Nome", "Talho Silva"}} << "C7";
        QTest::newRow("customer: none filled") << "pick" << Row{{"Codigo", ""}, {"Entidade", " "}} << "";
    }

    void aBlankKeyGivesWayToTheNextFilledOne()
    {
        QFETCH(QString, place);
        QFETCH(Row, row);
        QFETCH(QString, identity);
        if (place == u"open") {
            _backend->setReply("Document.Read", rowsReply({Row{{"Documento", "17"}, {"Total", "5,00"}}}));
            QVERIFY(run(_module->openDocument(row)).ok());
            const auto reads = _backend->requestsFor("Document.Read");
            // Without an identity there is nothing to ask for: no request is sent and no record
            // opens.
            QCOMPARE(reads.size(), identity.isEmpty() ? 0 : 1);
            QCOMPARE(c().records().row(WorkspaceRecord::document).has_value(), !identity.isEmpty());
            if (!identity.isEmpty())
                QCOMPARE(reads.first().elementText("Query"), identity);
            return;
        }
        // A new document needs a type as well, so the types are loaded first; otherwise the
        // missing type would stop it.
        c().selectModule(2);
        QVERIFY(run(_module->prepare()).ok());
        _pickAnswers(row);
        QVERIFY(run(_module->newDocument()).ok());
        const auto document = c().records().row(WorkspaceRecord::document);
        QCOMPARE(document.has_value(), !identity.isEmpty());
        if (document) {
            QCOMPARE(document->value(u"Entidade"), identity);
            // The code that names the document's customer must also be the one its record is read
            // by.
            QCOMPARE(_backend->requestsFor("Entity.Read").last().elementText("Query"), identity);
        }
    }

    // Deleting from a list row or the editor: the editor of the deleted
    // document closes, another one stays; only a confirmed deletion reloads
    // the list and says so.
    void deleting_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("editorStays");
        QTest::newRow("the open document") << "17" << true << false;
        QTest::newRow("another document") << "18" << true << true;
        // With nothing open the last column has no effect: the check below also asks for an open
        // document.
        QTest::newRow("nothing open") << "" << true << false;
        QTest::newRow("refused") << "17" << false << true;
    }

    void deleting()
    {
        QFETCH(QString, open);
        QFETCH(bool, confirmed);
        QFETCH(bool, editorStays);
        _enter(2);
        if (!open.isEmpty())
            c().records().open(WorkspaceRecord::document, Row{{"Documento", open}});
        // The delay keeps the first deletion running while a second is tried. The refusal arrives
        // as a row with Erro 1 in an ordinary reply.
        _backend->setReply("Document.Delete",
                           confirmed ? rowsReply({Row{{"Documento", "17"}, {"Eliminado", "1"}}}, 100)
                                     : rowsReply({Row{{"Erro", "1"}, {"Codigo_Erro", "DOCUMENT_DELETE_HAS_LINES"}}}, 100));
        auto asked = std::make_shared<QStringList>();
        _module->setDeleteAsker([asked](QString document, QString language, std::function<QCoro::Task<>()> remove,
                                        std::function<QCoro::Task<WriteOutcomes::Reread>()> reread) {
            return _deleteAnswer(asked, std::move(document), std::move(language), std::move(remove),
                                 std::move(reread));
        });
        // Entering the module may already have read the list, so only reads after this point are
        // counted.
        const qsizetype lists = _backend->requestsFor("Document.Query").size();
        QSignalSpy notices(&c(), &WorkspaceController::notice);

        // Held, not awaited: a QCoro task starts at once and runs to its first suspension, so the
        // deletion is under way when this returns.
        auto first = _module->deleteDocument(Row{{"Documento", "17"}, {"Data_Alteracao", "2026-01-02 03:04:05"}});
        QCOMPARE(c().records().deletingDocument(), "17");
        // A second deletion while one runs is refused without asking.
        QVERIFY(run(_module->deleteDocument(Row{{"Documento", "18"}})).ok());
        QVERIFY(run(std::move(first)).ok());

        // The single entry also proves that no question was asked for document 18.
        QCOMPARE(*asked, QStringList{"17/PT"});
        QCOMPARE(_backend->requestsFor("Document.Delete").size(), 1);
        // The mark must go after a refusal too, or it would block later deletions.
        QVERIFY(!c().records().deletingDocument());
        QCOMPARE(c().records().row(WorkspaceRecord::document).has_value(), editorStays && !open.isEmpty());
        QCOMPARE(_backend->requestsFor("Document.Query").size(), lists + (confirmed ? 1 : 0));
        QCOMPARE(notices.size(), confirmed ? 1 : 0);
        if (confirmed)
            QCOMPARE(notices.first().first().toString(), "Documento eliminado.");
    }

    // A saved document: the workspace holds it as saved under its number
    // (a created one's editor then gives way to a fresh one) and reads its
    // list again; the document itself it does not read.
    void aSavedDocumentIsHeldAsSavedAndTheListReloads_data()
    {
        QTest::addColumn<bool>("created");
        QTest::newRow("created") << true;
        QTest::newRow("updated") << false;
    }

    void aSavedDocumentIsHeldAsSavedAndTheListReloads()
    {
        QFETCH(bool, created);
        _enter(2);
        // A created document has no number until it is saved, so it is opened with a blank one and
        // marked as new.
        c().records().open(WorkspaceRecord::document, Row{{"Documento", created ? "" : "123"}, {"Entidade", "C1"}},
                           created);
        const qsizetype lists = _backend->requestsFor("Document.Query").size();
        const Row header{{"Documento", "123"}, {"Entidade", "C1"}, {"Nome", "Padaria Central"}};
        // Returns before the list has been read again: the record is checked at once, the reload
        // is waited for.
        _module->documentSaved(header);
        QCOMPARE(c().records().row(WorkspaceRecord::document).value_or(Row()), header);
        QVERIFY(!c().records().isNew(WorkspaceRecord::document));
        QTRY_COMPARE(_backend->requestsFor("Document.Query").size(), lists + 1);
        // Lets the reload finish before the final check and before cleanup() takes the workspace
        // down.
        QTRY_VERIFY(!c().loading());
        QVERIFY(_backend->requestsFor("Document.Read").isEmpty());
    }

    // A read the back office refused, or one that never reached it, opens
    // the row as listed without a word: the editor reads the document
    // itself and says what it finds.
    void aFailedReadOpensTheRowAsListed_data()
    {
        // One failure is an answer with an error, the other a connection that ends without an
        // answer; the outcome must be the same.
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::newRow("refused") << faultReply("Documento bloqueado");
        QTest::newRow("connection dropped") << FakeBackend::drop();
    }

    void aFailedReadOpensTheRowAsListed()
    {
        QFETCH(FakeBackend::Reply, reply);
        _backend->setReply("Document.Read", reply);
        // Set up before the call, so a notice raised while the read fails would be caught.
        QSignalSpy notices(&c(), &WorkspaceController::notice);
        QVERIFY(run(_module->openDocument(Row{{"Documento", "17"}, {"Nome", "Talho"}})).ok());
        QCOMPARE(c().records().row(WorkspaceRecord::document).value_or(Row()).value(u"Nome"), "Talho");
        QCOMPARE(c().records().isNew(WorkspaceRecord::document), false);
        QCOMPARE(notices.size(), 0);
    }
};

// The test class is declared in this source file, so its moc code has to be included below it.
QTEST_MAIN(TestWorkspaceDocuments)
#include "tst_workspace_documents.moc"
