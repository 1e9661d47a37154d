// The demo as a server of several companies, installed as `scripts/run.sh
// --demo` installs it: each company the sign-in offers works on a data set
// of its own (customers, documents and their numbering, ledgers,
// e-invoices, point of sale, dashboard), found by the session a request
// carries, and every Portuguese tax number the demo holds is a valid one.
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_data_from_session.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/money_text.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using TestSupport::run;

namespace {

// Every text of the JSON value under a key named like a tax number, with
// the country of the object that holds it ("PT" when it names none).
void _taxNumbers(const QJsonValue &value, const QString &country, QList<std::pair<QString, QString>> &found)
{
    // Matched whole and by case, so a key that merely contains one of these names is not
    // collected.
    static const QStringList keys{"Contribuinte", "NIF", "NIF_Empresa", "Contribuinte_Empresa"};
    if (value.isArray()) {
        // Items inherit the country of what surrounds the array; a country found in one item does
        // not reach the next.
        for (const QJsonValue &item : value.toArray())
            _taxNumbers(item, country, found);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // A table of rows as arrays, in the order of its columns.
    if (object.value(QStringLiteral("columns")).isArray() && object.value(QStringLiteral("rows")).isArray()) {
        const QJsonArray columns = object.value(QStringLiteral("columns")).toArray();
        for (const QJsonValue &row : object.value(QStringLiteral("rows")).toArray()) {
            // Rows that are objects already are left to the general walk below, which reaches them
            // through the "rows" key.
            if (!row.isArray())
                continue;
            // Pairing each cell with its column gives it a key to be recognised by: columns Nome
            // and NIF turn a row of two cells into an object with those two keys. The loop stops
            // at the shorter of the two lists, so a short row simply lacks its last keys.
            QJsonObject named;
            for (qsizetype i = 0; i < columns.size() && i < row.toArray().size(); ++i)
                named.insert(columns[i].toString(), row.toArray()[i]);
            _taxNumbers(named, country, found);
        }
    }
    // A country set here holds for everything nested inside, until a deeper object names its own.
    // "es" becomes "ES", and its numbers are then passed over by the Portuguese check. Only a
    // missing or non-text Pais falls back to the outer country; an empty text stays empty.
    const QString own = object.value(QStringLiteral("Pais")).toString(country).toUpper();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (keys.contains(it.key()) && it.value().isString())
            found.append({own, it.value().toString()});
        else
            _taxNumbers(it.value(), own, found);
    }
}

} // namespace

