// The 32-column receipt text, its footers and the fiscal print check.
#include "platform/printer_link.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "sample_receipts.h"

#include <QTest>

using Formatter = PosInvoicePortugalTextFormatter;

namespace {

// Formats with no second language unless a test names one, so the expected rows are plain
// Portuguese by default.
QStringList _format(const PosInvoice &invoice, PosDocumentLanguage language = PosDocumentLanguage::none)
{
    return Formatter::format(invoice, language);
}

// The lines from the first one equal to `from` up to (without) the first
// one after it equal to `to`.
QStringList _between(const QStringList &lines, const QString &from, const QString &to)
{
    // A missing `from` gives an empty list, so the comparison that follows fails instead of
    // reading a wrong section. A missing `to` gives all lines to the end. The search for `to`
    // begins one past `start`, so both marks may be the same text.
    const qsizetype start = lines.indexOf(from);
    const qsizetype end = lines.indexOf(to, start + 1);
    return start < 0 ? QStringList() : lines.mid(start, end < 0 ? -1 : end - start);
}

// The separator fills the paper width of 32 columns. Tests compare whole lines, so a rule of any
// other length would not match.
QString _rule()
{
    return QString(32, u'-');
}

} // namespace

// Each slot formats one of the sample receipts, sometimes with a few fields changed, and compares
// whole lines including their padding. The slots ending in `_data` feed the slot of the same name,
// which runs once for each row.
class TestPosInvoicePortugalTextFormatter : public QObject {
    Q_OBJECT

private slots:
    void simpleSaleWhole();
    void everyLineFitsAndRulesNeverDouble();
    void wrappingAndCentring();
    void itemRows_data();
    void itemRows();
    void discountRows_data();
    void discountRows();
    void bilingualTotalsAndLabels();
    void creditNoteAndTableView();
    void footers();
    void fiscalPrintCheck_data();
    void fiscalPrintCheck();
};

void TestPosInvoicePortugalTextFormatter::simpleSaleWhole()
{
    // Centred lines are padded on the left only, by half the free columns rounded down:
    // "Processado por programa" has 23 characters, so (32 - 23) / 2 gives 4 blanks. The figures
    // agree with each other: 2,40 at 6% splits into 2,26 and 0,14, 0,80 at 23% into 0,65 and 0,15,
    // and 2,91 + 0,29 makes 3,20.
    const QStringList expected{
        "      Padaria Brevant, Lda",
        "       Rua das Flores, 12",
        "         4000-123 Porto",
        "        NIF: 500 123 456",
        _rule(),
        "      FATURA SIMPLIFICADA",
        _rule(),
        "Documento: FS A/15",
        "Data: 07/03/2026",
        _rule(),
        "CLIENTE",
        "CONSUMIDOR FINAL",
        "NIF: 999999990",
        _rule(),
        "P001 - Pão de centeio",
        "Qtd. 2                Preco 1,20",
        "IVA 6%                Valor 2,40",
        "B010 - Café",
        "Qtd. 1                Preco 0,80",
        "IVA 23%               Valor 0,80",
        _rule(),
        "IVA",
        "Incid.         Taxa%         IVA",
        "2,26            6,00        0,14",
        "0,65           23,00        0,15",
        "",
        "Sub Total                   2,91",
        "IVA                         0,29",
        "TOTAL                   3,20 EUR",
        _rule(),
        "PAGAMENTO",
        "Forma: Dinheiro",
        "Valor pago                  3,20",
        "Estado: Totalmente pago",
        _rule(),
        "       ATCUD: JJ4N6Z7B-15",
        "__POS_INVOICE_QR_CODE__",
        "    Processado por programa",
        "    Certificado n.º 0000/AT",
        "      Enviado para a AT às",
        "      2026-03-07 09:05:00",
        " Emitente: Padaria Brevant, Lda",
        "   NIF do emitente: 500123456",
        "  Rua das Flores, 12, 4000-123",
        "             Porto",
        "    Obrigado pela sua visita",
        " Brevant - www.brevant.example",
    };
    const Formatter::Layout layout = Formatter::layout(SampleReceipts::simpleSale(), PosDocumentLanguage::none);
    QCOMPARE(layout.lines, expected);
    // `totalLine` is an index into `lines`, so it has to move along with any row added above the
    // total.
    QCOMPARE(layout.lines.at(layout.totalLine), "TOTAL                   3,20 EUR");
}

