// The receipt PDF read back with poppler's tools: one page of the roll's
// width, its texts and totals, no ink in the margins, the fonts embedded.
// The program runs with the machine's fonts hidden (no data folders, a
// fontconfig that knows no font folder): the PDF's fonts are its own.
#include "pos/services/invoice/pos_invoice_pdf.h"
#include "sample_receipts.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one external program run. The exit code stays -1 unless the process finished, so a run
// that never started cannot pass a check for 0.
struct Tool {
    QString output;
    int exitCode = -1;
};

Tool _run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False both when the program cannot start and when 30 seconds pass. In the latter case the
    // QProcess destructor kills the program on return.
    if (!process.waitForFinished(30000))
        return {};
    return {QString::fromUtf8(process.readAllStandardOutput()), process.exitCode()};
}

// "Page size:      164.41 x 612.3 pts" and "Pages: 1" from pdfinfo.
QSizeF _pageSize(const QString &info)
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch match = size.match(info);
    // Without a match the size is -1 by -1, which fails the callers' width and height checks.
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

int _pages(const QString &info)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+([0-9]+)"));
    const QRegularExpressionMatch match = pages.match(info);
    // -1 keeps unreadable output apart from a real page count.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestPosInvoicePdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void onePageOfTheRollWidth_data();
    void onePageOfTheRollWidth();
    void manyItemsStayOnOnePage();

private:
    // Shared by both tests, so their file names must differ. The folder is removed with this
    // object unless initTestCase turns that off.
    QTemporaryDir _dir;
    bool _poppler = false;
};

// Qt Test calls this before the other tests, which rely on the folder being valid and on _poppler
// being set.
void TestPosInvoicePdf::initTestCase()
{
    QVERIFY(_dir.isValid());
    // BREVANT_KEEP_PDF=1 keeps the PDFs and pictures for a look.
    if (qEnvironmentVariableIsSet("BREVANT_KEEP_PDF")) {
        _dir.setAutoRemove(false);
        qInfo("PDFs kept in %s", qPrintable(_dir.path()));
    }
    _poppler = !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

void TestPosInvoicePdf::onePageOfTheRollWidth_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("texts");
    // The width is in points: 58 / 25.4 * 72 = 164.409, and for 80 mm 226.772.
    QTest::newRow("58 mm") << int(PosInvoicePdfPaperSize::mm58) << 164.41 << int(PosDocumentLanguage::none)
                           << QStringList{
                                  "Fatura Simplificada", "Documento: FS A/15",     "TOTAL EUR", "3,20", "PT 999999990",
                                  "ATCUD: JJ4N6Z7B-15",  "Processado por programa"};
    QTest::newRow("80 mm, in German too")
        << int(PosInvoicePdfPaperSize::mm80) << 226.77 << int(PosDocumentLanguage::deDe)
        << QStringList{"Factura Recibo", "TOTAL EUR / GESAMT EUR", "158,00", "DE811907980", "Totalmente pago"};
}

