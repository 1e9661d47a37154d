// The camera pages' rules, fed by the virtual camera under a test clock:
// the 1.2 s repeat rule of continuous reading, single reading, the quantity
// a scan carries, blank codes, and a device without a camera.
#include "barcode_picture.h"
#include "platform/virtual_camera.h"
#include "screens/pos/shared/barcode_scan_page_controller.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString _a = QStringLiteral("5601234567892");
const QString _b = QStringLiteral("4006381333931");

QString _lit(const char *portuguese)
{
    return PosText::current().literal(QString::fromUtf8(portuguese));
}

// A page controller on a virtual camera showing one frame per code, in
// turn, stepped by hand, and a clock moved by hand.
struct Page {
    QTemporaryDir dir;
    qint64 now = 10000;
    BarcodeScanPageController controller;
    QPointer<VirtualCamera> camera;

    // framesPerImage 0: a camera held over one code until switched.
    Page(BarcodeScanPageController::Kind kind, const QStringList &codes, int framesPerImage = 1) : controller(kind)
    {
        for (int i = 0; i < codes.size(); ++i)
            BarcodePicture::draw(BarcodeFormat::ean13, codes.at(i), {640, 360})
                .save(dir.filePath(QStringLiteral("%1.png").arg(i)));
        controller.setClock([this] { return now; });
        camera = new VirtualCamera(dir.path(), 0, framesPerImage);
        controller.start(camera);
    }

    // The next frame at `at` ms after the start, decoded.
    void frameAt(qint64 at)
    {
        now = 10000 + at;
        camera->step();
        QTRY_VERIFY(!controller.scanner()->decoding());
    }
};

} // namespace

