#include "demo_shop_install.h"

#include "demo_agenda.h"
#include "demo_assistant.h"
#include "demo_catalog_editor.h"
#include "demo_catalog_links.h"
#include "demo_catalog_movements.h"
#include "demo_catalog_prices.h"
#include "demo_catalogue.h"
#include "demo_company.h"
#include "demo_document_search.h"
#include "demo_documents.h"
#include "demo_entities.h"
#include "demo_finance.h"
#include "demo_home.h"
#include "demo_kanban.h"
#include "demo_pos_customers.h"
#include "demo_pos_reports.h"
#include "demo_repairs.h"
#include "demo_reports.h"
#include "demo_series.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "demo_stock.h"
#include "demo_supplier_import.h"
#include "demo_vendedor.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>
#include <map>

namespace {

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
            sets.append({object.value(QStringLiteral("element")).toString(QStringLiteral("Empresa")),
                         demoDataRows(object)});
        }
        reply.body = FakeBackend::resultSets(sets);
    } else {
        reply.body = FakeBackend::rows(demoDataRows(entry), element);
    }
    return reply;
}

} // namespace

RowList demoDataRows(const QJsonObject &entry)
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

namespace {

// A company's own data set on `backend`: everything of the data files but
// the server's users, companies and EU VAT register.
std::shared_ptr<DemoPos> _installCompany(FakeBackend &backend, const QList<QJsonObject> &dataFiles,
                                         const std::optional<DemoPos::MailServer> &mailServer)
{
    // The company's books: its customers, articles, series and documents,
    // which every part reads and writes. Its book is held while the parts
    // seed their documents, so that it numbers them all in one date order.
    const auto company = std::make_shared<DemoCompany>();
    DemoCompany::keep(backend, company);
    company->hold();
    QList<std::shared_ptr<DemoPos>> shops;
    for (const QJsonObject &document : dataFiles) {
        company->addData(document);
        const QJsonObject replies = document.value(QStringLiteral("replies")).toObject();
        for (auto it = replies.begin(); it != replies.end(); ++it)
            backend.setReply(it.key(), _reply(it.value().toObject()));
        if (document.contains(QStringLiteral("shop")))
            setDemoShopProfile(backend, DemoShopProfile::fromJson(document.value(QStringLiteral("shop")).toObject()));
        // The point of sale's buttons, each showing the company's article as
        // it stands (a price the catalog saved, the stock counted).
        if (document.contains(QStringLiteral("catalogue"))) {
            const std::weak_ptr<DemoCompany> articles = company;
            installDemoCatalogue(backend,
                                 DemoCatalogue::fromJson(document.value(QStringLiteral("catalogue")).toObject()),
                                 [articles](Row &row) { demoArticleOverlay(articles.lock().get(), row); });
        }
        // The sample customers become a store the point of sale can search and change.
        if (replies.contains(QStringLiteral("Entity.Initial.Read")))
            installDemoCustomers(backend, demoDataRows(replies.value(QStringLiteral("Entity.Initial.Read")).toObject()));
        if (document.contains(QStringLiteral("pos"))) {
            auto pos = std::make_shared<DemoPos>(company, document.value(QStringLiteral("pos")).toObject());
            pos->mailServer = mailServer;
            DemoPos::install(backend, pos);
            installDemoVendedor(backend, pos);
            installDemoStock(pos);
            shops.append(pos);
        }
        // The e-invoice submissions and the report pages.
        if (replies.contains(QStringLiteral("Entity.Read")))
            installDemoReports(backend, demoDataRows(replies.value(QStringLiteral("Entity.Read")).toObject()),
                               mailServer);
        if (document.contains(QStringLiteral("entities")))
            installDemoEntities(backend, document.value(QStringLiteral("entities")).toObject());
        if (document.contains(QStringLiteral("default")))
            backend.setDefaultReply(_reply(document.value(QStringLiteral("default")).toObject()));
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
    installDemoDocumentSearch(backend);
    installDemoDocuments(backend);
    // After the customers: it names them.
    installDemoFinance(backend, QDate::currentDate());
    // Every part's documents numbered by date; then the day's sales, the
    // newest, so that the next sale follows the day's last.
    company->release();
    for (const std::shared_ptr<DemoPos> &pos : shops)
        seedDemoPosDay(*pos, QDateTime::currentDateTime());
    installDemoSupplierImport(backend);
    // The dashboard, from the company's books.
    installDemoHome(backend);
    return shops.isEmpty() ? nullptr : shops.first();
}

// What the server answers itself, whichever company a session is of: the
// sign-in, the companies and their headers, the users' settings.
bool _serverWide(const FakeBackend::Request &request)
{
    static const QStringList keys{"Access",          "Company/Query",      "Company/Switch", "Company.Header",
                                  "Admin/Config.Query", "Admin/Config.Update", "checkVat"};
    return keys.contains(request.key);
}

// The session a request carries: its Session element, or a report
// download's "s".
QString _session(const FakeBackend::Request &request)
{
    if (!request.session.isEmpty() || request.method != "GET")
        return request.session;
    const QString target = QString::fromUtf8(request.path);
    if (!target.contains(u'?'))
        return {};
    return QUrlQuery(target.mid(target.indexOf(u'?') + 1)).queryItemValue(QStringLiteral("s"));
}

// A download without a session (an image, a file a repair holds) is the
// first company's, unless only another company's data set has its path.
FakeBackend *_download(const FakeBackend &server, const std::map<QString, std::unique_ptr<FakeBackend>> &companies,
                       const FakeBackend::Request &request)
{
    if (request.method != "GET")
        return nullptr;
    const QString path = QString::fromUtf8(request.path).section(u'?', 0, 0);
    if (server.responder(FakeBackend::getKey(path)))
        return nullptr;
    for (const auto &[code, company] : companies) {
        if (company && company->responder(FakeBackend::getKey(path)))
            return company.get();
    }
    return nullptr;
}

// The data files of a company with data of its own: its data laid over the
// file that names it (its keys replace that file's, its replies are added
// one by one), the other files as they are.
QList<QJsonObject> _companyFiles(const QList<QJsonObject> &dataFiles, const QJsonObject &own)
{
    QList<QJsonObject> files;
    for (QJsonObject file : dataFiles) {
        if (file.contains(QStringLiteral("companyData"))) {
            QJsonObject replies = file.value(QStringLiteral("replies")).toObject();
            const QJsonObject ownReplies = own.value(QStringLiteral("replies")).toObject();
            for (auto it = ownReplies.begin(); it != ownReplies.end(); ++it)
                replies.insert(it.key(), it.value());
            for (auto it = own.begin(); it != own.end(); ++it)
                file.insert(it.key(), it.value());
            file.insert(QStringLiteral("replies"), replies);
        }
        for (const char *serverWide : {"signIn", "vatRegister", "companyData"})
            file.remove(QLatin1String(serverWide));
        files.append(file);
    }
    return files;
}

} // namespace

std::shared_ptr<DemoPos> installDemoShop(FakeBackend &backend, const QList<QJsonObject> &dataFiles,
                                         const std::optional<DemoPos::MailServer> &mailServer)
{
    // The server's own: users, companies, the EU VAT register.
    QHash<QString, QJsonObject> companyData;
    for (const QJsonObject &document : dataFiles) {
        const QJsonObject replies = document.value(QStringLiteral("replies")).toObject();
        if (document.contains(QStringLiteral("signIn")))
            installDemoSignIn(backend, document.value(QStringLiteral("signIn")).toObject(),
                              demoVendedorUsers() + demoStockUsers());
        if (document.contains(QStringLiteral("signIn")) && replies.contains(QStringLiteral("Admin/Config.Query")))
            installDemoUserSettings(
                backend, demoDataRows(replies.value(QStringLiteral("Admin/Config.Query")).toObject()).value(0));
        // The EU VAT check: numbers of the register are valid, others unknown.
        if (document.contains(QStringLiteral("vatRegister"))) {
            QHash<QString, FakeBackend::VatRecord> registered;
            const QJsonObject vat = document.value(QStringLiteral("vatRegister")).toObject();
            for (auto it = vat.begin(); it != vat.end(); ++it) {
                const QJsonObject record = it.value().toObject();
                registered.insert(it.key(),
                                  {record.value(QStringLiteral("name")).toString(),
                                   record.value(QStringLiteral("address")).toString()});
            }
            backend.answerCheckVat(registered);
        }
        const QJsonObject companies = document.value(QStringLiteral("companyData")).toObject();
        for (auto it = companies.begin(); it != companies.end(); ++it)
            companyData.insert(it.key(), it.value().toObject());
    }
    // The first company's data set is this back end's own; the sessions of
    // a company with data of its own are answered from a back end of its
    // own, set up from its data the first time one of them asks.
    std::shared_ptr<DemoPos> pos = _installCompany(backend, dataFiles, mailServer);
    if (companyData.isEmpty())
        return pos;
    auto companies = std::make_shared<std::map<QString, std::unique_ptr<FakeBackend>>>();
    FakeBackend *server = &backend;
    backend.setRouter([server, companies, companyData, dataFiles, mailServer](const FakeBackend::Request &request) {
        if (_serverWide(request))
            return static_cast<FakeBackend *>(nullptr);
        const QString company = demoSessionCompany(*server, _session(request));
        if (!companyData.contains(company))
            return _download(*server, *companies, request);
        std::unique_ptr<FakeBackend> &own = (*companies)[company];
        if (!own) {
            own = std::make_unique<FakeBackend>();
            own->servedThrough(server);
            shareDemoSessions(*server, *own);
            _installCompany(*own, _companyFiles(dataFiles, companyData.value(company)), mailServer);
        }
        return own.get();
    });
    return pos;
}
