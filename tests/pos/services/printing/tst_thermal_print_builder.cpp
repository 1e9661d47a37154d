// The ESC/POS bytes of receipts and text tickets: golden files for a set of
// receipts, the 80 mm layout's own rules, code pages and raster reports.
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "pos/services/invoice/pos_invoice_sheet.h"
#include "pos/services/printing/escpos_generator.h"
#include "pos/services/printing/thermal_print_builder.h"
#include "sample_receipts.h"
#include "support/brevant_config.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

namespace {

// Golden files live beside this test; BREVANT_UPDATE_GOLDENS=1 rewrites them
// (scripts/update_receipt_goldens.sh).
QString _goldenDir()
{
    const QString root = qEnvironmentVariable("BREVANT_SOURCE_DIR");
    if (!root.isEmpty())
        return root + QStringLiteral("/tests/pos/services/golden");
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/golden");
}

bool _updating()
{
    return qEnvironmentVariable("BREVANT_UPDATE_GOLDENS") == QLatin1String("1");
}

// The first differing byte, with some context, for a readable failure.
QString _firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const auto around = [at](const QByteArray &bytes) {
        const qsizetype from = std::max<qsizetype>(0, at - 24);
        return QString::fromLatin1(bytes.mid(from, 48).toHex(' '));
    };
    return QStringLiteral("sizes %1 and %2, first difference at byte %3\n actual:   %4\n expected: %5")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(around(actual), around(expected));
}

const QByteArray _reset("\x1b@", 2);

} // namespace

class TestThermalPrintBuilder : public QObject {
    Q_OBJECT

private slots:
    void goldenReceipts_data();
    void goldenReceipts();
    void everyTicketSelectsItsTableFirst_data();
    void everyTicketSelectsItsTableFirst();
    void receiptPrintsCharactersOutsideLatin1();
    void eightyMillimetreLayoutRules();
    void paperAndPreviewNameOneCustomerAndDay_data();
    void paperAndPreviewNameOneCustomerAndDay();
    void textTicketAsTextOrRaster();
};

void TestThermalPrintBuilder::goldenReceipts_data()
{
    QTest::addColumn<int>("index");
    const QList<SampleReceipts::Golden> goldens = SampleReceipts::goldens();
    for (qsizetype i = 0; i < goldens.size(); ++i)
        QTest::newRow(qPrintable(goldens[i].name)) << int(i);
}

