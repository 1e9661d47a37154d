// The document editor's data side against the fake back end, through the
// callbacks the workspace hands it: the first re-read and what waits for it,
// the save body, finalising with its print, cancelling, payments, and header
// input that breaks its rule.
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

class TestDocumentEditorController : public Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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
        QCOMPARE(editor->lookups().list(List::vatCodes).size(), 1);
        QCOMPARE(editor->lookups().list(List::vatCodes).first().description, "Normal");
        QCOMPARE(editor->lookups().list(List::paymentAccounts).size(), 1);
        QCOMPARE(editor->lookups().companyHeader().value_or("<none>"), "Loja Lda");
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
        _backend->setReply("Document.Read", rowsReply({header}, 1500));
        auto editor = _open(Row{{"Documento", "17"}}, false, false);
        QVERIFY(!editor->loaded());
        QVERIFY(!editor->canSave());
        QVERIFY(!editor->actions().canFinalise());
        QVERIFY(run(editor->save()).ok());
        QVERIFY(run(editor->actions().finalise()).ok());
        QCOMPARE(_sent("Document.Update"), 0);
        QCOMPARE(_sent("Document.Close"), 0);
        QSignalSpy reloaded(editor.get(), &DocumentEditorController::reloaded);
        QVERIFY(reloaded.wait(TestSupport::waitLimitMs));
        QVERIFY(editor->canSave());
    }

    void failedFirstReadSaysSoAndReadsAgain()
    {
        _backend->setReply("Document.Read", FakeBackend::status(500, FakeBackend::fault("Base de dados ocupada")));
        auto editor = _open(Row{{"Documento", "17"}}, false, false);
        QSignalSpy changed(editor.get(), &DocumentEditorController::changed);
        QTRY_VERIFY_WITH_TIMEOUT(editor->loadFailed(), TestSupport::waitLimitMs);
        QVERIFY(editor->errorText().has_value());
        QVERIFY(!editor->canSave());
        _backend->setReply("Document.Read", rowsReply({header}));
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

    void aStaleRereadIsDropped()
    {
        auto editor = _open();
        // The older re-read answers last, still holding a deleted line.
        _backend->enqueue("Document.Line.Query", rowsReply(lines, 800));
        _backend->enqueue("Document.Line.Query", rowsReply({line("1", "PAO")}));
        const int sentBefore = _sent("Document.Line.Query");
        auto older = editor->reload();
        // The older one reaches the server first, so it takes the slow reply.
        QTRY_COMPARE(_sent("Document.Line.Query"), sentBefore + 1);
        QVERIFY(run(editor->reload()).ok());
        QCOMPARE(editor->lines().size(), 1);
        QVERIFY(run(std::move(older)).ok());
        QCOMPARE(editor->lines().size(), 1);
    }

    // A close the reply does not confirm is unknown: the document read again
    // decides whether it closed (and is then printed).
    void finalising_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("closedOnServer");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("error");
        QTest::newRow("confirmed in any case") << RowList{Row{{"Fechado", "TRUE"}}} << true << 1 << "";
        QTest::newRow("unconfirmed, still open") << RowList{Row{{"Fechado", "0"}}} << false << 0
                                                 << WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        QTest::newRow("unconfirmed, read back closed") << RowList{Row{{"Fechado", "0"}}} << true << 1
                                                       << WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
    }

    void finalising()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, closedOnServer);
        QFETCH(int, printed);
        QFETCH(QString, error);
        _backend->setReply("Document.Close", rowsReply(reply));
        _backend->setReply("Document.Print.Query", rowsReply({Row{{"Documento", "17"}, {"Relatorio", "FT"}}}));
        auto editor = _open();
        Row after = header;
        if (closedOnServer)
            after.insert("Fechado", "1");
        _backend->setReply("Document.Read", rowsReply({after}));
        QVERIFY(run(editor->actions().finalise()).ok());
        QCOMPARE(_sent("Document.Close"), 1);
        QVERIFY(sentFields(_backend->requestsFor("Document.Close").first()).contains(u"Chave"));
        QCOMPARE(_windows->printed.size(), printed);
        QCOMPARE(_sent("Document.Print.Query"), printed);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        QCOMPARE(editor->field("Estado"), printed ? QString("Fechado") : QString("Aberto"));
        QCOMPARE(editor->canSave(), !printed);
        QCOMPARE(editor->actions().canPrint(), bool(printed));
    }

    // A save whose reply is lost: an existing document is read again (the
    // fields stay as typed); a new one has no number to read it by.
    void lostSave_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error");
        QTest::newRow("update, stored") << false << true << WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
        QTest::newRow("update, not stored")
            << false << false << WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        QTest::newRow("create") << true << false
                                << "Sem resposta do servidor: o documento pode ter sido criado. Veja a lista de "
                                   "documentos antes de repetir.";
    }

    void lostSave()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, written);
        QFETCH(QString, error);
        auto editor = isNew ? _open(Row{}, true) : _open();
        _backend->setReply(isNew ? "Document.Create" : "Document.Update", FakeBackend::drop());
        Row stored = header;
        if (written)
            stored.insert("Observacoes", "Entregar de manhã");
        _backend->setReply("Document.Read", rowsReply({stored}));
        const int reads = _sent("Document.Read");
        editor->setField("Data", "2025-03-12");
        editor->setField("Observacoes", "Entregar de manhã");
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(editor->errorText().value_or(QString()), error);
        QCOMPARE(_sent("Document.Read") - reads, isNew ? 0 : 1);
        QCOMPARE(editor->field("Observacoes"), "Entregar de manhã");
        QVERIFY(!editor->busy());
    }

    void printWithoutReportSaysWhy()
    {
        _backend->setReply("Document.Close", rowsReply({Row{{"Fechado", "1"}}}));
        auto editor = _open();
        QVERIFY(run(editor->actions().finalise()).ok());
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
        Row cancelled = header;
        cancelled.insert("Anulado", "1");
        QTest::newRow("cancelled") << QVariant(" Erro de preço ") << cancelled << 1 << "Anulado"
                                   << "";
        // The flag in any spelling the lists read, over a stale Estado.
        for (const char *flag : {"Sim", " sim ", "TRUE"}) {
            Row spelt = header;
            spelt.insert("Anulado", flag);
            spelt.insert("Estado", "Aberto");
            QTest::addRow("cancelled, Anulado \"%s\"", flag) << QVariant("Erro de preço") << spelt << 1 << "Anulado"
                                                              << "";
        }
        Row stated = header;
        stated.insert("Estado", "anulado");
        QTest::newRow("cancelled, told by Estado") << QVariant("Erro de preço") << stated << 1 << "Anulado"
                                                   << "";
        QTest::newRow("server did not cancel")
            << QVariant("Erro de preço") << header << 1 << "Aberto"
            << "O servidor não anulou o documento. Consulte o estado antes de repetir.";
        QTest::newRow("reason too short") << QVariant(" abcd ") << header << 0 << "Aberto"
                                          << "";
        QTest::newRow("dialog closed") << QVariant() << header << 0 << "Aberto"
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
        QVERIFY(run(editor->actions().cancel()).ok());
        QCOMPARE(_sent("Document.Cancel"), sent);
        if (sent)
            QCOMPARE(_last("Document.Cancel").value(u"Motivo"), "Erro de preço");
        QCOMPARE(editor->field("Estado"), state);
        QCOMPARE(editor->errorText().value_or(QString()), error);
    }

    // A payment the reply does not confirm is unknown: the payments read
    // again decide, and a new payment is held only while they cannot tell.
    void payments_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("amountAfter");
        QTest::addColumn<QString>("error");
        const QString warning = " Não repita o pagamento sem consultar os movimentos gravados.";
        QTest::newRow("confirmed") << RowList{Row{{"Gravado", "1"}, {"Documento", "17"}}} << true << true << false
                                   << "" << "";
        QTest::newRow("another document, not listed")
            << RowList{Row{{"Gravado", "1"}, {"Documento", "18"}}} << false << true << false << "10,00"
            << WriteOutcomes::rereadText(Reread::notShown);
        QTest::newRow("not recorded, yet listed") << RowList{Row{{"Gravado", "0"}, {"Documento", "17"}}} << true << true
                                                  << false << "" << WriteOutcomes::rereadText(Reread::shown);
        QTest::newRow("not recorded, payments unreadable")
            << RowList{Row{{"Gravado", "0"}, {"Documento", "17"}}} << true << false << true << "10,00"
            << WriteOutcomes::rereadText(Reread::failed) + warning;
    }

    void payments()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, written);
        QFETCH(bool, readable);
        QFETCH(bool, pending);
        QFETCH(QString, amountAfter);
        QFETCH(QString, error);
        auto held = std::make_shared<RowList>();
        auto saved = std::make_shared<bool>(false);
        _backend->setResponder("Document.Payment.Save", [=](const FakeBackend::Request &request) {
            *saved = true;
            if (written)
                held->append(Row{{"Valor", request.elementText("Pagamento_Valor")}});
            return rowsReply(reply);
        });
        _backend->setResponder("Document.Payment.Query", [=](const FakeBackend::Request &) {
            if (*saved && !readable)
                return FakeBackend::status(500, FakeBackend::fault("Erro"));
            return rowsReply(*held);
        });
        auto editor = _open();
        QTRY_VERIFY_WITH_TIMEOUT(editor->sections().rows("Document.Payment.Query"), TestSupport::waitLimitMs);
        const int paymentReads = _sent("Document.Payment.Query");
        editor->setField("Pagamento_Valor", "10,00");
        editor->setField("Pagamento_Forma", "NU");
        QVERIFY(run(editor->actions().savePayment()).ok());
        QCOMPARE(editor->actions().paymentPending(), pending);
        QCOMPARE(editor->actions().canSavePayment(), !pending);
        QCOMPARE(editor->field("Pagamento_Valor"), amountAfter);
        QVERIFY(_sent("Document.Payment.Query") > paymentReads);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        // Held: not sent again, by itself or by hand.
        if (pending)
            QVERIFY(run(editor->actions().savePayment()).ok());
        QCOMPARE(_sent("Document.Payment.Save"), 1);
    }

    void badInputSendsNothingAndKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("message");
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
            QVERIFY(run(editor->lineEditor().createLine()).ok());
        else if (key.startsWith(u"Pagamento"))
            QVERIFY(run(editor->actions().savePayment()).ok());
        else {
            QVERIFY(run(editor->save()).ok());
            QVERIFY(run(editor->actions().finalise()).ok());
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
};

QTEST_MAIN(TestDocumentEditorController)
#include "tst_document_editor_controller.moc"
