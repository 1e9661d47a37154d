// The fake back end as a program: serves sample replies from a JSON file on
// 127.0.0.1, so the client can be run by hand without a real server.
//
// The data files are described in demo_shop_install.h; --data may be given
// more than once.
#include "demo_data_file.h"
#include "demo_shop_install.h"
#include "fake_backend.h"

#include "platform/tls_trust.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>

// Runs in a fixed order: read the options, fill the back end, start listening, write the device
// settings if asked, print the address and enter the event loop. The settings and the printed
// address both need the port that listening settles. A data file, certificate, port or settings
// store that fails ends the program with 1 and a line on stderr.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // With the default 0 the system picks the port, so later code asks the back end for the real
    // one instead of reading this option again.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("JSON file of sample replies (may be repeated)."),
                                  QStringLiteral("file"));
    // This option alone switches to HTTPS; --tls-key is read only when it is given.
    const QCommandLineOption certificate(
        QStringLiteral("tls-cert"), QStringLiteral("Serve HTTPS with this PEM certificate."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("The certificate's PEM private key."),
                                 QStringLiteral("file"));
    const QCommandLineOption writeSettings(
        QStringLiteral("write-device-settings"),
        QStringLiteral("Write device settings that name this server, in the program's preference store."));
    const QCommandLineOption printer(
        QStringLiteral("printer"),
        QStringLiteral("With --write-device-settings: a network receipt printer at host:port (the virtual printer)."),
        QStringLiteral("address"));
    const QCommandLineOption printerPaper(QStringLiteral("printer-paper"),
                                          QStringLiteral("The printer's paper width in mm: 80 or 58."),
                                          QStringLiteral("mm"), QStringLiteral("80"));
    const QCommandLineOption smtp(
        QStringLiteral("smtp"),
        QStringLiteral("Document e-mails go through the SMTP server at host:port (STARTTLS), with --smtp-user, "
                       "--smtp-from and the password in FAKE_BACKEND_SMTP_PASSWORD."),
        QStringLiteral("address"));
    const QCommandLineOption smtpUser(QStringLiteral("smtp-user"), QStringLiteral("The SMTP login."),
                                      QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption smtpFrom(QStringLiteral("smtp-from"), QStringLiteral("The sender's address."),
                                      QStringLiteral("address"), QStringLiteral("loja@demo.example"));
    parser.addOption(port);
    parser.addOption(smtp);
    parser.addOption(smtpUser);
    parser.addOption(smtpFrom);
    parser.addOption(data);
    parser.addOption(certificate);
    parser.addOption(key);
    parser.addOption(writeSettings);
    parser.addOption(printer);
    parser.addOption(printerPaper);
    // Ends the program by itself after --help or an unknown option, so the code below sees only
    // options that parsed.
    parser.process(app);
    BrevantConfig::applyApplicationNames();

    // Declared after app, so it is destroyed before the application object it depends on.
    FakeBackend backend;
    // The back end mails through the demo's SMTP server, whose certificate
    // authority is the demo's own.
    TlsTrust::installFromEnvironment();
    // Stays empty without --smtp, and installDemoShop receives it that way.
    std::optional<DemoPos::MailServer> mailServer;
    if (parser.isSet(smtp)) {
        const QString address = parser.value(smtp);
        // Splits at the last colon, so earlier ones stay in the host: "localhost:2525" gives
        // "localhost" and 2525.
        const qsizetype colon = address.lastIndexOf(u':');
        mailServer = DemoPos::MailServer{address.left(colon),    address.mid(colon + 1).toInt(),
                                         parser.value(smtpUser), qEnvironmentVariable("FAKE_BACKEND_SMTP_PASSWORD"),
                                         parser.value(smtpFrom), false};
    }
    // Several data files may be given; later ones add to earlier ones.
    QList<QJsonObject> dataFiles;
    // Files are read in command-line order, which matters because later ones add to earlier ones.
    // Without --data the list stays empty and the shop is installed from that.
    for (const QString &path : parser.values(data)) {
        QString error;
        const QJsonObject document = readDemoDataFile(path, &error);
        // The error text, not the returned object, tells whether reading failed. One bad file
        // stops the program before anything is served.
        if (!error.isEmpty()) {
            std::fprintf(stderr, "fake_backend: %s\n", qPrintable(error));
            return 1;
        }
        dataFiles.append(document);
    }
    // Comes before listening, so the first request already finds the shop in place.
    installDemoShop(backend, dataFiles, mailServer);
    bool listening = false;
    if (parser.isSet(certificate)) {
        QFile keyFile(parser.value(key));
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(parser.value(certificate));
        // Also catches --tls-cert without --tls-key: the key's file name is then empty and cannot
        // be opened.
        if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fake_backend: cannot read the certificate or its key\n");
            return 1;
        }
        // Only the first certificate in the file is passed on, so the server's own has to come
        // first. The key has to be an RSA key in PEM form.
        listening = backend.listenTls(certificates.first(), QSslKey(keyFile.readAll(), QSsl::Rsa),
                                      quint16(parser.value(port).toUInt()));
    } else {
        listening = backend.listen(quint16(parser.value(port).toUInt()));
    }
    if (!listening) {
        std::fprintf(stderr, "fake_backend: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
        return 1;
    }
    // Logs each request's key on stderr. Taking the last entry relies on the back end recording a
    // request before it emits the signal.
    QObject::connect(&backend, &FakeBackend::requestReceived, &backend, [&backend] {
        const auto &request = backend.requests().last();
        std::fprintf(stderr, "fake_backend: %s\n", qPrintable(request.key));
    });
    if (parser.isSet(writeSettings)) {
        // Starts from a default AppConfig, not from settings loaded from the store.
        AppConfig settings;
        // Uses the port actually bound, which differs from the option when that was 0. The id has
        // to equal activeApiId below, or the active entry would name no configuration.
        settings.apiConfigurations = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Demo"),
                                                       QStringLiteral("127.0.0.1:%1").arg(backend.port()), true}};
        settings.activeApiId = QStringLiteral("api_1");
        // No language of the device's own: the user's ("Língua" in the
        // user form) rules the back office and the point of sale alike.
        settings.speechLocale.clear();
        if (parser.isSet(printer)) {
            settings.printerType = PrinterType::ip;
            settings.printerIp = parser.value(printer);
            // Only the exact text "58" selects the narrow paper; other values mean 80 mm.
            settings.printerPaperSize = parser.value(printerPaper) == QLatin1String("58") ? PrinterPaperSize::mm58
                                                                                          : PrinterPaperSize::mm80;
        }
        bool saved = false;
        // The flag is checked right after this call, before the event loop runs. The save
        // therefore has to finish without suspending; one that waited for the loop would be
        // reported as failed.
        QCoro::connect(ConfigService().save(settings), &app, [&saved] { saved = true; });
        if (!saved) {
            std::fprintf(stderr, "fake_backend: cannot write the device settings\n");
            return 1;
        }
    }
    // Printed once the server listens and the settings are saved, so a script that reads this line
    // can connect at once. Log lines go to stderr and don't mix with it.
    std::printf("%s\n", backend.url().toString().toUtf8().constData());
    // A piped stdout is buffered, and exec() below doesn't return while the server runs; without
    // the flush a waiting reader would not get the address.
    std::fflush(stdout);
    return app.exec();
}