void TestThermalPrintBuilder::goldenReceipts()
{
    QFETCH(int, index);
    if (BrevantConfig::receiptCertificateNumber() != QLatin1String("0000")
        || BrevantConfig::receiptBrandLine() != QLatin1String("Brevant - www.brevant.example"))
        QSKIP("The golden files are made with the default certificate number and brand line.");
    const SampleReceipts::Golden golden = SampleReceipts::goldens().at(index);
    const QByteArray bytes = ThermalPrintBuilder::buildInvoice(golden.invoice, golden.paper, golden.language,
                                                                      golden.profile);
    const QString path = _goldenDir() + u'/' + golden.name + QStringLiteral(".bin");
    if (_updating()) {
        QDir().mkpath(_goldenDir());
        QFile out(path);
        QVERIFY2(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size(), qPrintable(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        QFAIL(qPrintable(
            QStringLiteral("golden file missing: %1 (scripts/update_receipt_goldens.sh makes it)").arg(path)));
    const QByteArray expected = file.readAll();
    QVERIFY2(bytes == expected, qPrintable(golden.name + QStringLiteral(": ") + _firstDifference(bytes, expected)));
}

void TestThermalPrintBuilder::everyTicketSelectsItsTableFirst_data()
{
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("80 mm receipt") << true << int(PrinterPaperSize::mm80) << "default" << QByteArray("\x1b@\x1bt\x10");
    QTest::newRow("58 mm receipt, CP858")
        << true << int(PrinterPaperSize::mm58) << "cp858" << QByteArray("\x1b@\x1bt\x13");
    QTest::newRow("text ticket") << false << int(PrinterPaperSize::mm58) << "default" << QByteArray("\x1b@\x1bt\x10");
}

// The printer keeps the table of the previous ticket (or its power-on
// table) unless told; the reset is followed by the profile's table.
void TestThermalPrintBuilder::everyTicketSelectsItsTableFirst()
{
    QFETCH(bool, receipt);
    QFETCH(int, paper);
    QFETCH(QString, profile);
    QFETCH(QByteArray, start);
    const EscPosProfile chosen = *EscPosProfile::fromName(profile);
    const QByteArray bytes = receipt
        ? ThermalPrintBuilder::buildInvoice(SampleReceipts::simpleSale(), PrinterPaperSize(paper),
                                                   PosDocumentLanguage::none, chosen)
        : ThermalPrintBuilder::buildText({QStringLiteral("Total 12,50 €")}, PrinterPaperSize(paper), chosen);
    QVERIFY(bytes.startsWith(start));
    // Ends with a feed of 3, the generator's feed of 5 and a full cut.
    QVERIFY(bytes.endsWith(QByteArray("\x1b"
                                      "d\x03\x1b"
                                      "d\x05\x1dV\x00",
                                      9)));
}

// Once refused the whole print; now the table's own character or the
// nearest one prints.
void TestThermalPrintBuilder::receiptPrintsCharactersOutsideLatin1()
{
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.items[0].description = QStringLiteral("Bolo “rei” – 5 € … Łódź 東");
    const QByteArray wpc = ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm80,
                                                                    PosDocumentLanguage::none);
    QVERIFY(wpc.contains(QByteArray("Bolo \x93rei\x94 \x96 5 \x80 \x85 L\xf3"
                                    "dz ?")));
    const QByteArray dos = ThermalPrintBuilder::buildInvoice(
        invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none, EscPosProfile::cp858Profile());
    QVERIFY(dos.contains(QByteArray("Bolo \"rei\" - 5 \xd5 ... L\xa2"
                                    "dz ?")));
}

void TestThermalPrintBuilder::paperAndPreviewNameOneCustomerAndDay_data()
{
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("printedNif");
    QTest::addColumn<QString>("shownNif");
    const QDateTime evening(QDate(2026, 12, 17), QTime(23, 59, 30));
    QTest::newRow("Portuguese number") << " 234567899 " << evening << "234567899"
                                       << "PT 234567899";
    QTest::newRow("written with its country") << "PT234567899" << evening << "PT234567899"
                                              << "PT234567899";
    QTest::newRow("foreign number") << "DE811907980" << QDateTime(QDate(2026, 1, 2), QTime(0, 0)) << "DE811907980"
                                    << "DE811907980";
    QTest::newRow("no number") << " " << evening << QString() << QString();
}

// The printed paper (58 and 80 mm) and the preview write the customer's
// tax number and the date each in their own form: the number as the
// document carries it and "17/12/2026" on paper; "PT " before a Portuguese
// number and "2026-12-17" on screen and in the PDF. They name the same
// number and the same day.
void TestThermalPrintBuilder::paperAndPreviewNameOneCustomerAndDay()
{
    QFETCH(QString, nif);
    QFETCH(QDateTime, date);
    QFETCH(QString, printedNif);
    QFETCH(QString, shownNif);
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.customer = {QStringLiteral("Ana Lopes"), nif};
    invoice.date = date;

    QStringList preview;
    for (const PosInvoiceSheet::Block &block :
         PosInvoiceSheet::build(invoice, PosInvoiceSheet::Target::paper, false, PosDocumentLanguage::none)) {
        for (const PosInvoiceSheet::Text &cell : block.cells)
            preview.append(cell.text);
    }
    const QStringList narrow = PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none);
    const QString wide = QString::fromLatin1(
        ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none));

    const QString shownDate = PosInvoiceSheet::date(date);
    const QString printedDate = PosInvoicePortugalTextFormatter::paperDate(date);
    QCOMPARE(QDate::fromString(shownDate, Qt::ISODate), date.date());
    QCOMPARE(QDate::fromString(printedDate, QStringLiteral("dd/MM/yyyy")), date.date());
    QVERIFY(preview.contains(shownDate));
    QCOMPARE(narrow.filter(printedDate).size(), 1);
    QVERIFY(narrow.filter(printedDate).first().startsWith(QStringLiteral("Data")));
    QVERIFY(wide.contains(QStringLiteral("Data: ") + printedDate));

    // The line after the customer's name; the company header has a "NIF: "
    // line of its own.
    const auto afterName = [](const QStringList &lines, const QString &name) {
        const qsizetype at = lines.indexOf(name);
        return at >= 0 && at + 1 < lines.size() ? lines[at + 1] : QString();
    };
    const QString nifLine = QStringLiteral("NIF: ");
    const QString shownLine = afterName(preview, QStringLiteral("Ana Lopes"));
    const QString printedLine = afterName(narrow, QStringLiteral("ANA LOPES"));
    const QString companyLine = QStringLiteral("NIF: 500 123 456");
    if (printedNif.isEmpty()) {
        QVERIFY(!shownLine.startsWith(nifLine));
        QVERIFY(!printedLine.startsWith(nifLine));
        QCOMPARE(wide.count(nifLine), wide.count(companyLine));
        return;
    }
    QCOMPARE(shownLine, nifLine + shownNif);
    QCOMPARE(printedLine, nifLine + printedNif);
    QCOMPARE(wide.count(nifLine + printedNif), 1);
    QCOMPARE(wide.count(nifLine), wide.count(companyLine) + 1);
    QCOMPARE(PosInvoicePortugalTextFormatter::paperTaxNumber(nif), printedNif);
    QCOMPARE(PosInvoiceSheet::countryPrefix(nif), shownNif);
    // One number: the screen only puts the country in front.
    QCOMPARE(shownNif == printedNif ? shownNif : shownNif.mid(3), printedNif);
}

