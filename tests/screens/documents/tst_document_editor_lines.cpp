// The document editor's lines against the fake back end: line writes and
// their confirmations, the line dialog, the inline creator's product search,
// the lines of a document not yet created, and line input that breaks its
// rule.
#include "document_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/documents/document_editor_controller.h"
#include "services/documents/document_record.h"
#include "services/client/write_outcome.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace DocumentEditorFixture;
using TestSupport::run;
using List = DocumentEditorController::List;

// The reply column of lineWrites_data holds a RowList, which QTest stores and fetches through Qt's
// meta-type system.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)

class TestDocumentEditorLines : public Fixture {
    Q_OBJECT

private Q_SLOTS:
    // The tests compare messages with Portuguese literals, so the language is fixed once here
    // instead of coming from the machine.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    // QTest calls init and cleanup around each data row, not just each function, so request counts
    // and queued window answers do not carry over between rows.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void lineWrites_data()
    {
        // The operation picks the call lineWrites makes: "update" and "delete" get a row without
        // an id, "deleteKnown" the document's first line. The reply is what the back end answers
        // to the action, sent is how many such requests must go out, and an empty error means that
        // none is shown.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("error");
        // Without its number the line may have been written: the lines read
        // again do not show it, so the user may add it again.
        const QString unconfirmed = WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        QTest::newRow("creation confirmed") << "create" << RowList{Row{{"Numero_Linha_Documento", "31"}}}
                                            << "Document.Line.Create" << 1 << "";
        // A row in the reply is not enough: id 0 counts as no id, so this ends like the empty
        // reply below, although the request did go out.
        QTest::newRow("creation with id 0") << "create" << RowList{Row{{"Numero_Linha_Documento", "0"}}}
                                            << "Document.Line.Create" << 1 << unconfirmed;
        QTest::newRow("creation without a row") << "create" << RowList{} << "Document.Line.Create" << 1 << unconfirmed;
        // A missing id is caught before anything is sent, hence 0 requests and a message that
        // names the missing key rather than the unconfirmed text.
        QTest::newRow("update without id") << "update" << RowList{} << "Document.Line.Update" << 0
                                           << "Não é possível alterar: falta o identificador Numero_Linha_Documento.";
        QTest::newRow("delete without id") << "delete" << RowList{} << "Document.Line.Delete" << 0
                                           << "Não é possível eliminar: falta o identificador Numero_Linha_Documento.";
        // A delete needs no row back: the same empty reply that leaves a creation unconfirmed is a
        // success here.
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
        // Counted after the editor is open, so that only reads caused by the write make the
        // difference.
        const int readsBefore = _sent("Document.Read");
        Row unknown = line("", "PAO");
        // The task ends well in every case, refused ones included; the outcome of the write is
        // read from errorText, not from ok().
        if (operation == u"create")
            QVERIFY(run(editor->lineEditor().createLine()).ok());
        else if (operation == u"update")
            QVERIFY(run(editor->lineEditor().saveLine(unknown, false)).ok());
        else if (operation == u"delete")
            QVERIFY(run(editor->lineEditor().deleteLine(unknown)).ok());
        else
            QVERIFY(run(editor->lineEditor().deleteLine(editor->lines().first())).ok());
        QCOMPARE(_sent(action), sent);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        if (operation == u"create") {
            // The quantity was never set, so createLine supplies 1, and the price typed as "1,5"
            // travels with a decimal point. The body has no line id, since that comes back in the
            // reply.
            const Row body = _last(action);
            QCOMPARE(body.value(u"Quantidade"), "1");
            QCOMPARE(body.value(u"Preco"), "1.5");
            QVERIFY(!body.contains(u"Numero_Linha_Documento"));
            // Confirmed: inputs cleared; refused: kept for another try.
            QCOMPARE(editor->field("LinhaProduto"), error.isEmpty() ? QString("") : QString("PAO"));
        }
        // Written, or unknown: the document is read again.
        if (sent > 0)
            QCOMPARE(_sent("Document.Read"), readsBefore + 1);
        if (operation == u"deleteKnown")
            QCOMPARE(_last(action).value(u"Numero_Linha_Documento"), "1");
    }

    void lineDialogEditsThroughAnUpdate()
    {
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", "PAO"}, {"Stock", "True"}}}));
        // This is what the fake dialog hands back. It holds more than an update may send: Lote and
        // Total_Linha must be left out of the body, and "2,5" must go out as "2.5".
        _windows->lines.enqueue(Row{{"Numero_Linha_Documento", "1"}, {"Referencia", "PAO"}, {"Quantidade", "2,5"},
                                    {"Preco", "1,50"}, {"Lote", "L1"}, {"Total_Linha", "3"}});
        auto editor = _open();
        QVERIFY(run(editor->lineEditor().openLine(editor->lines().first())).ok());
        QCOMPARE(_windows->lineSetups.size(), 1);
        // The article read from the catalogue is a stock one, and that locks its description in
        // the dialog.
        QVERIFY(_windows->lineSetups.first().lockDescription);
        const Row body = _last("Document.Line.Update");
        QCOMPARE(body.value(u"Numero_Linha_Documento"), "1");
        QCOMPARE(body.value(u"Quantidade"), "2.5");
        QVERIFY(!body.contains(u"Lote"));
        QVERIFY(!body.contains(u"Total_Linha"));
    }