void TestPosInvoicePdf::onePageOfTheRollWidth()
{
    QFETCH(int, paper);
    QFETCH(double, width);
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    if (!_poppler)
        QSKIP("poppler-utils (pdftoppm, pdftotext, pdfinfo) is not installed: scripts/deps.sh installs it.");
    // The paper size also picks the sample receipt, so a row's expected texts must belong to the
    // receipt chosen here.
    const PosInvoice invoice = paper == int(PosInvoicePdfPaperSize::mm58) ? SampleReceipts::simpleSale()
                                                                          : SampleReceipts::foreignCustomer();
    QByteArray bytes;
    QVERIFY_THROWS_NO_EXCEPTION(bytes = PosInvoicePdf::build(invoice, PosInvoicePdfPaperSize(paper),
                                                             PosDocumentLanguage(PosDocumentLanguage::Value(language))));
    QVERIFY(bytes.startsWith("%PDF-"));
    const QString path = _dir.filePath(QStringLiteral("receipt_%1.pdf").arg(paper));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes to disk before the poppler tools open the file by path.
    file.close();

    const Tool info = _run(QStringLiteral("pdfinfo"), {path});
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(_pages(info.output), 1);
    const QSizeF page = _pageSize(info.output);
    // Exactly the roll's width, not the whole points nearest to it.
    QVERIFY2(qAbs(page.width() - width) < 0.005, qPrintable(info.output));
    QVERIFY(page.height() > 300);

    // Drawn at 72 dpi the picture is the page, one dot per point, and ink
    // reaches neither side margin.
    const Tool ppm = _run(QStringLiteral("pdftoppm"),
                          {"-r", "72", "-png", path, _dir.filePath(QStringLiteral("page"))});
    QCOMPARE(ppm.exitCode, 0);
    // pdftoppm adds a page number to the given prefix, hence the pattern. A second page would give
    // a second picture.
    const QStringList pictures = QDir(_dir.path()).entryList({QStringLiteral("page*.png")});
    QCOMPARE(pictures.size(), 1);
    const QImage image(_dir.filePath(pictures.first()));
    // The picture has whole dots while the page is 164.41 points wide, so 164 and 165 both pass.
    QVERIFY(qAbs(image.width() - width) <= 1);
    const int margin = paper == int(PosInvoicePdfPaperSize::mm58) ? 10 : 14;
    int inkTop = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Grey runs from 0 for black to 255 for white, so faint smoothed edges above 128 do
            // not count as ink.
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            if (inkTop < 0)
                inkTop = y;
            // One dot of slack is left for smoothing: at 164 dots and a margin of 10, ink may lie
            // from x = 9 to x = 154.
            QVERIFY2(x >= margin - 1 && x <= image.width() - margin,
                     qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
        }
    }
    // Also fails for a blank page, where inkTop is still -1.
    QVERIFY(inkTop >= 13);
    // Takes the picture out of the "page*.png" pattern. Otherwise the next row would find two
    // pictures and fail its count.
    QFile::rename(_dir.filePath(pictures.first()), _dir.filePath(QStringLiteral("picture_%1.png").arg(paper)));

    // The final "-" sends the text to standard output, where _run collects it.
    const Tool text = _run(QStringLiteral("pdftotext"), {"-layout", path, "-"});
    QCOMPARE(text.exitCode, 0);
    for (const QString &wanted : texts)
        QVERIFY2(text.output.contains(wanted), qPrintable(wanted + QStringLiteral(" not in:\n") + text.output));
    // Amounts in the PDF carry no currency sign.
    QVERIFY(!text.output.contains(QStringLiteral("\u20AC")));

    // Both faces, embedded.
    const Tool fonts = _run(QStringLiteral("pdffonts"), {path});
    for (const char *face : {"Roboto-Regular", "Roboto-Medium"}) {
        static const QRegularExpression embedded(QStringLiteral("\\s+yes\\s+\\S+\\s+\\S+"));
        // Matches by substring because an embedded subset's font name has a prefix before the face
        // name.
        const QStringList lines = fonts.output.split(u'\n').filter(QString::fromLatin1(face));
        QVERIFY2(!lines.isEmpty() && embedded.match(lines.first()).hasMatch(), qPrintable(fonts.output));
    }
}

void TestPosInvoicePdf::manyItemsStayOnOnePage()
{
    if (!_poppler)
        QSKIP("poppler-utils is not installed.");
    PosInvoice invoice = SampleReceipts::saleWithDiscountAndChange();
    // The index cycles through the first four items, which the sample must have, adding each of
    // them 30 times. The totals are left as they were, since only the page is checked.
    for (int i = 0; i < 120; ++i)
        invoice.items.append(invoice.items[i % 4]);
    QByteArray bytes;
    QVERIFY_THROWS_NO_EXCEPTION(
        bytes = PosInvoicePdf::build(invoice, PosInvoicePdfPaperSize::mm80, PosDocumentLanguage::none));
    const QString path = _dir.filePath(QStringLiteral("long.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const Tool info = _run(QStringLiteral("pdfinfo"), {path});
    QCOMPARE(_pages(info.output), 1);
    // Asks for over 2400 points, 20 for each added item, so the page must have grown with the list
    // instead of cutting it off.
    QVERIFY(_pageSize(info.output).height() > 120 * 20);
}

// Written out instead of using a QTEST_MAIN macro because the environment must be changed before
// QGuiApplication exists and fonts are first looked up. Exit code 2 means that this setup failed
// and no test ran.
int main(int argc, char **argv)
{
    // Declared before the application, so it is destroyed after it and the font configuration
    // stays in place for the whole run.
    QTemporaryDir bare;
    if (!bare.isValid())
        return 2;
    const QByteArray path = bare.path().toUtf8();
    qputenv("XDG_DATA_DIRS", path);
    qputenv("XDG_DATA_HOME", path);
    QFile config(bare.filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return 2;
    // The cache goes into the temporary folder as well, so it disappears with it.
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><cachedir>" + path
                 + "/cache</cachedir></fontconfig>\n");
    // The file must be complete on disk before fontconfig reads it.
    config.close();
    qputenv("FONTCONFIG_FILE", config.fileName().toUtf8());
    QGuiApplication app(argc, argv);
    TestPosInvoicePdf test;
    // qExec returns 0 when all tests pass, which becomes the program's exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pos_invoice_pdf.moc"
