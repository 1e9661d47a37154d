// The camera scanner fed by the virtual camera: frames become reads, one
// frame is decoded at a time, none for 250 ms after a detection, and a
// device without a camera says so without failing.
#include "barcode_picture.h"
#include "platform/camera_barcode_scanner.h"
#include "platform/virtual_camera.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A folder of camera frames: one per text, in that order ("" is a frame
// without a code).
struct Frames {
    QTemporaryDir dir;

    explicit Frames(const QStringList &texts)
    {
        for (int i = 0; i < texts.size(); ++i) {
            QImage frame(640, 360, QImage::Format_Grayscale8);
            frame.fill(Qt::white);
            if (!texts.at(i).isEmpty()) {
                frame = BarcodePicture::draw(BarcodeFormat::ean13, texts.at(i), {640, 360});
            }
            frame.save(dir.filePath(QStringLiteral("frame%1.png").arg(i, 2, 10, QLatin1Char('0'))));
        }
    }
};

const QString _a = QStringLiteral("5601234567892");
const QString _b = QStringLiteral("4006381333931");

} // namespace

class TestCameraBarcodeScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesBecomeReadsAtMostOncePer250Ms()
    {
        Frames frames({_a, _b});
        qint64 now = 1000;
        CameraBarcodeScanner scanner(BarcodeFormat::ean13);
        scanner.setClock([&now] { return now; });
        auto *camera = new VirtualCamera(frames.dir.path(), 0, 1);
        scanner.start(camera);
        QCOMPARE(scanner.status(), CameraBarcodeScanner::Status::running);
        QSignalSpy reads(&scanner, &BarcodeScanner::read);
        QSignalSpy shown(&scanner, &CameraBarcodeScanner::frameShown);

        camera->step();
        QVERIFY(scanner.decoding());
        // A frame that comes while one is decoded is shown, not decoded.
        camera->step();
        QCOMPARE(shown.size(), 2);
        QTRY_VERIFY(!scanner.decoding());
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.at(0).at(0).value<BarcodeRead>(), (BarcodeRead{{_a}, false}));

        // Within 250 ms of that detection frames are skipped.
        now += CameraBarcodeScanner::detectionIntervalMs - 1;
        camera->step();
        QVERIFY(!scanner.decoding());
        now += 1;
        camera->step();
        QVERIFY(scanner.decoding());
        QTRY_VERIFY(!scanner.decoding());
        QCOMPARE(reads.size(), 2);
        QCOMPARE(reads.at(1).at(0).value<BarcodeRead>().codes, QStringList{_b});
    }

    // A frame without a code is no read, and does not hold the next frame back.
    void aFrameWithoutACodeIsNoRead()
    {
        Frames frames({QString(), _a});
        CameraBarcodeScanner scanner(BarcodeFormat::ean13);
        qint64 now = 0;
        scanner.setClock([&now] { return now; });
        auto *camera = new VirtualCamera(frames.dir.path(), 0, 1);
        scanner.start(camera);
        QSignalSpy reads(&scanner, &BarcodeScanner::read);
        QSignalSpy decoded(&scanner, &CameraBarcodeScanner::decoded);
        camera->step();
        QVERIFY(decoded.wait(TestSupport::waitLimitMs));
        QCOMPARE(reads.size(), 0);
        camera->step();
        QVERIFY(scanner.decoding());
        QTRY_COMPARE(reads.size(), 1);
    }

    // A virtual camera shows one picture until it is switched to the next,
    // as a camera held over one code: its frames read that code only.
    void theVirtualCameraHoldsAPictureUntilSwitched()
    {
        Frames frames({_a, _b});
        qint64 now = 1000;
        CameraBarcodeScanner scanner(BarcodeFormat::ean13);
        scanner.setClock([&now] { return now; });
        auto *camera = new VirtualCamera(frames.dir.path(), 0);
        scanner.start(camera);
        QSignalSpy reads(&scanner, &BarcodeScanner::read);
        for (int frame = 0; frame < 12; ++frame) {
            now += CameraBarcodeScanner::detectionIntervalMs;
            camera->step();
            QTRY_VERIFY(!scanner.decoding());
        }
        QCOMPARE(reads.size(), 12);
        for (const QList<QVariant> &read : std::as_const(reads))
            QCOMPARE(read.at(0).value<BarcodeRead>().codes, QStringList{_a});
        QVERIFY(scanner.switchCamera());
        now += CameraBarcodeScanner::detectionIntervalMs;
        camera->step();
        QTRY_COMPARE(reads.size(), 13);
        QCOMPARE(reads.last().at(0).value<BarcodeRead>().codes, QStringList{_b});
        // Round to the first again.
        QVERIFY(scanner.switchCamera());
        now += CameraBarcodeScanner::detectionIntervalMs;
        camera->step();
        QTRY_COMPARE(reads.size(), 14);
        QCOMPARE(reads.last().at(0).value<BarcodeRead>().codes, QStringList{_a});
    }

    // The demo and the tests point BREVANT_VIRTUAL_CAMERA at a folder.
    void startsTheConfiguredVirtualCamera()
    {
        Frames frames({_b});
        qputenv("BREVANT_VIRTUAL_CAMERA", QFile::encodeName(frames.dir.path()));
        CameraBarcodeScanner scanner(BarcodeFormat::ean13);
        QSignalSpy reads(&scanner, &BarcodeScanner::read);
        scanner.start();
        qunsetenv("BREVANT_VIRTUAL_CAMERA");
        QCOMPARE(scanner.status(), CameraBarcodeScanner::Status::running);
        QVERIFY(reads.wait(TestSupport::waitLimitMs));
        QCOMPARE(reads.at(0).at(0).value<BarcodeRead>().codes, QStringList{_b});
        scanner.stop();
        QTRY_VERIFY(!scanner.decoding());
    }

    // No camera: an empty virtual camera, and this machine, which has none.
    // The torch and the switch answer no and nothing fails.
    void withoutACamera_data()
    {
        QTest::addColumn<bool>("virtualCamera");
        QTest::newRow("empty folder") << true;
        QTest::newRow("the device's cameras") << false;
    }
    void withoutACamera()
    {
        QFETCH(bool, virtualCamera);
        QTemporaryDir empty;
        CameraBarcodeScanner scanner(BarcodeFormat::ean13);
        QSignalSpy status(&scanner, &CameraBarcodeScanner::statusChanged);
        if (virtualCamera)
            scanner.start(new VirtualCamera(empty.path(), 0));
        else
            scanner.start();
        if (!virtualCamera && scanner.status() != CameraBarcodeScanner::Status::noCamera)
            QSKIP("this machine has a camera");
        QCOMPARE(scanner.status(), CameraBarcodeScanner::Status::noCamera);
        QCOMPARE(status.size(), 1);
        QVERIFY(!scanner.toggleTorch());
        QVERIFY(!scanner.torchOn());
        QVERIFY(!scanner.switchCamera());
        QCOMPARE(scanner.status(), CameraBarcodeScanner::Status::noCamera);
    }
};

QTEST_MAIN(TestCameraBarcodeScanner)
#include "tst_camera_barcode_scanner.moc"
