// A past document rebuilt into its receipt against the fake back end: the
// two requests, the VAT rows taken from the ticket reply when Pos.IVA gives
// none, the credit note's origin, and a missing ticket reply.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "pos/services/invoice/pos_invoice_sheet.h"
#include "pos/services/printing/thermal_print_builder.h"
#include "pos/services/reports/pos_history_reprint.h"
#include "support/format_exception.h"

#include <QRegularExpression>
#include <QTest>

using TestSupport::run;

namespace {

// The row as the history list gives it. Customer, table, origin and reason appear only here and
// not in the ticket reply, so the assertions on them prove that rebuild() carries them over from
// the history document.
const Row _historyRow{{"Talao", "15"},
                      {"Tipo_Documento", "NC"},
                      {"Serie", "A"},
                      {"Numero_Documento", "3"},
                      {"Valor_Total", "5,35"},
                      {"Nome", "Maria Fernandes"},
                      {"Contribuinte", "234567899"},
                      {"Mesa", "4"},
                      {"Documento_Origem", "FS A/12"},
                      {"Motivo", "Devolução"},
                      {"Payment_Type", "N"},
                      {"Valor_Pago", "5,35"}};

// The closed document as POS.Get 2.0 gives it: its head, its two lines and
// the VAT row of its 6 % line.
QByteArray _ticketReply()
{
    // One flat list mixes three kinds of row, told apart by their keys. The figures agree: 2 x
    // 1,20 = 2,40 and 5 x 0,59 = 2,95 add up to 5,35, and the VAT row's 2,78 + 0,17 gives the 2,95
    // of the water line. Only the 6 % rate has a VAT row, so a summary built from this reply can
    // be told from one built from Pos.IVA.
    const RowList rows{
        {{"Talao", "15"}, {"Tipo_Documento", "NC"}, {"Serie", "A"}, {"Numero_Documento", "3"},
         {"ATCUD", "JJ2K-3"}, {"Valor_Total", "5,35"}},
        {{"Referencia", "PN01"}, {"Descricao", "Pastel de nata"}, {"Quantidade", "2"}, {"Preco_Venda", "1,20"},
         {"Valor_Linha_Total", "2,40"}, {"Taxa_Imposto", "13"}},
        {{"Referencia", "AG05"}, {"Descricao", "Água 0,5 L"}, {"Quantidade", "5"}, {"Preco_Venda", "0,59"},
         {"Valor_Linha_Total", "2,95"}, {"Taxa_Imposto", "6"}},
        {{"Referencia", ""}, {"Talao", "15"}, {"Imposto", "IVA"}, {"Taxa", "6"}, {"Incidencia", "2,78"},
         {"Valor", "0,17"}},
    };
    return FakeBackend::mobRows(rows);
}

// Keeps the order of the summary, so comparing the result checks the order and number of the rates
// as well as their values.
QStringList _rates(const PosInvoice &invoice)
{
    QStringList rates;
    for (const PosInvoiceTaxSummary &row : invoice.taxSummary)
        rates.append(row.rate);
    return rates;
}

} // namespace

