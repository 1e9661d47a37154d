// The sections both receipt layouts draw, and their text rules.
#include "pos/services/invoice/pos_invoice_sheet.h"
#include "sample_receipts.h"
#include "support/brevant_config.h"

#include <QTest>
#include <algorithm>

using namespace PosInvoiceSheet;

// Checks the list of blocks made by `build` and the small text functions behind it, before any
// layout draws them. A block has a kind, a size and cells of text, and the tests look at these
// alone.
class TestPosInvoiceSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionsFollowTheReceipt();
    void taxNumbersShowTheirCountry_data();
    void taxNumbersShowTheirCountry();
    void textRules();
};

// The blocks of both layouts: the same texts in the same order; the paper
// adds the currency.
void TestPosInvoiceSheet::sectionsFollowTheReceipt()
{
    // Flattens the blocks into their cell texts in drawing order. Blocks without cells, such as
    // gaps, add nothing, so an index in the result is a position among texts and not among blocks.
    const auto texts = [](const QList<Block> &blocks) {
        QStringList out;
        for (const Block &block : blocks) {
            for (const Text &cell : block.cells)
                out.append(cell.text);
        }
        return out;
    };
    const PosInvoice sale = SampleReceipts::saleWithDiscountAndChange();
    const QStringList paper = texts(build(sale, Target::paper, false, PosDocumentLanguage::none));
    const QStringList pdf = texts(build(sale, Target::pdf, false, PosDocumentLanguage::none));
    // The currency is part of the amount's own cell, as in "25,70 €", so it must not change the
    // number of texts.
    QCOMPARE(paper.size(), pdf.size());
    QVERIFY(paper.contains(QStringLiteral("25,70 \u20AC")));
    QVERIFY(pdf.contains(QStringLiteral("25,70")));
    // Change only out of the cash part: 30,05 paid for 25,70.
    const qsizetype change = pdf.indexOf(QStringLiteral("Troco"));
    QVERIFY(change > 0);
    // The amount is the cell right after its label: 30,05 - 25,70 = 4,35.
    QCOMPARE(pdf[change + 1], QStringLiteral("4,35"));
    QVERIFY(pdf.indexOf(QStringLiteral("Cartao debito")) < change);
    QVERIFY(pdf.contains(QStringLiteral("Emitente: Padaria Brevant, Lda")));
    // The brand line comes last and is read from the configuration, so a new brand text needs no
    // change here.
    QCOMPARE(pdf.last(), BrevantConfig::receiptBrandLine());

    // A delivery note: zero amounts, the fallback tax row, no payment.
    PosInvoice note = SampleReceipts::foreignCustomer();
    // Starts from a sale with an exempt item of 150,00, so there is an amount and a legal text for
    // the delivery note to leave out.
    note.documentType = QStringLiteral("TL");
    note.title = QStringLiteral("TALAO DE ENTREGA");
    const QList<Block> blocks = build(note, Target::paper, true, PosDocumentLanguage::none);
    const QStringList noteTexts = texts(blocks);
    QVERIFY(!noteTexts.contains(QStringLiteral("PAGAMENTO")));
    // `filter` finds the word inside longer texts, so a legal line fails the check whatever
    // follows its label.
    QVERIFY(noteTexts.filter(QStringLiteral("Lei")).isEmpty());
    QVERIFY(noteTexts.contains(QStringLiteral("150,00")) == false);
    // The title comes in capitals and is shown with a capital at the start of each word.
    QVERIFY(noteTexts.contains(QStringLiteral("Talao De Entrega")));

    // No QR text: no code and no gap for it; no ATCUD: no line.
    PosInvoice bare = SampleReceipts::simpleSale();
    // Both fields are optional values, and `reset` makes them absent instead of empty.
    bare.qrText.reset();
    bare.atcud.reset();
    const QList<Block> bareBlocks = build(bare, Target::pdf, true, PosDocumentLanguage::none);
    QVERIFY(std::none_of(bareBlocks.cbegin(), bareBlocks.cend(),
                         [](const Block &block) { return block.kind == Block::Kind::qr; }));
    QVERIFY(texts(bareBlocks).filter(QStringLiteral("ATCUD")).isEmpty());

    // In the PDF the thin rule under the tax header sits tight between it
    // and the first tax row, and the amounts follow the tax rows directly.
    const QList<Block> pdfBlocks = build(sale, Target::pdf, false, PosDocumentLanguage::none);
    // The thin rule is known only by its size, below 0.5. The first match is taken, so a thinner
    // rule added further up would be found in its place.
    const auto thin = std::find_if(pdfBlocks.cbegin(), pdfBlocks.cend(), [](const Block &block) {
        return block.kind == Block::Kind::rule && block.size < 0.5;
    });
    // The blocks on both sides are read next, so the rule may be neither the first nor the last
    // block.
    QVERIFY(thin != pdfBlocks.cbegin() && thin + 1 != pdfBlocks.cend());
    QCOMPARE((thin - 1)->kind, Block::Kind::columns);
    QCOMPARE((thin + 1)->kind, Block::Kind::columns);
    // The search starts at the thin rule, so rows of the earlier sections are passed over. The
    // block just before the first amount must be a tax row, with no rule or gap between them.
    const auto firstAmount = std::find_if(thin, pdfBlocks.cend(),
                                          [](const Block &block) { return block.kind == Block::Kind::row; });
    QVERIFY(firstAmount != pdfBlocks.cend());
    QCOMPARE((firstAmount - 1)->kind, Block::Kind::columns);
}