void TestPosInvoicePortugalTextFormatter::everyLineFitsAndRulesNeverDouble()
{
    // Runs over each stored sample in its own language, since translated labels are longer and
    // more likely to pass the width.
    for (const SampleReceipts::Golden &golden : SampleReceipts::goldens()) {
        const QStringList lines = _format(golden.invoice, golden.language);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].size() <= 32 || lines[i] == Formatter::qrPlaceholder, qPrintable(lines[i]));
            // The first line has no line before it, so the check for doubled rules starts at index
            // 1.
            if (i > 0)
                QVERIFY2(!(lines[i] == _rule() && lines[i - 1] == _rule()), qPrintable(golden.name));
        }
    }
    // Notes followed by the tax summary: one rule between them.
    const QStringList lines = _format(SampleReceipts::saleWithDiscountAndChange());
    const qsizetype notes = lines.indexOf("Obs.: Entregar às 18h –");
    // The position must be above 0 because the next check starts one line earlier, at the rule
    // that opens the notes.
    QVERIFY(notes > 0);
    QCOMPARE(lines.mid(notes - 1, 5), (QStringList{_rule(), lines[notes], "“Parabéns, Rita!”", _rule(), "IVA"}));
    // No payment: one rule before the ATCUD line.
    const QStringList credit = _format(SampleReceipts::creditNote());
    // Two lines above the ATCUD line stands the total, then one rule. A credit note has no payment
    // section in between, so two sections that each bring a rule would meet here.
    const qsizetype atcud = credit.indexOf("       ATCUD: JJ4N6Z7B-15");
    QCOMPARE(credit.mid(atcud - 2, 2), (QStringList{"TOTAL                   0,80 EUR", _rule()}));
}

void TestPosInvoicePortugalTextFormatter::wrappingAndCentring()
{
    PosInvoice invoice = SampleReceipts::simpleSale();
    // The name has no blank to break at, so it is cut hard at the width: 70 characters give rows
    // of 32, 32 and 6. It is also put in upper case.
    invoice.customer = {QString(70, u'x'), "123456789"};
    QStringList lines = _format(invoice);
    qsizetype at = lines.indexOf("CLIENTE");
    QCOMPARE(lines.mid(at + 1, 4), (QStringList{QString(32, u'X'), QString(32, u'X'), "XXXXXX", "NIF: 123456789"}));

    // A name that reads as no name wraps to one empty line.
    invoice.customer = {"Cliente 0", "123456789"};
    lines = _format(invoice);
    at = lines.indexOf("CLIENTE");
    // The empty line stays in place, so the tax number is still the second line under the heading.
    QCOMPARE(lines.mid(at + 1, 2), (QStringList{"", "NIF: 123456789"}));

    // 22 characters in 32 columns leave 10 free, hence 5 blanks in front.
    QCOMPARE(Formatter::center("NAO E DOCUMENTO FISCAL", 32), "     NAO E DOCUMENTO FISCAL");
    // Text wider than the given width is cut to it and not wrapped: the first ten characters are
    // exactly "Processado".
    QCOMPARE(Formatter::center("Processado por programa", 10), "Processado");
    // A table number of 0 is not shown; another is, unwrapped.
    invoice.table = QStringLiteral(" 12 ");
    // The blanks around the number are trimmed before the label is put in front.
    QVERIFY(_format(invoice).contains("Mesa/Comanda: 12"));
}

void TestPosInvoicePortugalTextFormatter::itemRows_data()
{
    // The values of each row below are streamed in the order in which these columns are added.
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("quantity as the receipt holds it")
        << "1"
        << "23" << QStringList{"Qtd. 1                Preco 1,00", "IVA 23%               Valor 1,00"};
    // An empty quantity turns into "0,00", while a blank rate removes the whole left cell. The
    // amount keeps its place at the right edge: 22 blanks and the 10 characters of "Valor 1,00"
    // make 32.
    QTest::newRow("empty quantity and rate")
        << ""
        << " " << QStringList{"Qtd. 0,00             Preco 1,00", "                      Valor 1,00"};
    QTest::newRow("a rate of dashes counts as none")
        << "2,5"
        << "--" << QStringList{"Qtd. 2,5              Preco 1,00", "                      Valor 1,00"};
}

void TestPosInvoicePortugalTextFormatter::itemRows()
{
    QFETCH(QString, quantity);
    QFETCH(QString, rate);
    QFETCH(QStringList, rows);
    PosInvoice invoice = SampleReceipts::simpleSale();
    // The first field holds only punctuation, so the item line must read "Arroz" alone, with no
    // code and no dash. The detail text loses the commas, semicolons and blanks at its ends. The
    // exemption text is expected in every row, also in the one with a rate of 23.
    invoice.items = {{" ; ", "Arroz", quantity, "1,00", rate, "1,00", "  , extra queijo ;", "M07 isento"}};
    const QStringList lines = _format(invoice);
    const qsizetype at = lines.indexOf("Arroz");
    QVERIFY(at > 0);
    // Four lines follow the name: quantity with price, rate with value, the detail, and the legal
    // text.
    QCOMPARE(lines.mid(at + 1, 4), rows + QStringList({"extra queijo", "Lei: M07 isento"}));
}