void TestThermalPrintBuilder::eightyMillimetreLayoutRules()
{
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.items = {{"R1", "Arroz", "2", "1,5", "13.50", "3", "", ""}};
    QByteArray bytes = ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm80,
                                                                PosDocumentLanguage::none);
    // Quantity and rate with two decimals on 80 mm paper.
    QVERIFY(bytes.contains("Qtd. 2,00"));
    QVERIFY(bytes.contains("IVA 13,50%"));
    // The total in double height, label and amount.
    QVERIFY(bytes.contains(QByteArray("\x1d!\x01\x1c.\x1bt\x10TOTAL")));
    // QR module size: 6 for a table view by its type code only.
    const auto qrSide = [](const QByteArray &ticket) {
        const qsizetype at = ticket.indexOf(QByteArray("\x1dv0\x00", 4));
        return at < 0 ? -1 : uchar(ticket[at + 6]) | (uchar(ticket[at + 7]) << 8);
    };
    const int normal = qrSide(bytes);
    invoice.documentType = QStringLiteral("VM");
    const int table = qrSide(
        ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none));
    QVERIFY(normal > 0 && table > 0);
    QCOMPARE(table * 8, normal * 6);
    invoice.documentType = QStringLiteral("FS");
    invoice.title = QStringLiteral("VISUALIZACAO DE MESA");
    QCOMPARE(
        qrSide(ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none)),
        normal);
    // A code too wide for 58 mm paper is drawn with smaller modules.
    invoice.documentType = QStringLiteral("FS");
    const int narrow = qrSide(
        ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm58, PosDocumentLanguage::none));
    QVERIFY(narrow > 0 && narrow <= 384);
    // The submission footer is one line on 80 mm paper.
    QVERIFY(bytes.contains(QByteArray("Enviado para a AT \xe0s 2026-03-07 09:05:00\n")));
}

void TestThermalPrintBuilder::textTicketAsTextOrRaster()
{
    const QByteArray text = ThermalPrintBuilder::buildText(
        {QStringLiteral("Vendas do dia"), QStringLiteral("Total 12,50 €")}, PrinterPaperSize::mm80);
    QVERIFY(text.contains(QByteArray("Vendas do dia\n")));
    QVERIFY(text.contains(QByteArray("Total 12,50 \x80\n")));
    QVERIFY(!text.contains(QByteArray("\x1dv0", 3)));

    // Other scripts go as images, 32 lines an image, at the paper's width.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines.append(QStringLiteral("שורה %1").arg(i));
    const QByteArray raster = ThermalPrintBuilder::buildText(lines, PrinterPaperSize::mm58);
    QCOMPARE(raster.count(QByteArray("\x1dv0\x00", 4)), 2);
    const qsizetype at = raster.indexOf(QByteArray("\x1dv0\x00", 4));
    QCOMPARE(uchar(raster[at + 4]) | (uchar(raster[at + 5]) << 8), 384 / 8);

    // No lines: reset, table, feed and cut only.
    QCOMPARE(ThermalPrintBuilder::buildText({}, PrinterPaperSize::mm58),
             QByteArray("\x1b@\x1bt\x10\x1b"
                        "d\x03\x1b"
                        "d\x05\x1dV\x00",
                        14));
    // Right-to-left text is drawn from the right edge.
    const QImage image = ThermalPrintBuilder::reportRaster({QStringLiteral("שלום")}, 384);
    const auto darkColumns = [&image](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    QVERIFY(darkColumns(300, 384));
    QVERIFY(!darkColumns(0, 200));
}

QTEST_MAIN(TestThermalPrintBuilder)
#include "tst_thermal_print_builder.moc"
