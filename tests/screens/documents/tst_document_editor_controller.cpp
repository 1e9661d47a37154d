// The document editor's data side against the fake back end, through the
// callbacks the workspace hands it: the first re-read and what waits for it,
// the save body, line writes and their confirmations, finalising with its
// print, cancelling, payments, and input that breaks its rule.
#include "document_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/documents/document_editor_controller.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace DocumentEditorFixture;
using TestSupport::run;
using List = DocumentEditorController::List;

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)

namespace {

const Row _header{{"Documento", "17"},          {"Nome", "Padaria Central"}, {"Entidade", "C1"},
                  {"Data_Documento", "2024-05-01"}, {"Data_Vencimento", "2024-05-31"}, {"Tipo_Documento", "FT"},
                  {"Serie", "A"},               {"Estado", "Aberto"},         {"Valor_Total", "1.234,50"}};

Row _line(const QString &id, const QString &reference)
{
    return Row{{"Numero_Linha_Documento", id}, {"Linha", id},        {"Referencia", reference},
               {"Descricao", "Pão"},            {"Quantidade", "2"}, {"Preco", "1,50"}};
}

const RowList _lines{_line("1", "PAO"), _line("2", "BOLO"), _line("3", "LEITE")};

} // namespace

class TestDocumentEditorController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<Windows> _windows;

    // An editor on the listed row; waits for its first re-read unless asked
    // not to, and for its value lists when asked.
    std::unique_ptr<DocumentEditorController> _open(const Row &row = Row{{"Documento", "17"}, {"Entidade", "C1"}},
                                                    bool isNew = false, bool wait = true, bool waitForLists = false)
    {
        auto editor = std::make_unique<DocumentEditorController>(row, isNew, "pt", callbacks(_service, isNew));
        editor->setPresenters(presenters(_windows));
        QSignalSpy reloaded(editor.get(), &DocumentEditorController::reloaded);
        QSignalSpy lists(editor.get(), &DocumentEditorController::lookupsLoaded);
        if (wait && !isNew && !reloaded.wait(20000))
            qWarning("the document was not read again");
        if (waitForLists && lists.isEmpty() && !lists.wait(20000))
            qWarning("the value lists did not load");
        return editor;
    }

    int _sent(const QString &action) const { return int(_backend->requestsFor(action).size()); }
    Row _last(const QString &action) const { return sentFields(_backend->requestsFor(action).last()); }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _backend->setReply("Document.Read", rowsReply({_header}));
        _backend->setReply("Document.Line.Query", rowsReply(_lines));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _windows = std::make_shared<Windows>();
    }

    void cleanup()
    {
        _service.reset();
        delete _backend;
    }

    void opensWithTheRereadAppliedAndEveryList()
    {
        _backend->setReply("Lookup.Vat", rowsReply({Row{{"Codigo_Iva_Empresa", "NOR"}, {"Descricao", "Normal"}},
                                                    Row{{"Codigo_Iva_Empresa", "nor"}, {"Descricao", "Outra"}},
                                                    Row{{"Descricao", "Sem código"}}}));
        _backend->setReply("DebtReceipt.Lookup", rowsReply({Row{{"Codigo", "CX"}, {"Kind", "Account"}},
                                                            Row{{"Codigo", "NU"}, {"Kind", "Method"}}}));
        _backend->setReply("Company.Header", rowsReply({Row{{"Cabecalho", ""}, {"Descricao", "Loja Lda"}}}));
        auto editor = _open(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, true, true);
        QVERIFY(editor->loaded());
        QCOMPARE(editor->field("Nome"), "Padaria Central");
        QCOMPARE(editor->field("Tipo"), "FT");
        QCOMPARE(editor->field("Total"), "1.234,50");
        QCOMPARE(editor->field("Duplicata_Valor"), "1234,50");
        QCOMPARE(editor->lines().size(), 3);
        QCOMPARE(editor->lines().first().value(u"Referencia"), "PAO");
        QCOMPARE(editor->list(List::vatCodes).size(), 1);
        QCOMPARE(editor->list(List::vatCodes).first().description, "Normal");
        QCOMPARE(editor->list(List::paymentAccounts).size(), 1);
        QCOMPARE(editor->companyHeader().value_or("<none>"), "Loja Lda");
        for (const char *action :
             {"Lookup.DocumentType", "Lookup.DocumentLineType", "Lookup.PaymentMethod", "DebtReceipt.Lookup",
              "Lookup.Vat", "Lookup.Currency", "Lookup.Seller", "Lookup.Warehouse", "Lookup.CODENT", "Lookup.NATTRA",
              "Lookup.TransportMode", "Lookup.AEATInvoiceType", "Lookup.OperationNature", "Lookup.DANFEFormat",
              "Lookup.DANFEEnvironment", "Lookup.DANFEPurpose", "Lookup.DocumentDestination", "Company.Header"})
            QVERIFY2(_sent(action) == 1, action);
        QCOMPARE(_backend->requestsFor("Document.Read").first().elementText("Query"), "17");
        // The company's addresses and the customer's.
        QSet<QString> entities;
        for (const auto &request : _backend->requestsFor("Entity.Address.Query"))
            entities << sentFields(request).value(u"Entidade");
        QCOMPARE(entities, (QSet<QString>{"0", "C1"}));
    }

    void nothingWritesTheWholeHeaderBeforeTheFirstReread()
    {
        _backend->setReply("Document.Read", rowsReply({_header}, 1500));
        auto editor = _open(Row{{"Documento", "17"}}, false, false);
        QVERIFY(!editor->loaded());
        QVERIFY(!editor->canSave());
        QVERIFY(!editor->canFinalise());
        QVERIFY(run(editor->save()).ok());
        QVERIFY(run(editor->finalise()).ok());
        QCOMPARE(_sent("Document.Update"), 0);
        QCOMPARE(_sent("Document.Close"), 0);
        QSignalSpy reloaded(editor.get(), &DocumentEditorController::reloaded);
        QVERIFY(reloaded.wait(20000));
        QVERIFY(editor->canSave());
    }

    void failedFirstReadSaysSoAndReadsAgain()
    {
        _backend->setReply("Document.Read", FakeBackend::status(500, FakeBackend::fault("Base de dados ocupada")));
        auto editor = _open(Row{{"Documento", "17"}}, false, false);
        QSignalSpy changed(editor.get(), &DocumentEditorController::changed);
        QTRY_VERIFY_WITH_TIMEOUT(editor->loadFailed(), 20000);
        QVERIFY(editor->errorText().has_value());
        QVERIFY(!editor->canSave());
        _backend->setReply("Document.Read", rowsReply({_header}));
        QVERIFY(run(editor->reload()).ok());
        QVERIFY(editor->loaded());
        QVERIFY(!editor->loadFailed());
        QVERIFY(!editor->errorText());
        QCOMPARE(editor->field("Nome"), "Padaria Central");
    }

    void saveSendsEveryFieldAndEachLineNumbered()
    {
        auto editor = _open();
        editor->setField("Observacoes", "Entregar às 8h");
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(_sent("Document.Update"), 1);
        const auto request = _backend->requestsFor("Document.Update").first();
        QCOMPARE(request.elementText("Query"), "17");
        const Row fields = sentFields(request);
        QCOMPARE(fields.value(u"Total_Linhas"), "3");
        QCOMPARE(fields.value(u"Referencia_1"), "PAO");
        QCOMPARE(fields.value(u"Referencia_3"), "LEITE");
        QVERIFY(!fields.contains(u"Referencia_4"));
        QCOMPARE(fields.value(u"Observacoes"), "Entregar às 8h");
        // Blank fields go too, so the server can clear them.
        QVERIFY(fields.contains(u"Chave"));
        QVERIFY(!editor->errorText());
        QVERIFY(!editor->busy());
        QCOMPARE(_sent("Document.Read"), 2);
    }

    void lineWrites_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("error");
        const QString unconfirmed = "A criação da linha não foi confirmada. Consulte as linhas antes de repetir.";
        QTest::newRow("creation confirmed") << "create" << RowList{Row{{"Numero_Linha_Documento", "31"}}}
                                            << "Document.Line.Create" << 1 << "";
        QTest::newRow("creation with id 0") << "create" << RowList{Row{{"Numero_Linha_Documento", "0"}}}
                                            << "Document.Line.Create" << 1 << unconfirmed;
        QTest::newRow("creation without a row") << "create" << RowList{} << "Document.Line.Create" << 1 << unconfirmed;
        QTest::newRow("update without id") << "update" << RowList{} << "Document.Line.Update" << 0
                                           << "Não é possível alterar: falta o identificador Numero_Linha_Documento.";
        QTest::newRow("delete without id") << "delete" << RowList{} << "Document.Line.Delete" << 0
                                           << "Não é possível eliminar: falta o identificador Numero_Linha_Documento.";
        QTest::newRow("delete") << "deleteKnown" << RowList{} << "Document.Line.Delete" << 1 << "";
    }

    void lineWrites()
    {
        QFETCH(QString, operation);
        QFETCH(RowList, reply);
        QFETCH(QString, action);
        QFETCH(int, sent);
        QFETCH(QString, error);
        _backend->setReply(action, rowsReply(reply));
        auto editor = _open();
        editor->setField("LinhaProduto", "PAO");
        editor->setField("LinhaPreco", "1,5");
        const int readsBefore = _sent("Document.Read");
        Row unknown = _line("", "PAO");
        if (operation == u"create")
            QVERIFY(run(editor->createLine()).ok());
        else if (operation == u"update")
            QVERIFY(run(editor->saveLine(unknown, false)).ok());
        else if (operation == u"delete")
            QVERIFY(run(editor->deleteLine(unknown)).ok());
        else
            QVERIFY(run(editor->deleteLine(editor->lines().first())).ok());
        QCOMPARE(_sent(action), sent);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        if (operation == u"create") {
            const Row body = _last(action);
            QCOMPARE(body.value(u"Quantidade"), "1");
            QCOMPARE(body.value(u"Preco"), "1.5");
            QVERIFY(!body.contains(u"Numero_Linha_Documento"));
            // Confirmed: inputs cleared; refused: kept for another try.
            QCOMPARE(editor->field("LinhaProduto"), error.isEmpty() ? QString("") : QString("PAO"));
        }
        if (sent > 0 && error.isEmpty())
            QCOMPARE(_sent("Document.Read"), readsBefore + 1);
        if (operation == u"deleteKnown")
            QCOMPARE(_last(action).value(u"Numero_Linha_Documento"), "1");
    }

    void aStaleRereadIsDropped()
    {
        auto editor = _open();
        // The older re-read answers last, still holding a deleted line.
        _backend->enqueue("Document.Line.Query", rowsReply(_lines, 800));
        _backend->enqueue("Document.Line.Query", rowsReply({_line("1", "PAO")}));
        auto older = editor->reload();
        QTest::qWait(100);
        QVERIFY(run(editor->reload()).ok());
        QCOMPARE(editor->lines().size(), 1);
        QVERIFY(run(std::move(older)).ok());
        QCOMPARE(editor->lines().size(), 1);
    }

    void lineDialogEditsThroughAnUpdate()
    {
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", "PAO"}, {"Stock", "True"}}}));
        _windows->lines.enqueue(Row{{"Numero_Linha_Documento", "1"}, {"Referencia", "PAO"}, {"Quantidade", "2,5"},
                                    {"Preco", "1,50"}, {"Lote", "L1"}, {"Total_Linha", "3"}});
        auto editor = _open();
        QVERIFY(run(editor->openLine(editor->lines().first())).ok());
        QCOMPARE(_windows->lineSetups.size(), 1);
        QVERIFY(_windows->lineSetups.first().lockDescription);
        const Row body = _last("Document.Line.Update");
        QCOMPARE(body.value(u"Numero_Linha_Documento"), "1");
        QCOMPARE(body.value(u"Quantidade"), "2.5");
        QVERIFY(!body.contains(u"Lote"));
        QVERIFY(!body.contains(u"Total_Linha"));
    }

    void lineDialogNeedsTheArticle()
    {
        auto editor = _open();
        QVERIFY(run(editor->openLine(editor->lines().first())).ok());
        QVERIFY(_windows->lineSetups.isEmpty());
        QCOMPARE(editor->errorText().value_or(QString()), "O servidor não devolveu a ficha do artigo.");
    }

    void finalising_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("error");
        QTest::newRow("confirmed in any case") << RowList{Row{{"Fechado", "TRUE"}}} << 1 << "";
        QTest::newRow("unconfirmed") << RowList{Row{{"Fechado", "0"}}} << 0
                                     << "O servidor não confirmou o fecho do documento.";
    }

    void finalising()
    {
        QFETCH(RowList, reply);
        QFETCH(int, printed);
        QFETCH(QString, error);
        _backend->setReply("Document.Close", rowsReply(reply));
        _backend->setReply("Document.Print.Query", rowsReply({Row{{"Documento", "17"}, {"Relatorio", "FT"}}}));
        auto editor = _open();
        QVERIFY(run(editor->finalise()).ok());
        QCOMPARE(_sent("Document.Close"), 1);
        QVERIFY(sentFields(_backend->requestsFor("Document.Close").first()).contains(u"Chave"));
        QCOMPARE(_windows->printed.size(), printed);
        QCOMPARE(_sent("Document.Print.Query"), printed);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        QCOMPARE(editor->field("Estado"), printed ? QString("Fechado") : QString("Aberto"));
        QCOMPARE(editor->canSave(), !printed);
        QCOMPARE(editor->canPrint(), bool(printed));
    }

    void printWithoutReportSaysWhy()
    {
        _backend->setReply("Document.Close", rowsReply({Row{{"Fechado", "1"}}}));
        auto editor = _open();
        QVERIFY(run(editor->finalise()).ok());
        QVERIFY(_windows->printed.isEmpty());
        QVERIFY(editor->errorText().value_or(QString()).startsWith("Não foi possível abrir a impressão A4: "));
        QCOMPARE(editor->field("Estado"), "Fechado");
    }

    void cancelling_data()
    {
        QTest::addColumn<QVariant>("reason");
        QTest::addColumn<Row>("reread");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        Row cancelled = _header;
        cancelled.insert("Anulado", "1");
        QTest::newRow("cancelled") << QVariant(" Erro de preço ") << cancelled << 1 << "Anulado"
                                   << "";
        QTest::newRow("server did not cancel")
            << QVariant("Erro de preço") << _header << 1 << "Aberto"
            << "O servidor não anulou o documento. Consulte o estado antes de repetir.";
        QTest::newRow("reason too short") << QVariant(" abcd ") << _header << 0 << "Aberto"
                                          << "";
        QTest::newRow("dialog closed") << QVariant() << _header << 0 << "Aberto"
                                       << "";
    }

    void cancelling()
    {
        QFETCH(QVariant, reason);
        QFETCH(Row, reread);
        QFETCH(int, sent);
        QFETCH(QString, state);
        QFETCH(QString, error);
        auto editor = _open();
        _backend->setReply("Document.Read", rowsReply({reread}));
        _windows->reasons.enqueue(reason.isValid() ? std::optional<QString>(reason.toString()) : std::nullopt);
        QVERIFY(run(editor->cancel()).ok());
        QCOMPARE(_sent("Document.Cancel"), sent);
        if (sent)
            QCOMPARE(_last("Document.Cancel").value(u"Motivo"), "Erro de preço");
        QCOMPARE(editor->field("Estado"), state);
        QCOMPARE(editor->errorText().value_or(QString()), error);
    }

    void payments_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("amountAfter");
        QTest::newRow("confirmed") << RowList{Row{{"Gravado", "1"}, {"Documento", "17"}}} << false << "";
        QTest::newRow("another document") << RowList{Row{{"Gravado", "1"}, {"Documento", "18"}}} << true << "10,00";
        QTest::newRow("not recorded") << RowList{Row{{"Gravado", "0"}, {"Documento", "17"}}} << true << "10,00";
    }

    void payments()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, pending);
        QFETCH(QString, amountAfter);
        _backend->setReply("Document.Payment.Save", rowsReply(reply));
        auto editor = _open();
        const int paymentReads = _sent("Document.Payment.Query");
        editor->setField("Pagamento_Valor", "10,00");
        editor->setField("Pagamento_Forma", "NU");
        QVERIFY(run(editor->savePayment()).ok());
        QCOMPARE(editor->paymentPending(), pending);
        QCOMPARE(editor->canSavePayment(), !pending);
        QCOMPARE(editor->field("Pagamento_Valor"), amountAfter);
        QVERIFY(_sent("Document.Payment.Query") > paymentReads);
        if (pending) {
            QCOMPARE(editor->errorText().value_or(QString()),
                     "A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir. "
                     "Não repita o pagamento sem consultar os movimentos gravados.");
            // Not sent again, by itself or by hand.
            QVERIFY(run(editor->savePayment()).ok());
        }
        QCOMPARE(_sent("Document.Payment.Save"), 1);
    }

    void badInputSendsNothingAndKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero quantity") << "LinhaQuantidade" << "0" << "LinhaQuantidade"
                                       << "O valor deve ser diferente de zero";
        QTest::newRow("price too precise") << "LinhaPreco" << "1,01234567891" << "LinhaPreco"
                                           << "Número inválido (máx. 11,10 dígitos)";
        QTest::newRow("discount above 100") << "LinhaDesconto" << "120" << "LinhaDesconto"
                                            << "A percentagem deve estar entre 0 e 100";
        QTest::newRow("impossible due date") << "Data_Vencimento" << "2024-02-30" << "Data_Vencimento"
                                             << "Use uma data válida (aaaa-mm-dd)";
        QTest::newRow("no due date") << "Data_Vencimento" << " " << "Data_Vencimento" << "Obrigatório";
        QTest::newRow("no payment method") << "Pagamento_Forma" << "" << ""
                                           << "Preencha a data, a forma e um valor de pagamento válido.";
    }

    void badInputSendsNothingAndKeepsWhatWasTyped()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, errorKey);
        QFETCH(QString, message);
        auto editor = _open();
        editor->setField("LinhaProduto", "PAO");
        editor->setField("LinhaPreco", "1");
        editor->setField("Pagamento_Valor", "10");
        editor->setField("Pagamento_Forma", "NU");
        editor->setField(key, text);
        _backend->clearRequests();
        if (key.startsWith(u"Linha"))
            QVERIFY(run(editor->createLine()).ok());
        else if (key.startsWith(u"Pagamento"))
            QVERIFY(run(editor->savePayment()).ok());
        else {
            QVERIFY(run(editor->save()).ok());
            QVERIFY(run(editor->finalise()).ok());
        }
        for (const auto &request : _backend->requests())
            QVERIFY2(!request.action.contains(u"Save") && !request.action.contains(u"Create") &&
                         !request.action.contains(u"Update") && request.action != u"Document.Close",
                     qPrintable(request.action));
        if (!errorKey.isEmpty())
            QVERIFY(editor->fieldError(errorKey).value_or(QString()).endsWith(message));
        else
            QCOMPARE(editor->errorText().value_or(QString()), message);
        QCOMPARE(editor->field(key), text);
        QCOMPARE(editor->field("LinhaProduto"), "PAO");
        QVERIFY(!editor->busy());
    }

    void inlineProductSearch()
    {
        _backend->setReply("Lookup.Vat", rowsReply({Row{{"Codigo_Iva_Empresa", "NOR"}}}));
        auto editor = _open(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, true, true);
        _windows->products.enqueue(
            Row{{"Codigo", "P-7"}, {"Nome", "Pão de forma"}, {"Preco_Venda", "2,10"}, {"IVA", "NOR"}});
        QSignalSpy notices(editor.get(), &DocumentEditorController::notice);
        editor->setField("LinhaProduto", "pa");
        QVERIFY(run(editor->pickInlineProduct()).ok());
        QCOMPARE(notices.size(), 1);
        editor->scheduleInlineProductSearch("pa");
        editor->setField("LinhaProduto", "pao");
        editor->scheduleInlineProductSearch("pao");
        QTRY_COMPARE_WITH_TIMEOUT(_windows->productRequests.size(), 1, 5000);
        QCOMPARE(_windows->productRequests.first().query, "pao");
        QCOMPARE(_windows->productRequests.first().minimum, 3);
        QTRY_COMPARE_WITH_TIMEOUT(editor->field("LinhaProduto"), QString("P-7"), 5000);
        QCOMPARE(editor->field("LinhaDescricao"), "Pão de forma");
        QCOMPARE(editor->field("LinhaPreco"), "2,10");
        QCOMPARE(editor->field("LinhaIVA"), "NOR");
        QVERIFY(!editor->productPickerOpen());
    }

    void newDocumentKeepsItsLinesHere()
    {
        auto editor = _open(Row{{"Estado", "Novo"}, {"Entidade", "C1"}}, true);
        QVERIFY(editor->loaded());
        editor->setField("LinhaProduto", "PAO");
        editor->setField("LinhaPreco", "10");
        QVERIFY(run(editor->createLine()).ok());
        QVERIFY(run(editor->saveLine(Row{{"Referencia", "B"}, {"Quantidade", "2"}, {"Preco", "5"}}, true)).ok());
        QCOMPARE(editor->lines().size(), 2);
        QCOMPARE(editor->lines().first().value(u"Linha"), "1");
        QCOMPARE(editor->lines().first().value(u"Quantidade"), "1");
        QCOMPARE(editor->field("Total"), "20,00");
        QCOMPARE(editor->field("LinhaQuantidade"), "1");
        QVERIFY(run(editor->deleteLine(editor->lines().first())).ok());
        QCOMPARE(editor->field("Total"), "10,00");
        QCOMPARE(_sent("Document.Line.Create"), 0);
        QCOMPARE(_sent("Document.Read"), 0);
    }
};

QTEST_MAIN(TestDocumentEditorController)
#include "tst_document_editor_controller.moc"
