// The stock scan page: which reads count as scans, the quantity each scan
// carries, continuous and single reading. Camera frames are pictures drawn
// with ZXing's writer and decoded with its reader, as a camera source would.
#define ZX_USE_UTF8 1
#include "platform/barcode_scanner.h"
#include "screens/pos/stock/pos_stock_scan_dialog.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#ifdef BREVANT_HAVE_ZXING
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#endif

namespace {

#ifdef BREVANT_HAVE_ZXING
// A picture of one EAN-13 code on white; a blank code gives a white picture.
QImage _picture(const QString &code)
{
    QImage image(420, 200, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    if (code.isEmpty())
        return image;
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::EAN13).encode(code.toStdString(), 380, 160);
    for (int row = 0; row < bits.height(); ++row) {
        for (int column = 0; column < bits.width(); ++column) {
            if (bits.get(column, row))
                image.setPixel(20 + column, 20 + row, qRgb(0, 0, 0));
        }
    }
    return image;
}

// What a camera source would hand on for a frame showing these codes: what
// the reader decodes from each picture in it (a white one when it shows none).
QStringList _frame(const QStringList &shown)
{
    QStringList codes;
    for (const QString &code : shown.isEmpty() ? QStringList{QString()} : shown) {
        const QImage picture = _picture(code);
        const ZXing::Results results = ZXing::ReadBarcodes({picture.constBits(), picture.width(), picture.height(),
                                                            ZXing::ImageFormat::Lum, int(picture.bytesPerLine())});
        for (const ZXing::Result &result : results)
            codes.append(QString::fromStdString(result.text()));
    }
    return codes;
}
#endif

} // namespace

class TestPosStockScanDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void continuousFramesCountACodeOncePerAppearance_data()
    {
        QTest::addColumn<QList<QStringList>>("frames");
        QTest::addColumn<QStringList>("scans");
        const QString a = QStringLiteral("5601234567892");
        const QString b = QStringLiteral("4006381333931");
        QTest::newRow("A, A, A") << QList<QStringList>{{a}, {a}, {a}} << QStringList{a};
        QTest::newRow("A, without it, A") << QList<QStringList>{{a}, {}, {a}} << QStringList{a, a};
        QTest::newRow("A, A and B, B") << QList<QStringList>{{a}, {a, b}, {b}} << QStringList{a, b};
        QTest::newRow("A, B, A") << QList<QStringList>{{a}, {b}, {a}} << QStringList{a, b, a};
    }
    void continuousFramesCountACodeOncePerAppearance()
    {
#ifndef BREVANT_HAVE_ZXING
        QSKIP("ZXing is not installed");
#else
        QFETCH(QList<QStringList>, frames);
        QFETCH(QStringList, scans);
        PosStockScanDialog page;
        InMemoryBarcodeScanner camera;
        page.setScanner(&camera);
        QSignalSpy scanned(&page, &PosStockScanDialog::scanned);
        for (const QStringList &frame : frames) {
            const QStringList decoded = _frame(frame);
            QCOMPARE(decoded, frame);
            camera.frame(decoded);
        }
        QStringList read;
        for (const QList<QVariant> &signal : std::as_const(scanned))
            read.append(signal.first().value<StockScanResult>().code);
        QCOMPARE(read, scans);
        QVERIFY(page.result() == std::nullopt);
#endif
    }

    // A keyboard reader ends each code with Enter: every Enter is a new
    // read, the same code again included, blanks around it dropped.
    void everyTypedCodeIsARead()
    {
        PosStockScanDialog page;
        QSignalSpy scanned(&page, &PosStockScanDialog::scanned);
        for (const QString &typed : {QStringLiteral(" 5601234567892 "), QStringLiteral("5601234567892"),
                                     QStringLiteral("   ")}) {
            page.codeField()->setText(typed);
            QTest::keyClick(page.codeField(), Qt::Key_Return);
        }
        QCOMPARE(scanned.size(), 2);
        QCOMPARE(scanned.at(1).first().value<StockScanResult>().code, QStringLiteral("5601234567892"));
        QVERIFY(page.codeField()->text().isEmpty());
        QCOMPARE(page.lastReadMessage(), QStringLiteral("Lido 5601234567892 · qtd. 1"));
    }

    void eachScanCarriesTheQuantityTypedForIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("2,0") << "2,0" << "2";
        QTest::newRow("1,5") << "1,5" << "1.5";
        QTest::newRow("0") << "0" << "1";
        QTest::newRow("negative") << "-3" << "1";
        QTest::newRow("empty") << "" << "1";
        QTest::newRow("letters") << "abc" << "1";
    }
    void eachScanCarriesTheQuantityTypedForIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, quantity);
        PosStockScanDialog page;
        InMemoryBarcodeScanner reader;
        page.setScanner(&reader);
        QSignalSpy scanned(&page, &PosStockScanDialog::scanned);
        page.quantityField()->setText(typed);
        reader.typed(QStringLiteral("A1"));
        page.quantityField()->setText(QStringLiteral("7"));
        reader.typed(QStringLiteral("A1"));
        QCOMPARE(scanned.size(), 2);
        QCOMPARE(scanned.at(0).first().value<StockScanResult>().quantity, quantity);
        QCOMPARE(scanned.at(1).first().value<StockScanResult>().quantity, QStringLiteral("7"));
        QCOMPARE(page.quantityField()->text(), QStringLiteral("7"));
    }

    // Single reading: the first code closes the page with its result; reads
    // that come before it is gone are ignored; blank frames do nothing.
    void singleReadingClosesWithTheFirstCode()
    {
        PosStockScanDialog page;
        InMemoryBarcodeScanner camera;
        page.setScanner(&camera);
        page.continuousBox()->setChecked(false);
        page.quantityField()->setText(QStringLiteral("3"));
        page.open();
        QSignalSpy finished(&page, &QDialog::finished);
        camera.frame({QStringLiteral("  "), QString()});
        QCOMPARE(finished.size(), 0);
        camera.frame({QStringLiteral(" B2 "), QStringLiteral("C3")});
        camera.typed(QStringLiteral("D4"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(page.result()->code, QStringLiteral("B2"));
        QCOMPARE(page.result()->quantity, QStringLiteral("3"));
    }
};

QTEST_MAIN(TestPosStockScanDialog)
#include "tst_pos_stock_scan_dialog.moc"
