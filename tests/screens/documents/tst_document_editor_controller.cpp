// The document editor's data side against the fake back end, through the
// callbacks the workspace hands it: the first re-read and what waits for it,
// the save body and header input that breaks its rule. The document actions
// have their own program.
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

    // A re-read whose header comes back empty while its lines do not: the
    // row the document was opened with stands for the header, so its flags
    // hold and its totals are not rebuilt from the lines of a closed
    // document; a credit note's net sum is credit.
    void anEmptyHeaderReadKeepsTheOpenedRow_data()
    {
        QTest::addColumn<Row>("flags");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("totals"); // Sub_Total, Credito_Total, IVA_Total, Total
        QTest::newRow("closed credit note") << Row{{"Debito", "0"}, {"Fechado", "1"}} << "Fechado"
                                            << QStringList{"0", "0", "0", "0"};
        QTest::newRow("open credit note") << Row{{"Debito", "0"}} << "Aberto"
                                          << QStringList{"0,00", "20,00", "4,60", "24,60"};
        QTest::newRow("cancelled") << Row{{"Anulado", "Sim"}, {"Fechado", "1"}} << "Anulado"
                                   << QStringList{"0", "0", "0", "0"};
    }

    void anEmptyHeaderReadKeepsTheOpenedRow()
    {
        QFETCH(Row, flags);
        QFETCH(QString, state);
        QFETCH(QStringList, totals);
        Row listed{{"Documento", "17"},     {"Entidade", "C1"},       {"Tipo_Documento", "NC"}, {"Estado", "Aberto"},
                   {"Valor_Debito", "0"},   {"Valor_Credito", "0"},   {"Valor_Impostos", "0"},  {"Valor_Total", "0"}};
        for (const auto &[key, value] : flags)
            listed.insert(key, value);
        Row line{{"Numero_Linha_Documento", "1"}, {"Referencia", "PAO"}, {"Total_Linha", "12,30"},
                 {"Valor_Total", "10,00"}, {"Valor_Impostos", "2,30"}};
        _backend->setReply("Document.Read", rowsReply({}));
        _backend->setReply("Document.Line.Query", rowsReply({line, line}));
        auto editor = _open(listed);
        QCOMPARE(editor->lines().size(), 2);
        QCOMPARE(editor->field("Estado"), state);
        QCOMPARE((QStringList{editor->field("Sub_Total"), editor->field("Credito_Total"), editor->field("IVA_Total"),
                              editor->field("Total")}),
                 totals);
        QCOMPARE(editor->canSave(), state == u"Aberto");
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

    // A save under a number is told to the workspace with the header sent.
    // An update is then read back once, header and lines; a creation is
    // not read here at all: the workspace opens it in a fresh editor, which
    // reads it.
    void aSaveTellsTheWorkspaceAndReadsTheDocumentOnce_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("reads");
        QTest::newRow("created") << true << 0;
        QTest::newRow("updated") << false << 1;
    }

    void aSaveTellsTheWorkspaceAndReadsTheDocumentOnce()
    {
        QFETCH(bool, isNew);
        QFETCH(int, reads);
        _backend->setReply("Document.Create", rowsReply({Row{{"Documento", "17"}}}));
        auto told = std::make_shared<RowList>();
        DocumentEditorController::Callbacks given;
        given.saved = [told](Row header) { told->append(header); };
        const Row opened = isNew ? Row{{"Estado", "Novo"}, {"Entidade", "C1"}, {"Nome", "Padaria Central"},
                                       {"Tipo", "FT"},     {"Serie", "A"},     {"Data", "2025-03-12"}}
                                 : Row{{"Documento", "17"}, {"Entidade", "C1"}};
        DocumentEditorController editor(opened, isNew, "pt", documents(_service), given);
        QTRY_VERIFY_WITH_TIMEOUT(editor.canSave(), TestSupport::waitLimitMs);
        const int headerReads = _sent("Document.Read");
        const int lineReads = _sent("Document.Line.Query");
        editor.setField("Observacoes", "Entregar às 8h");
        QVERIFY(run(editor.save()).ok());
        QCOMPARE(_sent(isNew ? "Document.Create" : "Document.Update"), 1);
        QCOMPARE(told->size(), 1);
        QCOMPARE(told->first().value(u"Documento"), "17");
        QCOMPARE(told->first().value(u"Observacoes"), "Entregar às 8h");
        QCOMPARE(_sent("Document.Read") - headerReads, reads);
        QCOMPARE(_sent("Document.Line.Query") - lineReads, reads);
        QVERIFY(!editor.errorText());
        QVERIFY(!editor.busy());
    }

    // The series are read again after a re-read that brought a header or
    // lines; one that brought nothing leaves them, and still reads the taxes.
    void seriesFollowOnlyARereadWithRows_data()
    {
        QTest::addColumn<RowList>("headers");
        QTest::addColumn<RowList>("lineRows");
        QTest::addColumn<int>("seriesReads");
        QTest::newRow("header and lines") << RowList{header} << lines << 1;
        QTest::newRow("lines only") << RowList{} << lines << 1;
        QTest::newRow("nothing") << RowList{} << RowList{} << 0;
    }

    void seriesFollowOnlyARereadWithRows()
    {
        QFETCH(RowList, headers);
        QFETCH(RowList, lineRows);
        QFETCH(int, seriesReads);
        auto editor = _open(Row{{"Documento", "17"}, {"Entidade", "C1"}, {"Tipo_Documento", "FT"}}, false, true, true);
        // The opening re-read is over once its taxes were asked for (the
        // section read at opening asks once too).
        QTRY_COMPARE(_sent("Document.Tax.Query"), 2);
        _backend->setReply("Document.Read", rowsReply(headers));
        _backend->setReply("Document.Line.Query", rowsReply(lineRows));
        const int series = _sent("Lookup.DocumentSeries");
        QVERIFY(run(editor->reload()).ok());
        QCOMPARE(_sent("Lookup.DocumentSeries") - series, seriesReads);
        QCOMPARE(_sent("Document.Tax.Query"), 3);
        QVERIFY(!editor->errorText());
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

    // An update whose reply is lost: the document is read again (the fields
    // stay as typed).
    void lostSave_data()
    {
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error");
        QTest::newRow("stored") << true << WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
        QTest::newRow("not stored") << false << WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
    }

    void lostSave()
    {
        QFETCH(bool, written);
        QFETCH(QString, error);
        auto editor = _open();
        _backend->setReply("Document.Update", FakeBackend::drop());
        Row stored = header;
        if (written) {
            stored.insert("Data_Documento", "2025-03-12");
            stored.insert("Observacoes", "Entregar de manhã");
        }
        _backend->setReply("Document.Read", rowsReply({stored}));
        const int reads = _sent("Document.Read");
        editor->setField("Data", "2025-03-12");
        editor->setField("Observacoes", "Entregar de manhã");
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(editor->errorText().value_or(QString()), error);
        QCOMPARE(_sent("Document.Read") - reads, 1);
        QCOMPARE(editor->field("Observacoes"), "Entregar de manhã");
        QVERIFY(!editor->busy());
    }

    // A creation whose reply is lost after the server wrote it, or before:
    // the customer's list, read before the creation went out and again
    // after, tells. The new document found there opens as created; none
    // new, "Criar" may go again; when the list cannot tell, it stays held.
    void lostCreate_data()
    {
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("other"); // a document made meanwhile by someone else: for whom
        QTest::addColumn<int>("failingRead"); // 1: the list before, 2: the list after
        QTest::addColumn<bool>("paged"); // the list says it holds more than it sent
        QTest::addColumn<QString>("ends"); // opened, repeatable or held
        QTest::newRow("made") << true << "" << 0 << false << "opened";
        QTest::newRow("not made") << false << "" << 0 << false << "repeatable";
        QTest::newRow("made, and one for another customer") << true << "C9" << 0 << false << "opened";
        QTest::newRow("made, and another like it") << true << "C1" << 0 << false << "held";
        // A colleague's document for the same customer, type, series and day,
        // with other notes: never taken for this one.
        QTest::newRow("not made, a colleague's like it") << false << "C1" << 0 << false << "held";
        QTest::newRow("list not read before") << false << "" << 1 << false << "held";
        QTest::newRow("list not read after") << true << "" << 2 << false << "held";
        QTest::newRow("only a page of the list") << true << "" << 0 << true << "held";
    }

    void lostCreate()
    {
        QFETCH(bool, made);
        QFETCH(QString, other);
        QFETCH(int, failingRead);
        QFETCH(bool, paged);
        QFETCH(QString, ends);
        const auto listed = [](const QString &number, const QString &entity) {
            return Row{{"Documento", number}, {"Entidade", entity}, {"Tipo_Documento", "FT"},
                       {"Serie", "A"},        {"Data", "2025-03-12"}, {"Valor_Total", "0,00"}};
        };
        auto list = std::make_shared<RowList>(RowList{listed("17", "C1")});
        // The list read before the create (1) or after it (2) goes
        // unanswered, also when it goes once more on a fresh connection.
        auto created = std::make_shared<bool>(false);
        _backend->setResponder("Document.Query", [list, created, failingRead, paged](const FakeBackend::Request &request) {
            if (failingRead == (*created ? 2 : 1))
                return FakeBackend::drop();
            RowList rows;
            for (const Row &row : *list) {
                if (row.value(u"Entidade") == request.elementText("Entidade"))
                    rows.append(row);
            }
            if (paged)
                rows.first().insert("Total", "60");
            return rowsReply(rows);
        });
        // The document made holds what was sent; the list gives only a few of
        // its fields, the header read the rest.
        auto stored = std::make_shared<Row>();
        _backend->setResponder("Document.Create", [list, created, made, other, listed, stored](const FakeBackend::Request &request) {
            *created = true;
            if (made) {
                list->prepend(listed("41", "C1"));
                *stored = sentFields(request);
                stored->insert("Documento", "41");
            }
            if (!other.isEmpty())
                list->prepend(listed("42", other));
            return rowsReply({Row{{"Documento", "41"}}});
        });
        // Made without lines, as sent.
        _backend->setReply("Document.Line.Query", rowsReply({}));
        _backend->setResponder("Document.Read", [stored, listed](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"42") {
                Row theirs = listed("42", "C1");
                theirs.insert("Observacoes", "Entregar à tarde");
                return rowsReply({theirs});
            }
            return request.elementText("Query") == u"41" ? rowsReply({*stored}) : rowsReply({});
        });
        _backend->setSpoil("Document.Create", FakeBackend::Spoil::dropReply);
        const Row fresh{{"Estado", "Novo"},           {"Entidade", "C1"},
                        {"Nome", "Padaria Central"},  {"Tipo", "FT"},
                        {"Tipo_Documento", "FT"},     {"Serie", "A"},
                        {"Data", "2025-03-12"},       {"Data_Documento", "2025-03-12"},
                        {"Data_Vencimento", "2025-04-11"}};
        auto editor = _open(fresh, true);
        QVERIFY(editor->canSave());
        editor->setField("Observacoes", "Entregar de manhã");
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(_sent("Document.Create"), 1);
        // The list asked as the documents module asks for it.
        QVERIFY(_sent("Document.Query") > 0);
        const Row asked = _last("Document.Query");
        QCOMPARE(asked.value(u"Entidade"), "C1");
        QCOMPARE(asked.value(u"Tipo_Documento"), "FT");
        QVERIFY(!editor->busy());

        const QString heldText = QStringLiteral("Sem resposta do servidor: o documento pode ter sido criado. "
                                                "Veja a lista de documentos antes de repetir.");
        if (ends == u"opened") {
            // Handed over: this editor says where the document went.
            QCOMPARE(editor->errorText().value_or(QString()), "O documento 41 foi criado e está aberto.");
            QCOMPARE(_windows->opened.size(), 1);
            QCOMPARE(_windows->opened.first().value(u"Documento"), "41");
        } else {
            QVERIFY(_windows->opened.isEmpty());
            QCOMPARE(editor->errorText().value_or(QString()),
                     ends == u"held" ? heldText : WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        }
        QCOMPARE(editor->canSave(), ends == u"repeatable");

        // Pressed again: a second document only where none was made.
        _backend->setSpoil("Document.Create", FakeBackend::Spoil::none);
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(_sent("Document.Create"), ends == u"repeatable" ? 2 : 1);
        if (ends == u"held")
            QCOMPARE(editor->errorText().value_or(QString()), heldText);
        if (ends == u"opened")
            QCOMPARE(editor->errorText().value_or(QString()), "O documento 41 foi criado e está aberto.");
    }

    // The type changed after a lost creation that made nothing: the next
    // one is looked for against the list of its own type, never taking a
    // document of that type made long before for the one just sent.
    void aLostCreationOfAnotherTypeReadsItsOwnList()
    {
        const RowList stored{Row{{"Documento", "17"}, {"Entidade", "C1"}, {"Tipo_Documento", "FT"},
                                 {"Serie", "A"},       {"Data", "2025-03-12"}},
                             Row{{"Documento", "30"}, {"Entidade", "C1"}, {"Tipo_Documento", "FR"},
                                 {"Serie", "A"},       {"Data", "2025-03-12"}}};
        _backend->setResponder("Document.Query", [stored](const FakeBackend::Request &request) {
            RowList rows;
            for (const Row &row : stored) {
                if (row.value(u"Tipo_Documento") == request.elementText("Tipo_Documento"))
                    rows.append(row);
            }
            return rowsReply(rows);
        });
        _backend->setReply("Document.Create", FakeBackend::drop());
        auto editor = _open(Row{{"Estado", "Novo"}, {"Entidade", "C1"}, {"Tipo", "FT"}, {"Serie", "A"},
                                {"Data", "2025-03-12"}},
                            true);
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(editor->errorText().value_or(QString()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        editor->setField("Tipo", "FR");
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(_sent("Document.Create"), 2);
        QCOMPARE(_last("Document.Query").value(u"Tipo_Documento"), "FR");
        QVERIFY(_windows->opened.isEmpty());
        QCOMPARE(editor->errorText().value_or(QString()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(editor->canSave());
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
        // Every comma a point: a grouped amount would go out as "1.234.50".
        QTest::newRow("grouped payment") << "Pagamento_Valor" << "1.234,50" << ""
                                         << "Preencha a data, a forma e um valor de pagamento válido.";
        QTest::newRow("grouped line quantity") << "LinhaQuantidade" << "1.234,5" << "LinhaQuantidade"
                                               << "Número inválido (máx. 7,3 dígitos)";
        QTest::newRow("grouped net weight") << "Peso_Liquido" << "1.234,5" << ""
                                            << "Indique um número válido em Peso líquido.";
        QTest::newRow("general discount that is no number") << "DescontoGeral1" << "1,2,3" << ""
                                                            << "Indique um número válido em Desconto geral 1 (%).";
        QTest::newRow("final discount that is no number") << "ComandoDesconto" << "abc" << ""
                                                          << "Indique um número válido em Percentagem.";
        QTest::newRow("grouped final discount value") << "ComandoValorDesconto" << "1.234,5" << ""
                                                      << "Indique um número válido em Valor.";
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
        else if (key.startsWith(u"Comando"))
            QVERIFY(run(editor->actions().runCommand(DocumentAction::discount)).ok());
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