// Runs each test against a newly installed demo shop with two signed-in companies. The helpers
// read one company's figures through the client, given its session, and the tests compare the two
// companies or take a figure before and after a sale. Helpers report failure by a value (an empty
// list, 0 or -1) that the tests rule out before relying on it.
class TestDemoCompanies : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    // Gives the tests direct hold of the bakery's point of sale; the café's is reached only
    // through the client, with a terminal built from its session.
    std::shared_ptr<DemoPos> _pos;
    std::shared_ptr<BrevantService> _service;
    QList<BrevantSession> _sessions;
    BrevantSession _shop; // company 1, the bakery
    BrevantSession _cafe; // company 2

    RowList _execute(const BrevantSession &session, const QString &action, const Row &fields = {},
                     const QString &query = {})
    {
        BrevantExecuteOptions options;
        options.fields = fields;
        options.query = query;
        const auto outcome = run(_service->execute(session, action, options));
        // QVERIFY returns without a value, so it cannot stand in a helper that returns rows. The
        // warning names the action, and the empty list makes the caller's own check fail.
        if (!outcome.ok())
            qWarning("%s failed", qPrintable(action));
        return outcome.value.value_or(RowList());
    }

    // A company's customer list: code → name.
    QHash<QString, QString> _customers(const BrevantSession &session)
    {
        // Keyed by code, so if a code came twice the later name would stay.
        QHash<QString, QString> names;
        for (const Row &row : _execute(session, QStringLiteral("Entity.Initial.Read")))
            names.insert(row.value(u"Entidade"), row.value(u"Nome"));
        return names;
    }

    // The day's sales on the company's dashboard.
    qint64 _daySales(const BrevantSession &session)
    {
        for (const Row &row : _execute(session, QStringLiteral("Home.Read"))) {
            if (row.value(u"Codigo") == u"VendasHoje")
                return MoneyText::readCents(row.value(u"Valor")).value_or(-1);
        }
        // -1 stands for a missing figure as well as an unreadable one, which keeps both apart from
        // a day with no sales.
        return -1;
    }

    GlobalData _terminal(const BrevantSession &session) const
    {
        return posDataFromSession(session, _backend->url().toString());
    }

    // The next number of the company's simplified invoices in series A, as
    // its administration page shows it.
    int _nextSimplifiedInvoice(const BrevantSession &session)
    {
        TabletAdminController admin(_service, session, true);
        // The order counts: the page is loaded, then the type chosen, and only then does series()
        // hold the rows for FS. A failed load skips the choice.
        if (!run(admin.load()).ok() || !run(admin.selectType(QStringLiteral("FS"))).ok())
            return -1;
        for (const Row &row : admin.series()) {
            if (row.value(u"Serie") == u"A")
                return row.value(u"Proximo_Numero").toInt();
        }
        return -1;
    }

    // The highest number of the company's simplified invoices of the day.
    int _lastSimplifiedInvoice(const BrevantSession &session)
    {
        const auto day = run(PosReportService::lastDocuments(_terminal(session)));
        // Stays 0 when the report fails or lists no such invoice, so callers ask for more than 0.
        int last = 0;
        for (const Row &row : day.value.value_or(RowList())) {
            // Takes the highest number, so the order in which the report lists the documents does
            // not matter.
            if (row.value(u"Tipo_Documento") == u"FS" && row.value(u"Serie") == u"A")
                last = std::max(last, row.value(u"Numero_Documento").toInt());
        }
        return last;
    }