void TestPosInvoicePortugalTextFormatter::discountRows_data()
{
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("shown");
    QTest::newRow("zero") << "0,00" << false;
    // A discount that cannot be read as a number counts as no discount, so neither row is printed.
    QTest::newRow("unreadable") << "abc" << false;
    QTest::newRow("grouped thousands") << "1.234,50" << true;
}

void TestPosInvoicePortugalTextFormatter::discountRows()
{
    QFETCH(QString, discount);
    QFETCH(bool, shown);
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.discount = discount;
    // The gross amount is set for every row of data, which shows that the discount alone decides
    // whether the gross row appears.
    invoice.grossSubtotal = "1236,41";
    const QStringList lines = _format(invoice);
    QCOMPARE(lines.contains("Total bruto              1236,41"), shown);
    // The label takes 9 columns and the other 23 are shared by blanks and the amount: "1.234,50"
    // has 8 characters, so 15 blanks stand before it. The amount is printed as it came, with its
    // grouping dot.
    QCOMPARE(lines.contains("Descontos" + QString(23 - discount.size(), u' ') + discount), shown);
}

void TestPosInvoicePortugalTextFormatter::bilingualTotalsAndLabels()
{
    const QStringList german = _format(SampleReceipts::foreignCustomer(), PosDocumentLanguage::deDe);
    // A label past 18 characters goes on with its translation below; one
    // that fits stays whole.
    QCOMPARE(_between(german, "Subtotal                  156,50", "TOTAL                 158,00 EUR"),
             (QStringList{"Subtotal                  156,50", "/ Zwischensumme", "Impostos / Steuern          1,50"}));
    const qsizetype total = german.indexOf("TOTAL                 158,00 EUR");
    QVERIFY(total > 0);
    // The total is split even though "TOTAL / GESAMT" has only 14 characters, so the limit of 18
    // does not apply to this row.
    QCOMPARE(german[total + 1], "/ GESAMT");
    // Item rows are repeated as a whole in the second language instead of joining both labels. The
    // legal text is joined and then wrapped: its first row has 31 characters, and "do" would take
    // it to 34.
    QCOMPARE(_between(german, "Qtd. 1              Preco 150,00", "B010 - Café"),
             (QStringList{"Qtd. 1              Preco 150,00", "Menge 1             Preis 150,00",
                          "IVA 0%              Valor 150,00", "MwSt. 0%           Betrag 150,00",
                          "Lei / Gesetz: M16 - Artigo 14.º", "do RITI"}));
    // The joined heading has 36 characters and wraps at a blank, which leaves the slash at the end
    // of the first row. The column heads get a row for each language in cells of 12, 8 and 12
    // columns, so the first German head is cut after 12 characters.
    QCOMPARE(_between(german, "RESUMO DE IMPOSTOS /", "150,00          0,00        0,00"),
             (QStringList{"RESUMO DE IMPOSTOS /", "STEUERÜBERSICHT", "Incid.         Taxa%         IVA",
                          "Bemessungsgr   Satz%       MwSt."}));
    QVERIFY(german.contains("Estado / Status: Totalmente pago"));
    // The simplified title's second name only when it differs.
    QVERIFY(_format(SampleReceipts::simpleSale(), PosDocumentLanguage::enGb).contains("  Simplified Invoice - Coupon"));
    // The second name differs from the title only in the case of its letters, so it counts as
    // equal and the title is printed once.
    QCOMPARE(_format(SampleReceipts::simpleSale(), PosDocumentLanguage::ptBr).count("      FATURA SIMPLIFICADA"), 1);
    QVERIFY(!_format(SampleReceipts::simpleSale(), PosDocumentLanguage::ptBr).contains("      Fatura Simplificada"));
    // Without a second language the total is one row.
    const QStringList portuguese = _format(SampleReceipts::foreignCustomer());
    const qsizetype single = portuguese.indexOf("TOTAL                 158,00 EUR");
    // The rule directly under the total proves that no translation row was added.
    QCOMPARE(portuguese[single + 1], _rule());
}

void TestPosInvoicePortugalTextFormatter::creditNoteAndTableView()
{
    const QStringList credit = _format(SampleReceipts::creditNote());
    // The original document and the reason belong to the customer block. "Motivo: Artigo trocado
    // por engano" would take 33 columns, one too many, so its last word moves down.
    QCOMPARE(_between(credit, "CLIENTE", _rule()),
             (QStringList{"CLIENTE", "ANA LOPES", "NIF: 123456789", "Doc. origem: FS A/15",
                          "Motivo: Artigo trocado por", "engano"}));
    QVERIFY(!credit.contains("PAGAMENTO"));

    // Turns the sale into a table view, which has neither a unique number nor a QR text.
    PosInvoice table = SampleReceipts::simpleSale();
    table.documentType = "VM";
    table.title = "VISUALIZACAO DE MESA";
    table.uniqueId.clear();
    table.qrText.reset();
    const QStringList lines = _format(table);
    QVERIFY(lines.contains("     NAO E DOCUMENTO FISCAL"));
    // The label stays when there is no number, without a trailing blank.
    QVERIFY(lines.contains("Documento:"));
    QVERIFY(!lines.contains(Formatter::qrPlaceholder));
}

