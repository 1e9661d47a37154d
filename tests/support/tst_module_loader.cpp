// Modules are opened on first use and never before: the base library starts
// without Qt Network, Qt Bluetooth, Qt Multimedia, ZXing, Qt TextToSpeech,
// QtKeychain or libqrencode, and a missing module or entry point is a null
// engine, not a crash.
#include "mapped_libraries.h"
#include "task_runner.h"

#include "platform/barcode_decoder.h"
#include "platform/bluetooth_engine.h"
#include "platform/camera_engine.h"
#include "platform/http_client.h"
#include "platform/keychain_engine.h"
#include "platform/qr_encoder_engine.h"
#include "platform/text_to_speech.h"
#include "platform/tls_trust.h"
#include "support/module_loader.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestModuleLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First, before any other module (Qt Multimedia loads Qt Network too).
    // Making a client, dropping TLS sessions and naming an authority file
    // load nothing; the first request opens the module, which then adds the
    // named authorities before connecting.
    void networkOpensOnTheFirstRequest()
    {
        if (mappedLibraries().isEmpty())
            QSKIP("no /proc/self/maps here");
        QTemporaryDir folder;
        const QString authority = folder.filePath(QStringLiteral("ca.pem"));
        QProcess openssl; // its chatter stays in the process
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                       folder.filePath(QStringLiteral("ca.key")), QStringLiteral("-out"), authority,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=TestCA")});
        QVERIFY(openssl.waitForFinished(-1));
        const int made = openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
        QCOMPARE(made, 0);

        // A file that cannot be read is told at once.
        qputenv(TlsTrust::environmentVariable, folder.filePath(QStringLiteral("none.pem")).toLocal8Bit());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("none\\.pem, which holds no PEM certificate$"));
        TlsTrust::installFromEnvironment();
        qputenv(TlsTrust::environmentVariable, authority.toLocal8Bit());
        TlsTrust::installFromEnvironment();
        qunsetenv(TlsTrust::environmentVariable);

        HttpClient client;
        HttpClient::forgetTlsSessions();
        QVERIFY(!HttpClient::keepsTlsSession(QUrl(QStringLiteral("https://127.0.0.1/"))));
        const QByteArray before = mappedLibraries();
        QVERIFY2(!before.contains("libQt6Network"), "Qt Network was loaded before the first request");
        QVERIFY2(!before.contains("libQCoro6Network"), "QCoro's network part was loaded before the first request");
        QVERIFY2(!before.contains("libbrevant_network"), "the network module was opened before the first request");

        // Nothing listens on port 1: refused, once the module is open.
        const auto answered = TestSupport::run(
            client.get(QUrl(QStringLiteral("https://127.0.0.1:1/")), {}, std::chrono::seconds(60)));
        QVERIFY(answered.ok());
        QCOMPARE(answered.value->failure, HttpClient::Response::Failure::Connection);
        QVERIFY(mappedLibraries().contains("libQt6Network"));
        QVERIFY(TlsTrust::addedAuthorities().startsWith("-----BEGIN CERTIFICATE-----"));
    }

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