class TestBarcodeScanPageController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same code once within 1.2 s and again after; ignored repeats do
    // not move the time of the last accepted read; another code at once.
    void continuousReadingRepeatsACodeEvery1200Ms()
    {
        Page page(BarcodeScanPageController::Kind::stock, {_a});
        QSignalSpy scanned(&page.controller, &BarcodeScanPageController::scanned);
        QSignalSpy closing(&page.controller, &BarcodeScanPageController::closeRequested);
        // Frames 250 ms or more apart, so that the scanner decodes each.
        page.frameAt(0);
        page.frameAt(600);
        page.frameAt(1199);
        QCOMPARE(scanned.size(), 1);
        // 1.2 s after the accepted read, though only 251 ms after the last
        // ignored one.
        page.frameAt(1450);
        QCOMPARE(scanned.size(), 2);
        page.frameAt(2640);
        QCOMPARE(scanned.size(), 2);
        page.frameAt(2900);
        QCOMPARE(scanned.size(), 3);
        QCOMPARE(scanned.at(2).at(0).value<StockScanResult>(), (StockScanResult{_a, "1"}));
        QCOMPARE(page.controller.lastReadMessage(), _lit("Lido ") + _a + _lit(" · qtd. ") + "1");
        QCOMPARE(closing.size(), 0);

        page.controller.onDetect({{_b}, false});
        QCOMPARE(scanned.size(), 4);
        QCOMPARE(scanned.at(3).at(0).value<StockScanResult>().code, _b);
    }

    void singleReadingClosesOnTheFirstCode()
    {
        Page page(BarcodeScanPageController::Kind::stock, {_a, _b});
        page.controller.setContinuous(false);
        page.controller.setQuantityText(QStringLiteral("3"));
        QSignalSpy scanned(&page.controller, &BarcodeScanPageController::scanned);
        QSignalSpy closing(&page.controller, &BarcodeScanPageController::closeRequested);
        page.frameAt(0);
        QCOMPARE(closing.size(), 1);
        QCOMPARE(page.controller.result(), (StockScanResult{_a, "3"}));
        // The camera stops with the first code, and a detection still on
        // its way before the page is gone changes nothing.
        QVERIFY(!page.camera);
        page.controller.onDetect({{_b}, false});
        QCOMPARE(closing.size(), 1);
        QCOMPARE(page.controller.result()->code, _a);
        QCOMPARE(scanned.size(), 0);
        QVERIFY(!page.controller.scanner()->decoding());
    }

    void quantityOfAScan_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("2,0") << "2,0" << "2";
        QTest::newRow("1,5") << "1,5" << "1.5";
        QTest::newRow("blanks around") << " 4 " << "4";
        QTest::newRow("0") << "0" << "1";
        QTest::newRow("negative") << "-2" << "1";
        QTest::newRow("empty") << "" << "1";
        QTest::newRow("letters") << "dois" << "1";
    }
    void quantityOfAScan()
    {
        QFETCH(QString, typed);
        QFETCH(QString, quantity);
        BarcodeScanPageController controller(BarcodeScanPageController::Kind::stock);
        QSignalSpy scanned(&controller, &BarcodeScanPageController::scanned);
        controller.setQuantityText(typed);
        controller.onDetect({{_a}, false});
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned.at(0).at(0).value<StockScanResult>().quantity, quantity);
        // The field keeps its text between reads.
        QCOMPARE(controller.quantityText(), typed);
    }

    // The first code whose value is not blank counts, trimmed; a capture of
    // blank codes only is ignored, on both pages.
    void blankCodes_data()
    {
        QTest::addColumn<BarcodeScanPageController::Kind>("kind");
        QTest::newRow("stock page") << BarcodeScanPageController::Kind::stock;
        QTest::newRow("shared screen") << BarcodeScanPageController::Kind::shared;
    }
    void blankCodes()
    {
        QFETCH(BarcodeScanPageController::Kind, kind);
        BarcodeScanPageController controller(kind);
        controller.setContinuous(false);
        QSignalSpy closing(&controller, &BarcodeScanPageController::closeRequested);
        controller.onDetect({{QString(), QStringLiteral("  ")}, false});
        controller.onDetect({{}, false});
        QCOMPARE(closing.size(), 0);
        controller.onDetect({{QStringLiteral(" "), QStringLiteral(" 96385074 "), _b}, false});
        QCOMPARE(closing.size(), 1);
        const QString read = kind == BarcodeScanPageController::Kind::shared ? controller.code().value_or("?")
                                                                              : controller.result()->code;
        QCOMPARE(read, QStringLiteral("96385074"));
        QVERIFY(!controller.keyboardAsked());
    }

    void formatsOfEachPage()
    {
        using K = BarcodeScanPageController::Kind;
        QVERIFY(BarcodeScanPageController::formats(K::stock).testFlag(BarcodeFormat::qrCode));
        QVERIFY(!BarcodeScanPageController::formats(K::stock).testFlag(BarcodeFormat::ean8));
        QVERIFY(BarcodeScanPageController::formats(K::shared).testFlag(BarcodeFormat::ean8));
        QVERIFY(!BarcodeScanPageController::formats(K::shared).testFlag(BarcodeFormat::qrCode));
    }

    // Without a camera the page says so, the torch and the switch say so
    // too, and the keyboard-like reader closes the page for itself.
    void withoutACamera()
    {
        Page page(BarcodeScanPageController::Kind::shared, {});
        QVERIFY(page.controller.cameraMissing());
        QCOMPARE(page.controller.cameraMessage(), _lit("Nenhuma câmara disponível."));
        page.controller.toggleTorch();
        page.controller.switchCamera();
        QCOMPARE(page.controller.cameraMessage(), _lit("Nenhuma câmara disponível."));
        QSignalSpy closing(&page.controller, &BarcodeScanPageController::closeRequested);
        page.controller.useKeyboardReader();
        QCOMPARE(closing.size(), 1);
        QVERIFY(page.controller.keyboardAsked());
        QVERIFY(!page.controller.code());
    }

    // The point of sale's page reads the code the camera shows: a camera
    // held over one code gives that one however many frames pass, and
    // "Trocar câmara" on the virtual camera shows the next code, which is
    // the one read.
    void theSharedScreenReadsTheCodeShown()
    {
        Page held(BarcodeScanPageController::Kind::stock, {_a, _b}, 0);
        QSignalSpy scanned(&held.controller, &BarcodeScanPageController::scanned);
        held.frameAt(0);
        held.frameAt(300);
        held.frameAt(600);
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(scanned.at(0).at(0).value<StockScanResult>().code, _a);

        Page page(BarcodeScanPageController::Kind::shared, {_a, _b}, 0);
        QSignalSpy closing(&page.controller, &BarcodeScanPageController::closeRequested);
        page.controller.switchCamera();
        QVERIFY(page.controller.cameraMessage().isEmpty());
        page.frameAt(0);
        QCOMPARE(closing.size(), 1);
        QCOMPARE(page.controller.code(), std::optional<QString>(_b));
    }

    void aCameraWithoutTorchOrSecondCamera()
    {
        Page page(BarcodeScanPageController::Kind::stock, {_a});
        QVERIFY(!page.controller.cameraMissing());
        QVERIFY(page.controller.cameraMessage().isEmpty());
        page.controller.toggleTorch();
        QCOMPARE(page.controller.cameraMessage(), _lit("Esta câmara não tem flash."));
        page.controller.switchCamera();
        QCOMPARE(page.controller.cameraMessage(), _lit("Não há outra câmara."));
        // It still reads.
        QSignalSpy scanned(&page.controller, &BarcodeScanPageController::scanned);
        page.frameAt(0);
        QCOMPARE(scanned.size(), 1);
    }
};

QTEST_MAIN(TestBarcodeScanPageController)
#include "tst_barcode_scan_page_controller.moc"