// Every test starts its own FakeBackend and sets the replies before it runs the task, so recorded
// requests do not carry over from one data row to the next.
class TestPosHistoryReprint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rebuildsTheReceipt_data()
    {
        QTest::addColumn<FakeBackend::Reply>("vatReply");
        QTest::addColumn<QStringList>("rates");
        // Both rates are covered here, and each pair adds up to its line: 2,12 + 0,28 = 2,40 and
        // 2,78 + 0,17 = 2,95.
        const QByteArray vatRows = FakeBackend::mobRows(
            {{{"Imposto", "IVA"}, {"Taxa", "13"}, {"Incidencia", "2,12"}, {"Valor", "0,28"}},
             {{"Imposto", "IVA"}, {"Taxa", "6"}, {"Incidencia", "2,78"}, {"Valor", "0,17"}}});
        // The reply says 13 and 6; the summary shows rates with two decimals, 13,00 and 6,00.
        QTest::newRow("Pos.IVA rows") << FakeBackend::ok(vatRows) << QStringList{"13,00", "6,00"};
        // A lost VAT request must not fail the reprint. The ticket reply has a VAT row for 6 %
        // only, hence the single rate.
        QTest::newRow("no Pos.IVA reply: the ticket's rows") << FakeBackend::drop() << QStringList{"6,00"};
        // A successful reply that holds nothing but a blank is treated like no reply at all.
        QTest::newRow("blank Pos.IVA reply: the ticket's rows") << FakeBackend::ok(" ") << QStringList{"6,00"};
    }

    void rebuildsTheReceipt()
    {
        QFETCH(FakeBackend::Reply, vatReply);
        QFETCH(QStringList, rates);
        FakeBackend backend;
        // QVERIFY returns from the test when it fails, so nothing below runs without a listening
        // back end.
        QVERIFY(backend.listenTrusted());
        backend.setMobReply("POS.Get", FakeBackend::ok(_ticketReply()));
        backend.setMobReply("Pos.IVA", vatReply);
        PosHistoryDocument document = PosHistoryDocument::fromRow(_historyRow);
        // Blanks are put around the ticket on purpose. The requests below must still ask for "15",
        // which shows that it is trimmed before it is sent.
        document.ticket = QStringLiteral(" 15 ");

        const auto outcome = run(PosHistoryReprint::rebuild(PosOperationTest::session(backend), document));
        // This check has to stay ahead of the dereference below, since a failed run has no receipt
        // to refer to.
        QVERIFY(outcome.ok());
        // A reference into outcome, so outcome must live as long as receipt is used.
        const PosInvoice &receipt = *outcome.value;
        const auto get = backend.mobRequests("POS.Get");
        // The ticket is asked for exactly once, even in the rows where the VAT request fails.
        QCOMPARE(get.size(), 1);
        QCOMPARE(get.first().elementText("Version"), "2.0");
        QCOMPARE(get.first().elementText("Query"), "15");
        // This holds for the dropped reply too: the fake records a request even when it does not
        // answer it.
        QCOMPARE(backend.mobRequests("Pos.IVA").first().elementText("Query"), "15");

        // Four rows came back, but the head and the VAT row are not sold lines and must not become
        // items.
        QCOMPARE(receipt.items.size(), 2);
        QCOMPARE(receipt.items.at(1).description, "Água 0,5 L");
        QCOMPARE(_rates(receipt), rates);
        QCOMPARE(receipt.customer.name, "Maria Fernandes");
        QCOMPARE(receipt.creditReference, "FS A/12");
        QCOMPARE(receipt.creditReason, "Devolução");
        // The table is optional. The empty fallback turns a missing one into a failed comparison
        // instead of an access to an empty optional.
        QCOMPARE(receipt.table.value_or(QString()), "4");
    }

    // A reprint says it is one under its title on the screen and PDF sheet,
    // the 58 mm text and the 80 mm ticket; the document as first issued
    // does not.
    void theCopyIsMarkedOnEveryLayout()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply("POS.Get", FakeBackend::ok(_ticketReply()));
        backend.setMobReply("Pos.IVA", FakeBackend::drop());
        const auto outcome = run(
            PosHistoryReprint::rebuild(PosOperationTest::session(backend), PosHistoryDocument::fromRow(_historyRow)));
        QVERIFY(outcome.ok());
        // A copy, not a reference, because the loop below switches secondCopy on it.
        PosInvoice receipt = *outcome.value;
        const QString mark = QStringLiteral("2.ª VIA");
        // Both values run through the same checks. With true alone, a layout that printed the mark
        // on every document would pass as well.
        for (const bool copy : {true, false}) {
            receipt.secondCopy = copy;
            const QStringList text = PosInvoicePortugalTextFormatter::format(receipt, PosDocumentLanguage::none);
            // The title is centred, so the pattern allows blanks around it but no other text on
            // the line. indexOf() gives -1 when no line matches, and the check below stops the
            // test before -1 + 1 would point at the first line.
            const qsizetype title = text.indexOf(QRegularExpression(QStringLiteral("^\\s*DEVOLUCAO BALCAO\\s*$")));
            QVERIFY(title >= 0);
            // The mark must be the very next line, not just somewhere in the text. value() gives
            // an empty string past the end, so a title on the last line counts as unmarked.
            QCOMPARE(text.value(title + 1).trimmed() == mark, copy);
            QStringList sheet;
            // The sheet is a list of blocks with cells. Their texts are flattened into one list,
            // in which contains() looks for a cell that is exactly the mark.
            for (const PosInvoiceSheet::Block &block :
                 PosInvoiceSheet::build(receipt, PosInvoiceSheet::Target::pdf, false, PosDocumentLanguage::none)) {
                for (const PosInvoiceSheet::Text &cell : block.cells)
                    sheet.append(cell.text);
            }
            QCOMPARE(sheet.contains(mark), copy);
            const QByteArray ticket =
                ThermalPrintBuilder::buildInvoice(receipt, PrinterPaperSize::mm80, PosDocumentLanguage::none);
            // The ticket is printer bytes and not UTF-8: ª is the single byte 0xAA, where UTF-8
            // would need 0xC2 0xAA. The blank after \xaa also ends the hex escape, which would
            // otherwise take in any hex digit that followed.
            QCOMPARE(ticket.contains("2.\xaa VIA"), copy);
        }
    }

    // The receipt's e-mail asks for the document by its internal id: the
    // one the ticket reply names, and only without one the ticket number.
    void theInternalIdIsTheDocumentTheServerReadBack_data()
    {
        // The fallback value 15 is the ticket number. A Documento that is filled but not numeric,
        // such as "FS A/3", is passed over just like a missing one.
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("internalId");
        QTest::newRow("named") << "5014" << "5014";
        QTest::newRow("not a number") << "FS A/3" << "15";
        // A null QString, not an empty one: the test uses isNull() to decide whether to leave the
        // key out of the reply altogether.
        QTest::newRow("none") << QString() << "15";
    }

    void theInternalIdIsTheDocumentTheServerReadBack()
    {
        QFETCH(QString, documento);
        QFETCH(QString, internalId);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        Row head{{"Talao", "15"}, {"Tipo_Documento", "NC"}, {"Serie", "A"}, {"Numero_Documento", "3"},
                 {"ATCUD", "JJ2K-3"}, {"Valor_Total", "5,35"}};
        // Leaves the key out when the column is null, so the "none" row tests an absent field and
        // not an empty one.
        if (!documento.isNull())
            head.insert(QStringLiteral("Documento"), documento);
        backend.setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows(
                                           {head, Row{{"Referencia", "PN01"}, {"Descricao", "Pastel de nata"},
                                                      {"Quantidade", "2"}, {"Preco_Venda", "1,20"},
                                                      {"Valor_Linha_Total", "2,40"}, {"Taxa_Imposto", "13"}}})));
        backend.setMobReply("Pos.IVA", FakeBackend::drop());
        const auto outcome = run(
            PosHistoryReprint::rebuild(PosOperationTest::session(backend), PosHistoryDocument::fromRow(_historyRow)));
        QVERIFY(outcome.ok());
        // An id that was never set compares as an empty string and fails, since every data row
        // expects a number.
        QCOMPARE(outcome.value->internalId.value_or(QString()), internalId);
    }

    // A reprint is headed as the document the server read back: an invoice
    // (FT) as an invoice, a simplified invoice as one.
    void theTitleNamesTheDocumentReadBack_data()
    {
        // The type column goes into the ticket head and the history row alike; the title is the
        // heading expected on the receipt.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("invoice") << "FT" << "FATURA";
        QTest::newRow("simplified invoice") << "FS" << "FATURA SIMPLIFICADA";
    }

    void theTitleNamesTheDocumentReadBack()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const Row head{{"Talao", "107"},       {"Tipo_Documento", type},   {"Serie", "A"},
                       {"Numero_Documento", "353"}, {"ATCUD", "JJ37KX-353"}, {"Valor_Total", "11,51"}};
        backend.setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows(
                                           {head, Row{{"Referencia", "PAD08"}, {"Descricao", "Pão de forma"},
                                                      {"Quantidade", "3"}, {"Valor", "2,07"},
                                                      {"Valor_Linha_Total", "6,20"}, {"Taxa_Imposto", "6"}}})));
        // One VAT row that matches the line: 6 % of 5,85 is 0,351, given as 0,35, and 5,85 + 0,35
        // = 6,20.
        backend.setMobReply("Pos.IVA", FakeBackend::ok(FakeBackend::mobRows(
                                           {{{"Imposto", "IVA"}, {"Taxa", "6"}, {"Incidencia", "5,85"},
                                             {"Valor", "0,35"}}})));
        // The history row is the ticket head plus a customer name, so both sources agree on type,
        // series and number.
        Row history = head;
        history.insert(QStringLiteral("Nome"), QStringLiteral("Walk Teste, Lda."));
        const auto outcome =
            run(PosHistoryReprint::rebuild(PosOperationTest::session(backend), PosHistoryDocument::fromRow(history)));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->title, title);
        // None of the rows carries a finished unique id, so it is put together from type, series
        // and number: "FT A/353" for the first data row.
        QCOMPARE(outcome.value->uniqueId, type + QStringLiteral(" A/353"));
    }

    // Two ways to have no ticket: the request gets no answer, or it succeeds with only white
    // space. Both must end in the same error.
    void noTicketReplyFails_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::newRow("none") << FakeBackend::drop();
        QTest::newRow("blank") << FakeBackend::ok("\n ");
    }

    void noTicketReplyFails()
    {
        QFETCH(FakeBackend::Reply, reply);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply("POS.Get", reply);
        // Unlike the VAT rows, the ticket reply has no substitute, so its absence fails the whole
        // rebuild with a FormatException.
        const auto failure = TestSupport::failure<FormatException>(
            PosHistoryReprint::rebuild(PosOperationTest::session(backend), PosHistoryDocument::fromRow(_historyRow)));
        // The message names the ticket from the history row, which tells the user which document
        // could not be fetched.
        QCOMPARE(failure.message(), "Sem resposta ao buscar o talao 15");
        // Fixes the order of the requests: Pos.IVA is asked for only once a usable ticket reply is
        // there. No reply is set for it above because none should be needed.
        QVERIFY(backend.mobRequests("Pos.IVA").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPosHistoryReprint)
#include "tst_pos_history_reprint.moc"