    // An edit the server did not take, or that the lines read again do not
    // show as sent, opens the dialog again with what was typed and what was
    // found; an edit written does not. Every field sent counts: another VAT
    // code on the line is not this edit.
    void lineDialogKeepsAnEditNotWritten_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("reply"); // confirmed, refused or lost
        QTest::addColumn<QString>("applied"); // the VAT code the server stores; empty: none
        QTest::addColumn<QString>("message"); // when the dialog opens again; empty: it does not
        QTest::newRow("written") << "confirmed" << "RED" << "";
        // The fault text is "SqlException: Linha bloqueada."; the user sees it without the
        // exception's name.
        QTest::newRow("refused") << "refused" << "" << "Linha bloqueada.";
        QTest::newRow("lost, not applied") << "lost" << "" << WriteOutcomes::rereadText(Reread::notShown);
        QTest::newRow("lost, applied") << "lost" << "RED" << "";
        // The quantity read back is the 4 that was sent but the VAT code is ISE instead of RED, so
        // the line matches the edit only in part and the result is unclear.
        QTest::newRow("lost, another VAT code applied") << "lost" << "ISE" << WriteOutcomes::rereadText(Reread::unclear);
    }

    void lineDialogKeepsAnEditNotWritten()
    {
        QFETCH(QString, reply);
        QFETCH(QString, applied);
        QFETCH(QString, message);
        // Both responders below capture this pointer by copy and so share one row: what the update
        // stores is what the next line query returns.
        auto stored = std::make_shared<Row>(Row{{"Numero_Linha_Documento", "1"}, {"Linha", "1"}, {"Referencia", "PAO"},
                                                {"Descricao", "Pão"}, {"Quantidade", "2"}, {"Preco", "1.50"},
                                                {"Desconto", "0"}, {"Codigo_Iva_Empresa", "NOR"}, {"Taxa_IVA", "23"},
                                                {"Observacoes", ""}});
        _backend->setResponder("Document.Line.Query", [stored](const FakeBackend::Request &) { return rowsReply({*stored}); });
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", "PAO"}, {"Servico", "1"}}}));
        _backend->setResponder("Document.Line.Update", [stored, reply, applied](const FakeBackend::Request &request) {
            if (reply == u"refused")
                return FakeBackend::status(500, FakeBackend::fault("SqlException: Linha bloqueada."));
            if (!applied.isEmpty()) {
                // The VAT code comes from the test row, not from the request, so that the server
                // can store something other than what was sent. The quantity is taken from the
                // request.
                stored->insert("Codigo_Iva_Empresa", applied);
                stored->insert("Quantidade", request.elementText("Quantidade"));
            }
            return rowsReply({});
        });
        // The update responder still runs and may change the stored row; only its answer is lost,
        // so the editor has to read the lines again to learn what happened.
        if (reply == u"lost")
            _backend->setSpoil("Document.Line.Update", FakeBackend::Spoil::dropReply);
        auto editor = _open();
        Row edited{{"Numero_Linha_Documento", "1"}};
        // Starts from the line as loaded, with absent keys as empty text, so that only the
        // quantity and the VAT code differ. The dialog's row names that code IVA, the server's row
        // Codigo_Iva_Empresa.
        for (const QString &key : DocumentRecord::lineKeys())
            edited.insert(key, editor->lines().first().value(key, ""));
        edited.insert("Quantidade", "4");
        edited.insert("IVA", "RED");
        _windows->lines.enqueue(edited);
        QVERIFY(run(editor->lineEditor().openLine(editor->lines().first())).ok());
        QCOMPARE(_sent("Document.Line.Update"), 1);
        // A lost reply whose edit is found on the line still leaves a text saying so, although the
        // dialog stays closed; a confirmed edit leaves none.
        QCOMPARE(editor->errorText().value_or(QString()),
                 message.isEmpty() && reply == u"lost" ? WriteOutcomes::rereadText(WriteOutcomes::Reread::shown) : message);
        // Only one dialog answer was queued, so the second opening sends nothing more and the
        // update count stays at 1.
        QCOMPARE(_windows->lineSetups.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            const DocumentLineSetup &again = _windows->lineSetups.last();
            QCOMPARE(again.line.value(u"Quantidade"), "4");
            QCOMPARE(again.line.value(u"IVA"), "RED");
            QCOMPARE(again.message.value_or(QString()), message);
        }
    }

    // No article row is set up for Catalog.Read here, and openLine must stop with a message before
    // it shows the dialog.
    void lineDialogNeedsTheArticle()
    {
        auto editor = _open();
        QVERIFY(run(editor->lineEditor().openLine(editor->lines().first())).ok());
        QVERIFY(_windows->lineSetups.isEmpty());
        QCOMPARE(editor->errorText().value_or(QString()), "O servidor não devolveu a ficha do artigo.");
    }

    void inlineProductSearch()
    {
        _backend->setReply("Lookup.Vat", rowsReply({Row{{"Codigo_Iva_Empresa", "NOR"}}}));
        auto editor = _open(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, true, true);
        _windows->products.enqueue(
            Row{{"Codigo", "P-7"}, {"Nome", "Pão de forma"}, {"Preco_Venda", "2,10"}, {"IVA", "NOR"}});
        QSignalSpy notices(editor.get(), &DocumentEditorController::notice);
        editor->setField("LinhaProduto", "pa");
        // Two letters are under the minimum of 3, so the pick gives a notice and opens no picker.
        // Had it opened one, the count of product requests below would be 2.
        QVERIFY(run(editor->lineEditor().pickInlineProduct()).ok());
        QCOMPARE(notices.size(), 1);
        // The second call replaces this pending search, so one request goes out, with "pao".
        editor->lineEditor().scheduleInlineProductSearch("pa");
        editor->setField("LinhaProduto", "pao");
        editor->lineEditor().scheduleInlineProductSearch("pao");
        QTRY_COMPARE_WITH_TIMEOUT(_windows->productRequests.size(), 1, TestSupport::waitLimitMs);
        QCOMPARE(_windows->productRequests.first().query, "pao");
        QCOMPARE(_windows->productRequests.first().minimum, 3);
        // The picked product's code overwrites the typed text, and its name, price and VAT code
        // fill the other inputs. The price stays as "2,10", since these are input texts, not
        // values to send.
        QTRY_COMPARE_WITH_TIMEOUT(editor->field("LinhaProduto"), QString("P-7"), TestSupport::waitLimitMs);
        QCOMPARE(editor->field("LinhaDescricao"), "Pão de forma");
        QCOMPARE(editor->field("LinhaPreco"), "2,10");
        QCOMPARE(editor->field("LinhaIVA"), "NOR");
        QVERIFY(!editor->lineEditor().productPickerOpen());
    }

    void newDocumentKeepsItsLinesHere()
    {
        auto editor = _open(Row{{"Estado", "Novo"}, {"Entidade", "C1"}}, true);
        QVERIFY(editor->loaded());
        editor->setField("LinhaProduto", "PAO");
        editor->setField("LinhaPreco", "10");
        QVERIFY(run(editor->lineEditor().createLine()).ok());
        // With true, saveLine adds the row. The lines are then 1 x 10 and 2 x 5, so the total is
        // 20,00, and deleting the first leaves 10,00.
        QVERIFY(run(editor->lineEditor().saveLine(Row{{"Referencia", "B"}, {"Quantidade", "2"}, {"Preco", "5"}}, true)).ok());
        QCOMPARE(editor->lines().size(), 2);
        QCOMPARE(editor->lines().first().value(u"Linha"), "1");
        QCOMPARE(editor->lines().first().value(u"Quantidade"), "1");
        QCOMPARE(editor->field("Total"), "20,00");
        QCOMPARE(editor->field("LinhaQuantidade"), "1");
        QVERIFY(run(editor->lineEditor().deleteLine(editor->lines().first())).ok());
        QCOMPARE(editor->field("Total"), "10,00");
        // Adding and deleting these lines changed only the editor's own list and total: no line
        // was created on the server and no document read.
        QCOMPARE(_sent("Document.Line.Create"), 0);
        QCOMPARE(_sent("Document.Read"), 0);
    }

    void badLineInputSendsNothingAndKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero quantity") << "LinhaQuantidade" << "0" << "Quantidade: O valor deve ser diferente de zero";
        // The price has 11 decimals, one more than the 10 allowed.
        QTest::newRow("price too precise") << "LinhaPreco" << "1,01234567891"
                                           << "Preco: Número inválido (máx. 11,10 dígitos)";
        QTest::newRow("discount above 100") << "LinhaDesconto" << "120"
                                            << "Desconto: A percentagem deve estar entre 0 e 100";
    }

    void badLineInputSendsNothingAndKeepsWhatWasTyped()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto editor = _open();
        editor->setField("LinhaProduto", "PAO");
        editor->setField("LinhaPreco", "1");
        // Set last, so that the bad text replaces the valid price when the price is the field
        // under test.
        editor->setField(key, text);
        QVERIFY(run(editor->lineEditor().createLine()).ok());
        QCOMPARE(_sent("Document.Line.Create"), 0);
        QCOMPARE(editor->errorText().value_or(QString()), message);
        // The editor's error is the field's own message with the field name in front, so it must
        // end with that message. The fallback makes the check fail when the field has no error.
        QVERIFY(message.endsWith(editor->fieldError(key).value_or("<none>")));
        QCOMPARE(editor->field(key), text);
        QCOMPARE(editor->field("LinhaProduto"), "PAO");
        // Input refused before sending must not leave the editor busy.
        QVERIFY(!editor->busy());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestDocumentEditorLines)
#include "tst_document_editor_lines.moc"
