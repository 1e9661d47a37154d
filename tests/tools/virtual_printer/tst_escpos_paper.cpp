// The virtual printer's reading of ESC/POS tickets, checked against the
// golden receipts: the 58 mm paper carries the 32-column text line for
// line, and every printed QR code reads back as the document's QR text.
#include "escpos_paper.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "pos/services/printing/thermal_print_builder.h"
#include "sample_receipts.h"

#include <QGuiApplication>
#include <QTest>

#ifdef BREVANT_HAVE_ZXING
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#endif

using Formatter = PosInvoicePortugalTextFormatter;

namespace {

// Builds receipts with the thermal print builder, has EscPosPaper read the bytes back into
// tickets, and compares these with the receipt's data and text layout. Both directions are tested
// together, so a failure may lie in the builder or in the reader. The paper width in dots, 576 for
// 80 mm and 384 otherwise, sets how a ticket is turned into text and limits the QR image.
int _dots(PrinterPaperSize paper)
{
    return paper == PrinterPaperSize::mm80 ? 576 : 384;
}

// Keeps the printed order and skips text lines; on a receipt the one image expected is the QR
// code.
QList<QImage> _images(const PaperTicket &ticket)
{
    QList<QImage> images;
    for (const PaperLine &line : ticket.lines) {
        if (line.isImage())
            images.append(line.image);
    }
    return images;
}

} // namespace

class TestEscPosPaper : public QObject {
    Q_OBJECT

private slots:
    void receiptsReadBack_data();
    void receiptsReadBack();
    void narrowPaperCarriesTheTextLineForLine();
    void renderedPaper();
};

void TestEscPosPaper::receiptsReadBack_data()
{
    QTest::addColumn<int>("index");
    const QList<SampleReceipts::Golden> goldens = SampleReceipts::goldens();
    // A row carries just the index, and the test fetches the list again, so goldens() has to
    // return the same order on each call.
    for (qsizetype i = 0; i < goldens.size(); ++i)
        QTest::newRow(qPrintable(goldens[i].name)) << int(i);
}

void TestEscPosPaper::receiptsReadBack()
{
    QFETCH(int, index);
    const SampleReceipts::Golden golden = SampleReceipts::goldens().at(index);
    const QByteArray bytes = ThermalPrintBuilder::buildInvoice(golden.invoice, golden.paper, golden.language,
                                                                      golden.profile);
    const QList<PaperTicket> tickets = EscPosPaper::read(bytes);
    QCOMPARE(tickets.size(), 1);
    // The receipt must come back as one ticket that ends in a cut, not as loose pieces.
    QVERIFY(tickets.first().cut);
    const QString text = tickets.first().toText(_dots(golden.paper));
    // Whatever the table, the text comes back in its own characters.
    QVERIFY(text.contains(QStringLiteral("Pão de centeio")) || text.contains(QStringLiteral("Café")));
    // A question mark is the usual substitute for a character that could not be encoded, so the
    // sample receipts must contain none of their own.
    QVERIFY(!text.contains(u'?'));
    const QList<QImage> images = _images(tickets.first());
    QCOMPARE(images.size(), 1);
    QVERIFY(images.first().width() <= _dots(golden.paper));
#ifdef BREVANT_HAVE_ZXING
    // One byte per pixel, as the Lum format below expects. Without the ZXing library the QR code
    // is checked only for its presence and width.
    const QImage gray = images.first().convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The reader looks straight into the pixels of gray, which must stay alive for the call. The
    // row length is passed because QImage pads rows to four bytes: 150 pixels take 152 bytes.
    const ZXing::Result result = ZXing::ReadBarcode(
        {gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine())}, hints);
    QVERIFY(result.isValid());
    // Every sample needs a QR text, since it is dereferenced here without a check.
    QCOMPARE(QString::fromStdString(result.text()), *golden.invoice.qrText);
#endif
}

void TestEscPosPaper::narrowPaperCarriesTheTextLineForLine()
{
    const PosInvoice invoice = SampleReceipts::foreignCustomer();
    const QByteArray bytes = ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm58,
                                                                      PosDocumentLanguage::frFr);
    const PaperTicket ticket = EscPosPaper::read(bytes).first();
    const Formatter::Layout layout = Formatter::layout(invoice, PosDocumentLanguage::frFr);
    QCOMPARE(ticket.lines.size(), layout.lines.size() + 8); // feeds of 3 and 5 at the end
    // The extra feeds come after the text, so one index serves both lists.
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        const PaperLine &line = ticket.lines[i];
        if (layout.lines[i] == Formatter::qrPlaceholder) {
            QVERIFY(line.isImage());
        } else if (i == layout.totalLine) {
            // The total row, large: label and amount in double height.
            QCOMPARE(line.text().simplified(), "TOTAL 158,00 EUR");
            QCOMPARE(line.runs.at(1).height, 2);
            QVERIFY(line.runs.at(1).bold);
            QCOMPARE(ticket.lines[i + 1].text(), "/ TOTAL TTC");
            // The line below is back to normal height, so the large print ends with the total row.
            QCOMPARE(ticket.lines[i + 1].runs.first().height, 1);
        } else {
            QCOMPARE(line.text(), layout.lines[i]);
            // A blank line has no runs and therefore no font to compare; it counts as the expected
            // one.
            QCOMPARE(line.runs.isEmpty() ? EscPosFont::b : line.runs.first().font, EscPosFont::b);
        }
    }
}

void TestEscPosPaper::renderedPaper()
{
    // Two print jobs in one stream: the reader has to split them into two tickets.
    const QByteArray bytes = ThermalPrintBuilder::buildInvoice(SampleReceipts::simpleSale(),
                                                                      PrinterPaperSize::mm80, PosDocumentLanguage::none)
        + ThermalPrintBuilder::buildText({"Relatório", "Total 5 €"}, PrinterPaperSize::mm80);
    const QList<PaperTicket> tickets = EscPosPaper::read(bytes);
    QCOMPARE(tickets.size(), 2);
    // Only the first two lines are compared, which leaves out whatever follows the text, such as
    // feeds.
    QCOMPARE(tickets[1].toText(576).split(u'\n').mid(0, 2), (QStringList{"Relatório", "Total 5 €"}));
    const QImage paper = tickets.first().render(576);
    QCOMPARE(paper.width(), 576 + 32);
    QVERIFY(paper.height() > 1000);
    int dark = 0;
    // Counts dark pixels, gray below 128, in the top 200 rows, so blank paper of the right size
    // does not pass.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < paper.width(); ++x)
            dark += qGray(paper.pixel(x, y)) < 128;
    QVERIFY(dark > 100); // the company header is drawn
}

QTEST_MAIN(TestEscPosPaper)
#include "tst_escpos_paper.moc"
