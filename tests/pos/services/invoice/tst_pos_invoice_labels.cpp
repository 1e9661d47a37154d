// Receipt labels with an optional second document language.
#include "pos/services/invoice/pos_invoice_labels.h"

#include <QTest>

// Checks receipt labels in Portuguese alone and with a second language joined after " / ". The
// secondLanguage test runs once per row of secondLanguage_data, whose column names its QFETCH
// calls must repeat exactly, while everyLanguageHasEveryLabel sweeps the language list for gaps.
// Each test builds its own labels, so none depends on another's result.
class TestPosInvoiceLabels : public QObject {
    Q_OBJECT

private slots:
    void portugueseOnly();
    void secondLanguage_data();
    void secondLanguage();
    void everyLanguageHasEveryLabel();
};

void TestPosInvoiceLabels::portugueseOnly()
{
    const PosInvoiceLabels labels;
    QCOMPARE(labels.date(), "Data");
    QCOMPARE(labels.itemsSection(), "ARTIGOS / SERVIÇOS");
    QCOMPARE(labels.total(), "TOTAL EUR");
    // invoice() gives the second language's text only, so it has no value here although date()
    // still returns "Data".
    QVERIFY(!labels.invoice(PosInvoiceLabels::invoiceDate));
    QCOMPARE(labels.thermalTotal(), "TOTAL");
    QVERIFY(!labels.hasSecondDocumentTitle());
    // Without a second language even a known title yields an empty string, in step with
    // hasSecondDocumentTitle() being false.
    QCOMPARE(labels.documentTitle("FATURA SIMPLIFICADA"), "");
    QCOMPARE(labels.paymentStatusValue("Totalmente pago"), "Totalmente pago");
    // The second text is trimmed and compared without regard to case: "  iva " becomes "iva",
    // equals "IVA" and is dropped. A blank second text is dropped too, so no dangling " / " is
    // left.
    QCOMPARE(PosInvoiceLabels::dual("IVA", QStringLiteral("  iva ")), "IVA");
    QCOMPARE(PosInvoiceLabels::dual("Data", QStringLiteral("  ")), "Data");
}

void TestPosInvoiceLabels::secondLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("thermalTotal");
    // Unlike the other columns, this title is expected alone, without the Portuguese one in front.
    QTest::addColumn<QString>("simplified");
    QTest::addColumn<QString>("fullyPaid");
    QTest::newRow("Spanish") << int(PosDocumentLanguage::esEs) << "Data / Fecha"
                             << "IVA"
                             << "TOTAL"
                             << "Venta"
                             << "Totalmente pago / Totalmente pagado";
    QTest::newRow("English (US) from the en_GB row") << int(PosDocumentLanguage::enUs) << "Data / Date"
                                                     << "IVA / VAT"
                                                     << "TOTAL"
                                                     << "Simplified Invoice - Coupon"
                                                     << "Totalmente pago / Fully paid";
    QTest::newRow("Brazilian Portuguese") << int(PosDocumentLanguage::ptBr) << "Data"
                                          << "IVA"
                                          << "TOTAL"
                                          << "Fatura Simplificada"
                                          << "Totalmente pago";
    QTest::newRow("German (Austria)") << int(PosDocumentLanguage::deAt) << "Data / Datum"
                                      << "IVA / MwSt."
                                      << "TOTAL / GESAMT"
                                      << "Coupon"
                                      << "Totalmente pago / Vollständig bezahlt";
    // Only a fully equal text is dropped: "TOTAL TTC" merely begins with "TOTAL", so both are
    // kept.
    QTest::newRow("French") << int(PosDocumentLanguage::frBe) << "Data / Date"
                            << "IVA / TVA"
                            << "TOTAL / TOTAL TTC"
                            << "Coupon"
                            << "Totalmente pago / Entièrement payé";
    QTest::newRow("Basque") << int(PosDocumentLanguage::euEs) << "Data"
                            << "IVA / BEZa"
                            << "TOTAL / GUZTIRA"
                            << "Faktura sinplifikatua"
                            << "Totalmente pago / Guztiz ordainduta";
}

void TestPosInvoiceLabels::secondLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, date);
    QFETCH(QString, vat);
    QFETCH(QString, thermalTotal);
    QFETCH(QString, simplified);
    QFETCH(QString, fullyPaid);
    // The row carries the language as an int, which goes back through the Value enum to the
    // language class.
    const PosInvoiceLabels labels{PosDocumentLanguage(PosDocumentLanguage::Value(language))};
    QCOMPARE(labels.date(), date);
    QCOMPARE(labels.vat(), vat);
    QCOMPARE(labels.thermalTotal(), thermalTotal);
    // The leading space and lower case show that the title lookup ignores both.
    QCOMPARE(labels.documentTitle(" fatura simplificada"), simplified);
    QCOMPARE(labels.documentTitle("FACTURA RECIBO"), "FACTURA RECIBO");
    QCOMPARE(labels.paymentStatusValue("Totalmente pago"), fullyPaid);
    QCOMPARE(labels.paymentStatusValue(""), "");
    // A status without a translation comes back unchanged, with no separator added.
    QCOMPARE(labels.paymentStatusValue("Pago?"), "Pago?");
    QVERIFY(labels.hasSecondDocumentTitle());
}

void TestPosInvoiceLabels::everyLanguageHasEveryLabel()
{
    for (const PosDocumentLanguage language : PosDocumentLanguage::values()) {
        // none has no second texts, so the check below would fail for it.
        if (language == PosDocumentLanguage::none)
            continue;
        const PosInvoiceLabels labels(language);
        // Counts through the enum, so a key placed after invoiceTotalEur is not covered until this
        // bound moves. A missing text and an empty one fail alike through value_or.
        for (int key = PosInvoiceLabels::invoiceDate; key <= PosInvoiceLabels::invoiceTotalEur; ++key)
            QVERIFY(!labels.invoice(PosInvoiceLabels::Key(key)).value_or(QString()).isEmpty());
    }
    QCOMPARE(PosInvoiceLabels(PosDocumentLanguage::esEs).paymentStatusValue("pagamento parcial"),
             "pagamento parcial / Pago parcial");
}

QTEST_GUILESS_MAIN(TestPosInvoiceLabels)
#include "tst_pos_invoice_labels.moc"
