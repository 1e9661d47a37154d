// The fake back end as a program: serves sample replies from a JSON file on
// 127.0.0.1, so the client can be run by hand without a real server.
//
// File shape: {"replies": {"<action or body element>": <reply>}, "default": <reply>}
// where a reply is one of
//   {"rows": [...], "columns": [...], "element": "Empresa"}  rows as objects,
//                                  or as arrays in the order of "columns"
//   {"sets": [{"element": "Empresa1", "columns": [...], "rows": [...]}, ...]}
//   {"fault": "SESSION_INVALID"}
//   {"body": "<raw/>"}
// each with optional "status" and "delayMs"; "signIn": users, companies
// and companies whose switch is not confirmed (see demo_sign_in.h); "pos":
// the shop whose tables and tickets the point of sale sells on, kept in
// memory while the program runs (see demo_pos.h); "catalogue": the point of
// sale's button layout, articles and their drawn images (see
// demo_catalogue.h); "entities": the entity editor's lists and sub-records
// (see demo_entities.h). The customers of "Entity.Initial.Read" are kept in memory
// too, so they can be searched and changed (see demo_pos_customers.h). --data
// may be given more than once.
#include "demo_agenda.h"
#include "demo_assistant.h"
#include "demo_catalog_editor.h"
#include "demo_catalog_links.h"
#include "demo_catalog_movements.h"
#include "demo_catalog_prices.h"
#include "demo_catalogue.h"
#include "demo_document_search.h"
#include "demo_documents.h"
#include "demo_entities.h"
#include "demo_finance.h"
#include "demo_kanban.h"
#include "demo_pos.h"
#include "demo_pos_customers.h"
#include "demo_pos_reports.h"
#include "demo_repairs.h"
#include "demo_reports.h"
#include "demo_sign_in.h"
#include "demo_supplier_import.h"
#include "demo_stock.h"
#include "demo_vendedor.h"
#include "fake_backend.h"

#include "platform/tls_trust.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <cstdio>

namespace {

RowList _rows(const QJsonObject &entry)
{
    const QJsonArray columns = entry.value(QStringLiteral("columns")).toArray();
    RowList rows;
    for (const QJsonValue &value : entry.value(QStringLiteral("rows")).toArray()) {
        if (value.isArray()) {
            const QJsonArray cells = value.toArray();
            Row row;
            for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i)
                row.insert(columns[i].toString(), cells[i].toVariant().toString());
            rows.append(row);
        } else {
            rows.append(Row::fromJson(value.toObject()));
        }
    }
    return rows;
}

