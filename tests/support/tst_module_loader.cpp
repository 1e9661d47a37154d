// Modules are opened on first use and never before: the base library starts
// without Qt Bluetooth, Qt Multimedia, ZXing, Qt TextToSpeech, QtKeychain or
// libqrencode, and a missing module or entry point is a null engine, not a
// crash.
#include "mapped_libraries.h"
#include "platform/barcode_decoder.h"
#include "platform/bluetooth_engine.h"
#include "platform/camera_engine.h"
#include "platform/keychain_engine.h"
#include "platform/qr_encoder_engine.h"
#include "platform/text_to_speech.h"
#include "support/module_loader.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

class TestModuleLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One function, in order: what is mapped before the first use matters.
    void opensOnFirstUse()
    {
        const QByteArray before = mappedLibraries();
        if (before.isEmpty())
            QSKIP("no /proc/self/maps here");
        QVERIFY2(!before.contains("libqt6keychain"), "QtKeychain was loaded at start");
        QVERIFY2(!before.contains("libQt6Bluetooth"), "Qt Bluetooth was loaded at start");
        QVERIFY2(!before.contains("libQt6Multimedia"), "Qt Multimedia was loaded at start");
        QVERIFY2(!before.contains("libZXing"), "ZXing was loaded at start");
        QVERIFY2(!before.contains("libQt6TextToSpeech"), "Qt TextToSpeech was loaded at start");
        QVERIFY2(!before.contains("libqrencode"), "libqrencode was loaded at start");

        QVERIFY(KeychainEngine::instance());
        QVERIFY(mappedLibraries().contains("libqt6keychain"));
        QCOMPARE(KeychainEngine::instance(), KeychainEngine::instance());

#ifdef BREVANT_HAVE_BLUETOOTH
        QVERIFY(BluetoothEngine::instance());
        QVERIFY(mappedLibraries().contains("libQt6Bluetooth"));
#endif
        // The first frame decoded opens the camera module, and ZXing with it.
        QImage blank(64, 64, QImage::Format_Grayscale8);
        blank.fill(Qt::white);
        QCOMPARE(BarcodeDecoder::decode(blank, BarcodeFormat::ean13), QStringList());
        QVERIFY(BarcodeDecoderEngine::instance());
        QVERIFY(mappedLibraries().contains("libZXing"));

        // Making a voice engine opens nothing; the first question to it does.
        QtTextToSpeech speech;
        QVERIFY(!mappedLibraries().contains("libQt6TextToSpeech"));
        speech.isAvailable();
        QVERIFY(SpeechEngine::instance());
        QVERIFY(mappedLibraries().contains("libQt6TextToSpeech"));

        // The first QR code encodes through the module: a version 1 code.
        QVERIFY(QrEncoderEngine::instance());
        QVERIFY(mappedLibraries().contains("libqrencode"));
        int width = 0;
        QCOMPARE(QrEncoderEngine::instance()->encode("12345", width).size(), 21 * 21);
        QCOMPARE(width, 21);
        // Past the largest version: nothing.
        QVERIFY(QrEncoderEngine::instance()->encode(QByteArray(8000, 'x'), width).isEmpty());
        QCOMPARE(width, 0);

#ifdef BREVANT_HAVE_CAMERA
        QVERIFY(CameraEngine::instance());
        QVERIFY(mappedLibraries().contains("libQt6Multimedia"));
#endif
    }

    void missingModuleOrEntryIsNull()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^module brevant_nowhere could not be opened: "));
        QCOMPARE(ModuleLoader::entryPoint(QStringLiteral("brevant_nowhere"), "brevantNowhere"), nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^module brevant_keychain could not be opened: "));
        QCOMPARE(ModuleLoader::entryPoint(QStringLiteral("brevant_keychain"), "brevantNoSuchEntry"), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestModuleLoader)
#include "tst_module_loader.moc"