void TestPosInvoicePortugalTextFormatter::footers()
{
    // With 48 columns the same two texts of 23 characters get (48 - 23) / 2 = 12 blanks. The width
    // is a parameter, so the footers also serve wider paper.
    QCOMPARE(
        Formatter::footerCertificationLines(48),
        (QStringList{QString(12, u' ') + "Processado por programa", QString(12, u' ') + "Certificado n.º 0000/AT"}));
    // The closing full stop is dropped. That leaves 40 characters, which fit on one line of 48
    // with 4 blanks in front.
    QCOMPARE(Formatter::footerAtSubmissionLines("Enviado para a AT às 2026-03-07 09:05:00.", 48, true),
             QStringList{"    Enviado para a AT às 2026-03-07 09:05:00"});
    // Text read as Latin-1 on its way, a day-first date, and a bare phrase.
    QCOMPARE(Formatter::footerAtSubmissionLines("Enviado para a AT \u00C3\u00A0s 07/03/2026   09:05:00", 32),
             (QStringList{"      Enviado para a AT às", "      07/03/2026 09:05:00"}));
    // The phrase is recognised in any case, with doubled blanks and without the accent, and is
    // then written in its standard form. Whatever follows it goes on the second line, even if it
    // is no date.
    QCOMPARE(Formatter::footerAtSubmissionLines("ENVIADO  PARA A at as ontem.", 32),
             (QStringList{"      Enviado para a AT às", "             ontem"}));
    // Nothing follows the phrase, so no empty second line may appear.
    QCOMPARE(Formatter::footerAtSubmissionLines("Enviado para a AT às", 32, true),
             QStringList{"      Enviado para a AT às"});
    // A label already present is rewritten in its standard form and not put in front a second
    // time.
    QCOMPARE(Formatter::atcudLine(" atcud : JJ4N-1"), "ATCUD: JJ4N-1");
    QCOMPARE(Formatter::atcudLine("JJ4N-1"), "ATCUD: JJ4N-1");
}

void TestPosInvoicePortugalTextFormatter::fiscalPrintCheck_data()
{
    // Names the change that the test makes to a complete sale. The names must match the texts
    // compared in `fiscalPrintCheck`.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message"); // empty: printing goes ahead
    const QString tail = ". Atualize os dados pelo GetPOS 2.0 antes de imprimir.";
    QTest::newRow("complete") << ""
                              << "";
    // One message lists every missing part in a fixed order. The emptied company counts twice,
    // once for its header and once for its tax number. The date is cleared too but is not listed.
    QTest::newRow("all missing") << "all"
                                 << "Impressao fiscal bloqueada: faltam uNike, cabecalho da empresa, NIF do emitente, "
                                    "nome do cliente"
            + tail;
    // A date the server did not name is left off the receipt; it stops no print.
    QTest::newRow("no date from the server") << "no date"
                                             << "";
    // The same gaps as in "all missing" are let through here, because the document type alone
    // takes the receipt out of the check.
    QTest::newRow("table view is not fiscal") << "table"
                                              << "";
    QTest::newRow("QR not from the tax authority") << "foreign qr"
                                                   << "";
}

void TestPosInvoicePortugalTextFormatter::fiscalPrintCheck()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    PosInvoice invoice = SampleReceipts::simpleSale();
    if (change == "all" || change == "table") {
        // Placeholders count as missing: a lone dash for the unique number and the word "null" for
        // the customer's name.
        invoice.uniqueId = " - ";
        invoice.company = {};
        invoice.customer = {"null", "123"};
    }
    if (change == "all" || change == "table" || change == "no date")
        invoice.date = {};
    if (change == "table")
        invoice.documentType = " vm ";
    if (change == "foreign qr")
        invoice.qrText = "B:1*A:2";
    try {
        Formatter::validateFiscalPrint(invoice);
        // Reached only if the check did not throw, which is right only for the rows with an empty
        // message.
        QVERIFY2(message.isEmpty(), "expected a refusal");
    } catch (const PrinterException &error) {
        // A refusal that was not expected fails here too, since its text is compared with an empty
        // message.
        QCOMPARE(error.message(), message);
    }
}

// Runs without a GUI application, as only text is produced. The class is declared in a source
// file, so the generated moc file has to be included below it.
QTEST_GUILESS_MAIN(TestPosInvoicePortugalTextFormatter)
#include "tst_pos_invoice_portugal_text_formatter.moc"