FakeBackend::Reply _reply(const QJsonObject &entry)
{
    FakeBackend::Reply reply;
    reply.status = entry.value(QStringLiteral("status")).toInt(200);
    reply.delayMs = entry.value(QStringLiteral("delayMs")).toInt(0);
    const QString element = entry.value(QStringLiteral("element")).toString(QStringLiteral("Empresa"));
    if (entry.contains(QStringLiteral("fault"))) {
        reply.body = FakeBackend::fault(entry.value(QStringLiteral("fault")).toString());
    } else if (entry.contains(QStringLiteral("body"))) {
        reply.body = entry.value(QStringLiteral("body")).toString().toUtf8();
    } else if (entry.contains(QStringLiteral("sets"))) {
        QList<std::pair<QString, RowList>> sets;
        for (const QJsonValue &set : entry.value(QStringLiteral("sets")).toArray()) {
            const QJsonObject object = set.toObject();
            sets.append({object.value(QStringLiteral("element")).toString(QStringLiteral("Empresa")), _rows(object)});
        }
        reply.body = FakeBackend::resultSets(sets);
    } else {
        reply.body = FakeBackend::rows(_rows(entry), element);
    }
    return reply;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("JSON file of sample replies (may be repeated)."),
                                  QStringLiteral("file"));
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
    parser.process(app);
    BrevantConfig::applyApplicationNames();

    FakeBackend backend;
    // The back end mails through the demo's SMTP server, whose certificate
    // authority is the demo's own.
    TlsTrust::installFromEnvironment();
    std::optional<DemoPos::MailServer> mailServer;
    // One book of document types and series for the point of sale, the
    // documents and the administration page.
    const auto seriesBook = std::make_shared<DemoSeriesBook>();
    if (parser.isSet(smtp)) {
        const QString address = parser.value(smtp);
        const qsizetype colon = address.lastIndexOf(u':');
        mailServer = DemoPos::MailServer{address.left(colon),    address.mid(colon + 1).toInt(),
                                         parser.value(smtpUser), qEnvironmentVariable("FAKE_BACKEND_SMTP_PASSWORD"),
                                         parser.value(smtpFrom), false};
    }
    // Several data files may be given; later ones add to earlier ones.
    for (const QString &path : parser.values(data)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fake_backend: cannot read %s\n", qPrintable(path));
            return 1;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (!document.isObject()) {
            std::fprintf(stderr, "fake_backend: %s: %s\n", qPrintable(path), qPrintable(error.errorString()));
            return 1;
        }
        const QJsonObject replies = document.object().value(QStringLiteral("replies")).toObject();
        for (auto it = replies.begin(); it != replies.end(); ++it)
            backend.setReply(it.key(), _reply(it.value().toObject()));
        if (document.object().contains(QStringLiteral("catalogue")))
            installDemoCatalogue(
                backend, DemoCatalogue::fromJson(document.object().value(QStringLiteral("catalogue")).toObject()));
        // The sample customers become a store the point of sale can search and change.
        if (replies.contains(QStringLiteral("Entity.Initial.Read")))
            installDemoCustomers(backend, _rows(replies.value(QStringLiteral("Entity.Initial.Read")).toObject()));
        if (document.object().contains(QStringLiteral("signIn")))
            installDemoSignIn(backend, document.object().value(QStringLiteral("signIn")).toObject(),
                              demoVendedorUsers() + demoStockUsers());
        if (document.object().contains(QStringLiteral("signIn")) && replies.contains(QStringLiteral("Admin/Config.Query")))
            installDemoUserSettings(
                backend, _rows(replies.value(QStringLiteral("Admin/Config.Query")).toObject()).value(0));
        // The EU VAT check: numbers of the register are valid, others unknown.
        if (document.object().contains(QStringLiteral("vatRegister"))) {
            QHash<QString, FakeBackend::VatRecord> registered;
            const QJsonObject vat = document.object().value(QStringLiteral("vatRegister")).toObject();
            for (auto it = vat.begin(); it != vat.end(); ++it) {
                const QJsonObject record = it.value().toObject();
                registered.insert(it.key(),
                                  {record.value(QStringLiteral("name")).toString(),
                                   record.value(QStringLiteral("address")).toString()});
            }
            backend.answerCheckVat(registered);
        }

        if (document.object().contains(QStringLiteral("pos"))) {
            std::shared_ptr<DemoPos> pos = DemoPos::fromJson(document.object());
            pos->mailServer = mailServer;
            pos->useSeriesBook(seriesBook);
            DemoPos::install(backend, pos);
            installDemoVendedor(backend, pos);
            installDemoStock(pos);
            seedDemoPosDay(*pos, QDateTime::currentDateTime());
        }
        // The e-invoice submissions and the report pages.
        if (replies.contains(QStringLiteral("Entity.Read")))
            installDemoReports(backend, _rows(replies.value(QStringLiteral("Entity.Read")).toObject()), mailServer);
        if (document.object().contains(QStringLiteral("entities")))
            installDemoEntities(backend, document.object().value(QStringLiteral("entities")).toObject());
        if (document.object().contains(QStringLiteral("default")))
            backend.setDefaultReply(_reply(document.object().value(QStringLiteral("default")).toObject()));
    }
    // The back-office catalog and its categories, kept in memory.
    installDemoCatalogEditor(backend);
    installDemoCatalogPrices(backend);
    installDemoCatalogLinks(backend);
    installDemoCatalogMovements(backend);
    installDemoKanban(backend);
    // The assistant and the agenda, with data of their own.
    installDemoAssistant(backend);
    installDemoAgenda(backend);
    installDemoRepairs(backend, QDate::currentDate(), mailServer);
    // The commercial documents, after the catalog whose reads they extend.
    installDemoDocuments(backend, seriesBook);
    // After the customers: it wraps their address lookup.
    installDemoFinance(backend);
    installDemoDocumentSearch(backend);
    installDemoSupplierImport(backend);
    bool listening = false;
    if (parser.isSet(certificate)) {
        QFile keyFile(parser.value(key));
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(parser.value(certificate));
        if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fake_backend: cannot read the certificate or its key\n");
            return 1;
        }
        listening = backend.listenTls(certificates.first(), QSslKey(keyFile.readAll(), QSsl::Rsa),
                                      quint16(parser.value(port).toUInt()));
    } else {
        listening = backend.listen(quint16(parser.value(port).toUInt()));
    }
    if (!listening) {
        std::fprintf(stderr, "fake_backend: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
        return 1;
    }
    QObject::connect(&backend, &FakeBackend::requestReceived, &backend, [&backend] {
        const auto &request = backend.requests().last();
        std::fprintf(stderr, "fake_backend: %s\n", qPrintable(request.key));
    });
    if (parser.isSet(writeSettings)) {
        AppConfig settings;
        settings.apiConfigurations = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Demo"),
                                                       QStringLiteral("127.0.0.1:%1").arg(backend.port()), true}};
        settings.activeApiId = QStringLiteral("api_1");
        if (parser.isSet(printer)) {
            settings.printerType = PrinterType::ip;
            settings.printerIp = parser.value(printer);
            settings.printerPaperSize = parser.value(printerPaper) == QLatin1String("58") ? PrinterPaperSize::mm58
                                                                                          : PrinterPaperSize::mm80;
        }
        bool saved = false;
        QCoro::connect(ConfigService().save(settings), &app, [&saved] { saved = true; });
        if (!saved) {
            std::fprintf(stderr, "fake_backend: cannot write the device settings\n");
            return 1;
        }
    }
    std::printf("%s\n", backend.url().toString().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