private Q_SLOTS:
    void init()
    {
        // A new store in memory for each test, so nothing kept by one test is found by the next.
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        _backend = std::make_unique<FakeBackend>();
        // The back end listens before the shop is installed and before its address is handed to
        // the client.
        QVERIFY(_backend->listenTrusted());
        _pos = installDemoShop(*_backend, {demoShopData(), demoShopDataFile(QStringLiteral("demo_entities.json"))});
        QVERIFY(_pos);
        _service = BrevantService::create({.api = _backend->url().toString()});
        const auto signedIn = run(_service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok());
        _sessions = *signedIn.value;
        // The companies are told apart by their number, not by their place in the sign-in's list.
        for (const BrevantSession &session : std::as_const(_sessions)) {
            if (session.empresa == u"1")
                _shop = session;
            else if (session.empresa == u"2")
                _cafe = session;
        }
        // Also catches a company the sign-in did not offer: its session would have no name, and
        // the test would stop here.
        QCOMPARE(_shop.descricao, QStringLiteral("Padaria Central, Lda."));
        QCOMPARE(_cafe.descricao, QStringLiteral("Café Avenida"));
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init: the client first, the server last.
        _service.reset();
        _pos.reset();
        _backend.reset();
    }

    // Each company's lists name its own customers, of its own customer
    // list, and the two companies' lists differ.
    void eachCompanyListsItsOwnCustomers_data()
    {
        // The lists do not agree on the column that holds the customer's name, so each row of the
        // table gives its own.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("nameKey");
        QTest::newRow("customer list") << "Entity.Initial.Read" << "Nome";
        QTest::newRow("documents") << "Document.Query" << "Cliente";
        QTest::newRow("document search") << "Document.Search" << "Nome_Entidade";
        QTest::newRow("document search's customers") << "Document.Search.Entity.Query" << "Nome";
        QTest::newRow("debts") << "DebtReceipt.Entity.Query" << "Nome";
        QTest::newRow("current accounts") << "CurrentAccount.Entity.Query" << "Nome";
        QTest::newRow("e-invoices") << "Fiscal.Query" << "Nome";
        QTest::newRow("an article's stock movements") << "Catalog.CurrentAccount.Query" << "Nome";
    }

    void eachCompanyListsItsOwnCustomers()
    {
        QFETCH(QString, action);
        QFETCH(QString, nameKey);
        // One set of fields serves all the actions: the last year as the period, and an article
        // for the stock movements.
        const Row fields{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)},
                         {"Fim", QDate::currentDate().toString(Qt::ISODate)},
                         {"Referencia", "BEB001"}};
        // Document.Query is sent without a query text; the other actions get "%".
        const QString query = action == u"Document.Query" ? QString() : QStringLiteral("%");
        QHash<QString, QSet<QString>> named; // company → "code name" of its rows
        for (const BrevantSession &session : {_shop, _cafe}) {
            const QHash<QString, QString> customers = _customers(session);
            const RowList rows = _execute(session, action, fields, query);
            // An empty list would pass the loop below without a single comparison.
            QVERIFY2(!rows.isEmpty(), qPrintable(session.descricao));
            for (const Row &row : rows) {
                const QString code = row.value(u"Entidade");
                // Suppliers are not in the customer list, so looking up their codes there would
                // fail.
                if (code.startsWith(u'F')) // a supplier
                    continue;
                QVERIFY2(customers.contains(code), qPrintable(session.descricao + u' ' + code));
                QCOMPARE(row.value(nameKey), customers.value(code));
                // Code and name are kept together, so two companies that use the same code for
                // different customers still count as different.
                named[session.empresa].insert(code + u' ' + row.value(nameKey));
            }
        }
        QVERIFY(named.value(QStringLiteral("1")) != named.value(QStringLiteral("2")));
    }

    // Each company's point of sale has its own company, tables and day, and
    // numbers its documents in its own series: the next sale follows its
    // own day's last.
    void eachCompanySellsOnItsOwnPointOfSale()
    {
        const auto shopConfig = run(PosTicketService::getPosConfig(_terminal(_shop)));
        const auto cafeConfig = run(PosTicketService::getPosConfig(_terminal(_cafe)));
        QVERIFY(shopConfig.ok() && cafeConfig.ok());
        // value(0) gives an empty row when the list is empty, so the comparison fails instead of
        // reading past the end.
        QCOMPARE(shopConfig.value->value(0).value(u"Empresa_Nome"), _shop.descricao);
        QCOMPARE(cafeConfig.value->value(0).value(u"Empresa_Nome"), _cafe.descricao);
        const auto shopTables = run(PosTicketService::getPosTables(_terminal(_shop)));
        const auto cafeTables = run(PosTicketService::getPosTables(_terminal(_cafe)));
        QVERIFY(shopTables.ok() && cafeTables.ok());
        // Different table counts show that the two terminals are not answered from one shared set.
        QVERIFY(cafeTables.value->size() < shopTables.value->size());

        const int shopLast = _lastSimplifiedInvoice(_shop);
        const int cafeLast = _lastSimplifiedInvoice(_cafe);
        QVERIFY(shopLast > 0 && cafeLast > 0);
        // The two days must end on different numbers; otherwise an answer from the wrong company
        // could pass the checks below.
        QVERIFY(shopLast != cafeLast);
        // Two separate sources must agree: the last number comes from the point of sale's report,
        // the next from the administration page. A last invoice 41 asks for a next number 42.
        QCOMPARE(_nextSimplifiedInvoice(_shop), shopLast + 1);
        QCOMPARE(_nextSimplifiedInvoice(_cafe), cafeLast + 1);
    }

    // A sale moves its own company's dashboard and history, never the
    // other's.
    void aSaleMovesOnlyItsOwnCompany()
    {
        const qint64 shopBefore = _daySales(_shop);
        const qint64 cafeBefore = _daySales(_cafe);
        QVERIFY(shopBefore > 0 && cafeBefore > 0);
        // Equal figures would hide a dashboard that answers for the wrong company.
        QVERIFY(shopBefore != cafeBefore);

        // A sale of the bakery.
        QCOMPARE(_pos->insert(QStringLiteral("I"), QStringLiteral("3"), _pos->articles().first().reference, 2,
                              QStringLiteral("0"), QStringLiteral("0")),
                 QString());
        const DemoPos::Ticket *ticket = _pos->openTicket(QStringLiteral("3"));
        QVERIFY(ticket);
        // The total is copied while the ticket is open; the pointer is not used again after the
        // close below.
        const qint64 shopSale = ticket->totalCents();
        QVERIFY(_pos->closeTicket(ticket->number, {}).document);
        // With 12000 cents before and a sale of 250, the bakery must show 12250 and the café
        // exactly what it showed before.
        QCOMPARE(_daySales(_shop), shopBefore + shopSale);
        QCOMPARE(_daySales(_cafe), cafeBefore);

        // A sale of the café, made as its terminal makes it.
        const GlobalData cafe = _terminal(_cafe);
        // Both last numbers are read after the bakery's sale, so whatever that sale did to the
        // numbering is already in them.
        const int cafeLast = _lastSimplifiedInvoice(_cafe);
        const int shopLast = _lastSimplifiedInvoice(_shop);
        QVERIFY(run(PosTicketService::insertPOS(cafe, "I", "2", "", 3, "CAF01", "1.0")).ok());
        const auto table = run(PosTicketService::getMesaTalao(cafe, "2", false));
        QVERIFY(table.ok() && table.value->size() == 1);
        // The close further down names its ticket by this value, not by the table.
        const QString cafeTicket = table.value->first().value(u"Talao");
        const qint64 cafeSale = MoneyText::readCents(table.value->first().value(u"Total")).value_or(-1);
        // Also refuses the -1 of an unreadable total, which would spoil the sum expected below.
        QVERIFY(cafeSale > 0);
        // The bakery's table of the same number stays empty.
        QVERIFY(!_pos->openTicket(QStringLiteral("2")));
        // Closed as FS in series A, the type and series that _lastSimplifiedInvoice counts, so the
        // café's last number must rise by one.
        const PosCloseRequest close{.amount = QStringLiteral("0"),
                                    .documentType = QStringLiteral("FS"),
                                    .paymentType = QStringLiteral("N"),
                                    .series = QStringLiteral("A"),
                                    .ticket = cafeTicket};
        QVERIFY(run(PosCloseService::closePOS(cafe, close)).ok());
        QCOMPARE(_daySales(_cafe), cafeBefore + cafeSale);
        // The bakery keeps its own earlier sale and gains nothing from the café's.
        QCOMPARE(_daySales(_shop), shopBefore + shopSale);
        QCOMPARE(_lastSimplifiedInvoice(_cafe), cafeLast + 1);
        QCOMPARE(_lastSimplifiedInvoice(_shop), shopLast);
    }

    // Every Portuguese tax number of the demo's data files and of what its
    // companies answer has a valid check digit; no customer holds the tax
    // number of the company it buys from, nor another customer's.
    void everyPortugueseTaxNumberIsValid()
    {
        // Gathers numbers from the data files, the customer lists, the companies' answers and the
        // supplier's invoice; the check digits are all tested in one loop at the end.
        QList<std::pair<QString, QString>> numbers; // country, number
        for (const QString &file : {QStringLiteral("demo_data.json"), QStringLiteral("demo_entities.json")})
            _taxNumbers(demoShopDataFile(file), QStringLiteral("PT"), numbers);
        QVERIFY(numbers.size() > 20);
        // Finds numbers inside running text. "NIF 999999990" and "NIF: 999999990" both match, but
        // without the space neither form does.
        const QRegularExpression named(QStringLiteral("NIF:? (\\d{9})"));
        for (const BrevantSession &session : {_shop, _cafe}) {
            QStringList own;
            for (const QJsonValue &company :
                 demoShopData().value(QStringLiteral("signIn")).toObject().value(QStringLiteral("companies")).toArray()) {
                if (company.toObject().value(QStringLiteral("Empresa")).toString() == session.empresa)
                    own << company.toObject().value(QStringLiteral("Contribuinte")).toString();
            }
            // Exactly one entry must carry the company's number, which also makes own.first()
            // below valid.
            QCOMPARE(own.size(), 1);
            QSet<QString> held;
            for (const Row &customer : _execute(session, QStringLiteral("Entity.Initial.Read"))) {
                const QString number = customer.value(u"Contribuinte");
                // A customer must name PT outright to be compared here; an empty country is passed
                // over. 999999990 is exempt from both comparisons and is not collected from this
                // list.
                if (customer.value(u"Pais").toUpper() != u"PT" || number == u"999999990")
                    continue;
                QVERIFY2(number != own.first(), qPrintable(customer.value(u"Nome")));
                numbers.append({QStringLiteral("PT"), number});
                QVERIFY2(!held.contains(number), qPrintable(customer.value(u"Nome")));
                held.insert(number);
            }
            RowList answered;
            // The list serves only to find the keys; each document is then read in full, so its
            // own fields and texts are searched too.
            for (const Row &listed : _execute(session, QStringLiteral("Document.Query")))
                answered += _execute(session, QStringLiteral("Document.Read"),
                                     Row{{"Documento", listed.value(u"Documento")}}, listed.value(u"Documento"));
            const auto repairs = run(_service->ferv(session, QStringLiteral("Query")));
            // The service answers with several lists of rows; value(0) takes the first, or an
            // empty one when there is none.
            for (const Row &repair : repairs.value.value_or(QList<RowList>()).value(0)) {
                const Row number{{"Reparacao", repair.value(u"Reparacao")}};
                for (const char *operation : {"Order.Read", "Repair.Receipt.Read"})
                    answered += run(_service->ferv(session, QString::fromLatin1(operation), number))
                                    .value.value_or(QList<RowList>())
                                    .value(0);
            }
            const GlobalData terminal = _terminal(session);
            answered += run(PosCustomerService::searchEntities(terminal, QStringLiteral("a"))).value.value_or(RowList());
            answered += run(PosCustomerService::searchSuppliers(terminal, QStringLiteral("a"))).value.value_or(RowList());
            for (const Row &row : std::as_const(answered)) {
                for (const auto &[key, value] : row) {
                    // Wider than the walk through the files: any key containing "Contribuinte"
                    // counts. A row with no Pais at all is taken as Portuguese, as in the files.
                    if ((key.contains(u"Contribuinte") || key == u"NIF" || key == u"NIF_Empresa")
                        && row.value(u"Pais", QStringLiteral("PT")).toUpper() == u"PT")
                        numbers.append({QStringLiteral("PT"), value});
                    // Runs over every value whatever its key, and counts what it finds as
                    // Portuguese even in a row of another country.
                    for (const auto &match : named.globalMatch(value))
                        numbers.append({QStringLiteral("PT"), match.captured(1)});
                }
            }
        }
        QFile invoice(qEnvironmentVariable("BREVANT_SOURCE_DIR")
                      + QStringLiteral("/tools/fake_backend/supplier_invoice/fatura_bebidas_atlantico.xml"));
        QVERIFY(invoice.open(QIODevice::ReadOnly));
        // Takes digits of any length, so a number that is too short or too long is collected and
        // fails the check instead of going unnoticed.
        const QRegularExpression nif(QStringLiteral("nif=\"(\\d+)\""));
        for (const auto &match : nif.globalMatch(QString::fromUtf8(invoice.readAll())))
            numbers.append({QStringLiteral("PT"), match.captured(1)});

        int checked = 0;
        for (const auto &[country, number] : std::as_const(numbers)) {
            // Foreign and blank numbers are left out before the count, so they cannot help reach
            // the minimum below.
            if (country != u"PT" || number.trimmed().isEmpty())
                continue;
            // The check may give no verdict; value_or(false) treats that as a failure.
            QVERIFY2(EntityTaxIdService::locallyValid(country, number).value_or(false), qPrintable(number));
            ++checked;
        }
        // Guards against a walk that finds almost nothing. A number met in several places is
        // counted each time, so this is not a count of different numbers.
        QVERIFY(checked > 60);
    }

    // The numbers the demo's EU register holds pass their country's rule.
    void theEuRegisterHoldsValidNumbers()
    {
        const QJsonObject vat = demoShopData().value(QStringLiteral("vatRegister")).toObject();
        // An absent register would be an empty object, and the loop would pass without checking a
        // number.
        QVERIFY(vat.size() >= 3);
        for (auto it = vat.begin(); it != vat.end(); ++it) {
            // The key holds both parts: "PT502345675" splits into the country "PT" and the number
            // "502345675".
            const QString country = it.key().left(2);
            QVERIFY2(EntityTaxIdService::locallyValid(country, it.key().mid(2)).value_or(false), qPrintable(it.key()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoCompanies)
#include "tst_demo_companies.moc"