void TestPosInvoiceSheet::taxNumbersShowTheirCountry_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    // The last digit of a Portuguese number is a check digit. For 123456789 the first eight
    // digits, weighted from 9 down to 2, add up to 156. The remainder by 11 is 2, and 11 - 2 gives
    // the final 9.
    QTest::newRow("bare Portuguese") << "123456789"
                                     << "PT 123456789";
    // Only the outer blanks are trimmed, and the grouping inside the number is kept.
    QTest::newRow("bare Portuguese with blanks") << " 999 999 990 "
                                                 << "PT 999 999 990";
    QTest::newRow("already prefixed") << "PT 123456789"
                                      << "PT 123456789";
    // A number that has its prefix is left as written, so no blank is put in after it.
    QTest::newRow("prefixed without a blank") << "PT123456789"
                                              << "PT123456789";
    QTest::newRow("German") << "DE811907980"
                            << "DE811907980";
    QTest::newRow("Spanish") << "B12345678"
                             << "B12345678";
    // Nine digits alone are not enough: the check digit would have to be 9, so the number gets no
    // prefix.
    QTest::newRow("nine digits, not a Portuguese number") << "123456788"
                                                          << "123456788";
    QTest::newRow("Brazilian CNPJ") << "12.345.678/0001-95"
                                    << "12.345.678/0001-95";
}

void TestPosInvoiceSheet::taxNumbersShowTheirCountry()
{
    QFETCH(QString, number);
    // `QTEST` fetches the "shown" column itself, so only the input is fetched above.
    QTEST(countryPrefix(number), "shown");
}

void TestPosInvoiceSheet::textRules()
{
    // The dot is read as grouping and the comma as the decimal mark. The result has two decimals
    // and no grouping: "1.234,5" becomes 1234,50.
    QCOMPARE(rate(QStringLiteral("1.234,5")), QStringLiteral("1234,50%"));
    QCOMPARE(rate(QStringLiteral("23")), QStringLiteral("23,00%"));
    // A dash means no rate and gives an empty text, without a lone percent sign.
    QCOMPARE(rate(QStringLiteral(" - ")), QString());
    // Separators and blanks are removed at the ends only. A detail made of nothing else becomes
    // empty, as the next check shows.
    QCOMPARE(cleanDetail(QStringLiteral(" ,; Sem gelo ;, ")), QStringLiteral("Sem gelo"));
    QCOMPARE(cleanDetail(QStringLiteral("-- , .")), QString());

    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.title = QStringLiteral("FACTURA  RECIBO");
    // The doubled blank shrinks to one, and the capitals give way to one capital for each word.
    QCOMPARE(documentTitle(invoice), QStringLiteral("Factura Recibo"));
    invoice.company = {QString(), QString(), QString(), QString()};
    // A company with no data still gets one header line, so the header is never empty.
    QCOMPARE(companyHeaderLines(invoice), QStringList{QStringLiteral("Empresa")});
    // Without the unique number, the plain document number takes its place, trimmed.
    invoice.uniqueId.clear();
    invoice.documentNumber = QStringLiteral(" 15 ");
    QCOMPARE(documentNumber(invoice), QStringLiteral("15"));
    // An ATCUD that names itself is shown as written; any other is named.
    QCOMPARE(atcud(QStringLiteral(" JJ37KX-78 ")), QStringLiteral("ATCUD: JJ37KX-78"));
    QCOMPARE(atcud(QStringLiteral("atcud:JJ37KX-78")), QStringLiteral("atcud:JJ37KX-78"));
    QCOMPARE(atcud(QStringLiteral("ATCUD JJ37KX-78")), QStringLiteral("ATCUD JJ37KX-78"));
    // An invalid date gives an empty text. A valid one is written year first and loses its time.
    QCOMPARE(date(QDateTime()), QString());
    QCOMPARE(date(QDateTime(QDate(2025, 3, 7), QTime(10, 0))), QStringLiteral("2025-03-07"));

    // A second language doubles labels that differ, never equal ones.
    const auto labels = [](PosDocumentLanguage language) {
        QStringList out;
        for (const Block &block : build(SampleReceipts::simpleSale(), Target::paper, true, language)) {
            for (const Text &cell : block.cells)
                out.append(cell.text);
        }
        return out;
    };
    QVERIFY(labels(PosDocumentLanguage::esEs).contains(QStringLiteral("Data / Fecha")));
    QVERIFY(labels(PosDocumentLanguage::none).contains(QStringLiteral("Data")));
    // `contains` on a list compares whole texts, so a doubled "Subtotal / Subtotal" would not
    // pass.
    QVERIFY(labels(PosDocumentLanguage::enGb).contains(QStringLiteral("Subtotal")));
}

QTEST_GUILESS_MAIN(TestPosInvoiceSheet)
#include "tst_pos_invoice_sheet.moc"
