// The demo installed as `scripts/run.sh --demo` installs it: a server of
// several companies, each working on a data set of its own found by the
// session a request carries. In each, every list names the customers of its
// customer list, the company header names the signed-in company, every
// document number has one form, the day's sales follow the older documents
// in their own series, the dashboard is worked out from that company's data
// in the session's language and moves after its own sales only, and a
// customer of the list saves as the record card requires. Every Portuguese
// tax number the demo holds is a valid one.
#include "demo_service.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "platform/secure_store.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_data_from_session.h"
#include "screens/supplier_import/supplier_import_controller.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/supplier_import/supplier_import.h"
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
    // A key counts only when it matches one of these names exactly and holds a text; under the
    // same name an object or array is walked instead of recorded.
    static const QStringList keys{"Contribuinte", "NIF", "NIF_Empresa", "Contribuinte_Empresa"};
    if (value.isArray()) {
        // The items take the country of the object around the array, so a list inside an object
        // whose Pais is "ES" is recorded as "ES" unless an item names its own.
        for (const QJsonValue &item : value.toArray())
            _taxNumbers(item, country, found);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // A table of rows as arrays, in the order of its columns.
    if (object.value(QStringLiteral("columns")).isArray() && object.value(QStringLiteral("rows")).isArray()) {
        // Each row becomes an object of its own, so that its Pais cell governs its tax number.
        // Columns ["Pais", "NIF"] with the row ["ES", "X1"] give {"Pais": "ES", "NIF": "X1"},
        // recorded as ("ES", "X1"); the bare array would lose both names.
        const QJsonArray columns = object.value(QStringLiteral("columns")).toArray();
        for (const QJsonValue &row : object.value(QStringLiteral("rows")).toArray()) {
            // Rows that are objects already are left to the member loop below, which walks "rows"
            // like any other member. Array rows of plain cells add nothing on that second pass.
            if (!row.isArray())
                continue;
            QJsonObject named;
            // Stops at the shorter of the two, so a row with fewer cells than columns just lacks
            // the last names.
            for (qsizetype i = 0; i < columns.size() && i < row.toArray().size(); ++i)
                named.insert(columns[i].toString(), row.toArray()[i]);
            _taxNumbers(named, country, found);
        }
    }
    // The object's own country replaces the inherited one for itself and everything below it.
    // Upper case lets "pt" pass the later comparison with "PT".
    const QString own = object.value(QStringLiteral("Pais")).toString(country).toUpper();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (keys.contains(it.key()) && it.value().isString())
            found.append({own, it.value().toString()});
        else
            _taxNumbers(it.value(), own, found);
    }
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and again for each row of a
// data-driven one. A sale or a changed language therefore lives in one run's server only, and no
// test may count on what another did.
class TestDemoDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    // The point of sale the bakery sells on, reached directly in the server and not through the
    // client. A ticket the café opens does not show here.
    std::shared_ptr<DemoPos> _pos;
    // The client signed in to _backend over its address; the point-of-sale services take the
    // terminal data from _terminal() instead.
    std::shared_ptr<BrevantService> _service;
    // Every session the sign-in gave, in its order; _shop and _cafe are copies picked out by
    // company code.
    QList<BrevantSession> _sessions;
    BrevantSession _shop; // company 1, the bakery
    BrevantSession _cafe; // company 2

    // Runs one action to its end and gives its rows. A failed call only warns and gives an empty
    // list, so a test that loops over the rows must first check that there are some, or count what
    // it checked, to avoid passing on nothing.
    RowList _execute(const BrevantSession &session, const QString &action, const Row &fields = {},
                     const QString &query = {})
    {
        BrevantExecuteOptions options;
        options.fields = fields;
        options.query = query;
        const auto outcome = run(_service->execute(session, action, options));
        if (!outcome.ok())
            qWarning("%s failed", qPrintable(action));
        return outcome.value.value_or(RowList());
    }

    // A company's customer list: code → name.
    QHash<QString, QString> _customerList(const BrevantSession &session)
    {
        // Keyed by code, so if a code came twice the later row's name would stand.
        QHash<QString, QString> names;
        for (const Row &row : _execute(session, QStringLiteral("Entity.Initial.Read")))
            names.insert(row.value(u"Entidade"), row.value(u"Nome"));
        return names;
    }

    // Ties a point-of-sale call to a company: the session carries the company, the address leads
    // to this run's server.
    GlobalData _terminal(const BrevantSession &session) const
    {
        return posDataFromSession(session, _backend->url().toString());
    }

    // The day's highest number of a company's simplified invoices in series A.
    int _lastSimplifiedInvoice(const BrevantSession &session)
    {
        // Takes the maximum and so does not depend on the order of the rows. FS A/41, FS B/90 and
        // FS A/42 give 42, as series B is passed over. A failed call or a day without such
        // invoices gives 0, which is why callers test for more than 0 before using it as a
        // baseline.
        const auto day = run(PosReportService::lastDocuments(_terminal(session)));
        int last = 0;
        for (const Row &row : day.value.value_or(RowList())) {
            if (row.value(u"Tipo_Documento") == u"FS" && row.value(u"Serie") == u"A")
                last = std::max(last, row.value(u"Numero_Documento").toInt());
        }
        return last;
    }

    // The day's sales on a company's dashboard.
    qint64 _daySales(const BrevantSession &session)
    {
        // Counted in whole cents so that sums compare exactly. An amount that cannot be read gives
        // -1, which no real day's total should equal.
        return MoneyText::readCents(_home(session).value(QStringLiteral("VendasHoje")).value(u"Valor")).value_or(-1);
    }

    // The dashboard's key figures, by code.
    QHash<QString, Row> _home(const BrevantSession &session)
    {
        // Rows of type Grafico belong to the chart and are left out; the language test reads those
        // straight from Home.Read.
        QHash<QString, Row> figures;
        for (const Row &row : _execute(session, QStringLiteral("Home.Read"))) {
            if (row.value(u"Tipo") != u"Grafico")
                figures.insert(row.value(u"Codigo"), row);
        }
        return figures;
    }

private Q_SLOTS:
    // The steps build on each other: the server listens before its address is handed to the
    // client, and the demo is installed before anyone signs in. When a check fails here, Qt Test
    // skips the test function that was to follow.
    void init()
    {
        TestSupport::raisePosTimeLimits();
        _backend = std::make_unique<FakeBackend>();
        QVERIFY(_backend->listenTrusted());
        _pos = installDemoShop(*_backend, {demoShopData(), demoShopDataFile(QStringLiteral("demo_entities.json"))});
        QVERIFY(_pos);
        _service = TestSupport::demoService(_backend->url());
        const auto signedIn = run(_service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        // The size is tested in the same check that guards the dereference below, as the tests
        // compare two companies.
        QVERIFY(signedIn.ok() && signedIn.value->size() >= 2);
        _sessions = *signedIn.value;
        for (const BrevantSession &session : std::as_const(_sessions)) {
            // Chosen by company code and not by position, so the order of the sign-in's answer
            // does not matter. The names compared below confirm that codes 1 and 2 are still the
            // two companies the tests were written for.
            if (session.empresa == u"1")
                _shop = session;
            else if (session.empresa == u"2")
                _cafe = session;
        }
        QCOMPARE(_shop.descricao, QStringLiteral("Padaria Central, Lda."));
        QCOMPARE(_cafe.descricao, QStringLiteral("Café Avenida"));
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the client goes first, while the server it
        // talks to still exists.
        _service.reset();
        _pos.reset();
        _backend.reset();
    }

    // "Dívida / Recibo", "Conta Corrente", the document search, the
    // documents and the e-invoices of each company name customers of its own
    // customer list, by their names there; the two companies' lists differ.
    void everyListNamesCustomersOfItsCompanysList_data()
    {
        // The second column says under which key an action gives the customer's name, as the
        // answers do not agree on it: Nome, Nome_Entidade or Cliente.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("nameKey");
        QTest::newRow("customer list") << "Entity.Initial.Read" << "Nome";
        QTest::newRow("debts") << "DebtReceipt.Entity.Query" << "Nome";
        QTest::newRow("current accounts") << "CurrentAccount.Entity.Query" << "Nome";
        QTest::newRow("document search's customers") << "Document.Search.Entity.Query" << "Nome";
        QTest::newRow("document search") << "Document.Search" << "Nome_Entidade";
        QTest::newRow("documents") << "Document.Query" << "Cliente";
        QTest::newRow("e-invoices") << "Fiscal.Query" << "Nome";
        QTest::newRow("an article's stock movements") << "Catalog.CurrentAccount.Query" << "Nome";
    }

    // Checks every row in two steps: its code must be in the company's customer list, and its name
    // must equal the name listed under that code. A name from the other company's data fails even
    // when both companies use the same code.
    void everyListNamesCustomersOfItsCompanysList()
    {
        QFETCH(QString, action);
        QFETCH(QString, nameKey);
        QHash<QString, QSet<QString>> named; // company → "code name" of its rows
        for (const BrevantSession &session : {_shop, _cafe}) {
            const QHash<QString, QString> customers = _customerList(session);
            // Guards against a list so short that the comparison would prove little.
            QVERIFY(customers.size() > 4);
            // All actions get the same fields, and each row of test data relies on those it needs;
            // the article reference is there for the stock movements. The query is "%" except for
            // Document.Query, which is asked with an empty one.
            const RowList rows = _execute(session, action,
                                          Row{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)},
                                              {"Fim", QDate::currentDate().toString(Qt::ISODate)},
                                              {"Referencia", "BEB001"}},
                                          action == u"Document.Query" ? QString() : QStringLiteral("%"));
            QVERIFY2(!rows.isEmpty(), qPrintable(session.descricao));
            for (const Row &row : rows) {
                const QString code = row.value(u"Entidade");
                // Such a row is passed over without a lookup, since only customers are held
                // against the customer list.
                if (code.startsWith(u'F')) // a supplier
                    continue;
                QVERIFY2(customers.contains(code), qPrintable(session.descricao + u' ' + code + u' ' + row.value(nameKey)));
                QCOMPARE(row.value(nameKey), customers.value(code));
                named[session.empresa].insert(code + u' ' + row.value(nameKey));
            }
        }
        // Were both companies answered from one data set, every lookup above could still pass; the
        // two sets of names being different rules that out.
        QVERIFY(named.value(QStringLiteral("1")) != named.value(QStringLiteral("2")));
    }

    // Each company's screens are headed by that company.
    void theHeaderNamesTheChosenCompany()
    {
        // Collects the headers so that the count at the end can show that no two companies share
        // one: a repeated header would leave the set smaller than the list of sessions.
        QSet<QString> headers;
        for (const BrevantSession &session : std::as_const(_sessions)) {
            const RowList rows = _execute(session, QStringLiteral("Company.Header"));
            QCOMPARE(rows.size(), 1);
            const QString header = rows.first().value(u"Cabecalho");
            // The header is HTML, so the name is looked for in its escaped form: a company called
            // "A & B" stands there as "A &amp; B".
            QVERIFY2(header.contains(session.descricao.toHtmlEscaped()), qPrintable(header));
            headers.insert(header);
            // And its receipts.
            QCOMPARE(session.raw.value(u"Cabecalho"), session.descricao);
        }
        QCOMPARE(headers.size(), _sessions.size());
    }

    // Type, series and number: the documents, the search (whose grid puts
    // the three side by side), the e-invoices and the point of sale's day,
    // in each company.
    void everyDocumentNumberHasOneForm()
    {
        // Two or three capitals, a space, series A or B, a slash and digits: "FS A/12" passes, "FS
        // A12" and "FS C/12" do not. The anchors refuse anything before or after.
        const QRegularExpression form(QStringLiteral("^[A-Z]{2,3} [AB]/\\d+$"));
        for (const BrevantSession &session : {_shop, _cafe}) {
            QStringList numbers;
            // The list is used only for its document keys; the visible number is taken from
            // reading each document, where Numero_Visivel holds the whole form.
            for (const Row &listed : _execute(session, QStringLiteral("Document.Query"))) {
                const RowList read = _execute(session, QStringLiteral("Document.Read"),
                                              Row{{"Documento", listed.value(u"Documento")}},
                                              listed.value(u"Documento"));
                QVERIFY(!read.isEmpty());
                numbers << read.first().value(u"Numero_Visivel");
            }
            // Here Numero_Visivel must be the bare number, as the type and series are joined to
            // it. FT, A and 12 give "FT A/12"; a search that already gave the whole form would
            // yield "FT A/FT A/12" and fail.
            for (const Row &row : _execute(session, QStringLiteral("Document.Search"),
                                           Row{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)}}))
                numbers << row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/'
                        + row.value(u"Numero_Visivel");
            for (const Row &row : _execute(session, QStringLiteral("Fiscal.Query"),
                                           Row{{"Inicio", QDate::currentDate().addDays(-7).toString(Qt::ISODate)},
                                               {"Fim", QDate::currentDate().toString(Qt::ISODate)}}))
                numbers << row.value(u"Numero_Documento");
            // The point of sale also gives the three parts apart, but with the number under
            // Numero_Documento.
            const auto day = run(PosReportService::lastDocuments(_terminal(session)));
            QVERIFY(day.ok() && !day.value->isEmpty());
            for (const Row &row : *day.value)
                numbers << row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/'
                        + row.value(u"Numero_Documento");
            // Counted for each company over all four sources, so the loop below cannot pass on a
            // nearly empty answer.
            QVERIFY(numbers.size() > 100);
            for (const QString &number : std::as_const(numbers))
                QVERIFY2(form.match(number).hasMatch(), qPrintable(number));
        }
    }

    // Each company sells on a point of sale of its own (its company, its
    // tables), and its day's sales are the newest documents of its own
    // series, so its next sale takes the number after its day's last.
    void theNextSaleFollowsItsCompanysDayLast()
    {
        // The configuration is asked for through each company's terminal data. value(0) gives an
        // empty row when there is none, so the name comparison below fails instead of reading past
        // the end.
        const auto shopConfig = run(PosTicketService::getPosConfig(_terminal(_shop)));
        const auto cafeConfig = run(PosTicketService::getPosConfig(_terminal(_cafe)));
        QVERIFY(shopConfig.ok() && cafeConfig.ok());
        QCOMPARE(shopConfig.value->value(0).value(u"Empresa_Nome"), _shop.descricao);
        QCOMPARE(cafeConfig.value->value(0).value(u"Empresa_Nome"), _cafe.descricao);
        const auto shopTables = run(PosTicketService::getPosTables(_terminal(_shop)));
        const auto cafeTables = run(PosTicketService::getPosTables(_terminal(_cafe)));
        QVERIFY(shopTables.ok() && cafeTables.ok());
        // The lists having different lengths shows that the two terminals are not served one and
        // the same list of tables.
        QVERIFY(cafeTables.value->size() < shopTables.value->size());

        QList<int> lasts;
        for (const BrevantSession &session : {_shop, _cafe}) {
            // The last number comes from the point of sale and the next from the administration's
            // series, so the comparison holds two separate answers against each other: a day
            // ending at FS A/42 must give 43 as the next.
            const int last = _lastSimplifiedInvoice(session);
            QVERIFY(last > 0);
            TabletAdminController admin(_service, session, true);
            QVERIFY(run(admin.load()).ok());
            // The series list depends on the chosen document type, so FS is selected after loading
            // and before series() is read.
            QVERIFY(run(admin.selectType(QStringLiteral("FS"))).ok());
            // Stays 0 when there is no series A, which cannot equal last + 1 since last is above
            // 0.
            int next = 0;
            for (const Row &row : admin.series()) {
                if (row.value(u"Serie") == u"A")
                    next = row.value(u"Proximo_Numero").toInt();
            }
            QCOMPARE(next, last + 1);
            lasts << last;
        }
        // Equal numbers could mean that both companies count in one series.
        QVERIFY(lasts.first() != lasts.last());
    }

    // The dashboard adds a sale of the point of sale to its own company's
    // day's and month's sales, never to the other company's, and reads in
    // the session's language.
    void theDashboardFollowsItsOwnCompany()
    {
        // The sales are judged by difference, so the figures are read before anything is sold. The
        // demo's own starting amounts may then change without touching this test.
        const QHash<QString, Row> before = _home(_shop);
        QCOMPARE(before.value("VendasHoje").value(u"Descricao"), "Vendas de hoje");
        QCOMPARE(before.value("Dividas").value(u"Unidade"), "EUR");
        QVERIFY(before.value("Reparacoes").value(u"Valor").toInt() > 0);
        const QHash<QString, Row> cafeBefore = _home(_cafe);
        // The bakery has repairs and the café has none, which shows that the figures come from
        // each company's own data.
        QCOMPARE(cafeBefore.value("Reparacoes").value(u"Valor"), "0");
        const qint64 cafeDay = _daySales(_cafe);
        QVERIFY(cafeDay > 0);
        QVERIFY(cafeDay != _daySales(_shop));

        // A sale of the bakery.
        QString table;
        // A table without an open ticket is needed, so that the ticket holds this sale alone and
        // no lines already waiting on it.
        for (const QString &candidate : _pos->tables()) {
            if (!_pos->openTicket(candidate)) {
                table = candidate;
                break;
            }
        }
        QVERIFY(!table.isEmpty());
        const DemoPos::Article &article = _pos->articles().first();
        // An empty text is insert()'s answer on success; comparing with it makes a failure print
        // the message.
        QCOMPARE(_pos->insert(QStringLiteral("I"), table, article.reference, 2, QStringLiteral("0"),
                              QStringLiteral("0")),
                 QString());
        const DemoPos::Ticket *ticket = _pos->openTicket(table);
        QVERIFY(ticket);
        // Read while the ticket is still open, since the pointer belongs to the point of sale and
        // closing the ticket comes next.
        const qint64 sale = ticket->totalCents();
        QVERIFY(_pos->closeTicket(ticket->number, {}).document);

        const QHash<QString, Row> after = _home(_shop);
        // Both figures must grow by exactly the sale: 150.00 before and a sale of 2.60 are 15000 +
        // 260 = 15260 cents after.
        for (const char *code : {"VendasHoje", "VendasMes"}) {
            const qint64 was = MoneyText::readCents(before.value(code).value(u"Valor")).value_or(-1);
            const qint64 is = MoneyText::readCents(after.value(code).value(u"Valor")).value_or(-1);
            QCOMPARE(is, was + sale);
        }
        QCOMPARE(_daySales(_cafe), cafeDay);

        // A sale of the café, made as its terminal makes it, on a table
        // whose number the bakery has too.
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        const GlobalData cafe = _terminal(_cafe);
        // New baselines, because the sale above has already moved the bakery's figures and
        // numbers.
        const int cafeLast = _lastSimplifiedInvoice(_cafe);
        const int shopLast = _lastSimplifiedInvoice(_shop);
        const qint64 shopDay = _daySales(_shop);
        // This sale goes through the client's services from end to end: the line is added, the
        // table's open ticket is read back for its number and total, and that number is what gets
        // closed.
        QVERIFY(run(PosTicketService::insertPOS(cafe, "I", "2", "", 3, "CAF01", "1.0")).ok());
        const auto open = run(PosTicketService::getMesaTalao(cafe, "2", false));
        QVERIFY(open.ok() && open.value->size() == 1);
        const qint64 cafeSale = MoneyText::readCents(open.value->first().value(u"Total")).value_or(-1);
        QVERIFY(cafeSale > 0);
        // The café's ticket on table 2 is open at this moment, yet the bakery's table 2 has none.
        // The check has to come before the close, when it would no longer show anything.
        QVERIFY(!_pos->openTicket(QStringLiteral("2")));
        // Closed as FS in series A because that is the series _lastSimplifiedInvoice() follows.
        const PosCloseRequest close{.amount = QStringLiteral("0"),
                                    .documentType = QStringLiteral("FS"),
                                    .paymentType = QStringLiteral("N"),
                                    .series = QStringLiteral("A"),
                                    .ticket = open.value->first().value(u"Talao")};
        QVERIFY(run(PosCloseService::closePOS(cafe, close)).ok());
        // Four checks, two for each company: the café's day grows by the sale and its number by
        // one, while both of the bakery's stay as they were.
        QCOMPARE(_daySales(_cafe), cafeDay + cafeSale);
        QCOMPARE(_daySales(_shop), shopDay);
        QCOMPARE(_lastSimplifiedInvoice(_cafe), cafeLast + 1);
        QCOMPARE(_lastSimplifiedInvoice(_shop), shopLast);
    }

    // No time the demo gives is later than the moment it answered: a sale
    // just made is registered and sent to the tax authority by then, an
    // article's stock moved by then, the workshop's day's work done by then.
    void noTimeIsLaterThanNow_data()
    {
        // The keys are the columns that carry a time in that action's rows. A name with the prefix
        // "FERV/" is sent by another call, as the test below decides.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("e-invoices") << "Fiscal.Query" << QStringList{"Data_Registo", "Data_Envio"};
        QTest::newRow("stock movements") << "Catalog.CurrentAccount.Query" << QStringList{"Data_Movimento"};
        QTest::newRow("repairs") << "FERV/Query" << QStringList{"Data_Inicio"};
        QTest::newRow("workshop's activities") << "FERV/Dashboard" << QStringList{"DataEvento"};
    }

    // Makes a sale first, so that the answers hold entries of this very moment, the ones most
    // likely to be stamped ahead of the clock.
    void noTimeIsLaterThanNow()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, keys);
        QString table;
        for (const QString &candidate : _pos->tables()) {
            if (!_pos->openTicket(candidate)) {
                table = candidate;
                break;
            }
        }
        QCOMPARE(_pos->insert(QStringLiteral("I"), table, _pos->articles().first().reference, 1, QStringLiteral("0"),
                              QStringLiteral("0")),
                 QString());
        QVERIFY(_pos->closeTicket(_pos->openTicket(table)->number, {}).document);

        const QString today = QDate::currentDate().toString(Qt::ISODate);
        RowList rows;
        // The prefix only picks the call and is cut off before sending: "FERV/Query" goes out as
        // "Query". That call answers several sets of rows, which are joined, as the times may
        // stand in any of them.
        if (action.startsWith(u"FERV/")) {
            const auto sets = run(_service->ferv(_shop, action.mid(5), Row{{"Estado", "%"}, {"Filtro", "%"}}));
            QVERIFY(sets.ok());
            for (const RowList &set : *sets.value)
                rows += set;
        } else {
            // Every article's movements of the last three months, a few articles.
            for (const char *reference : {"CAF01", "PAD08", "BEB01", "PAS10", "MER08"})
                rows += _execute(_shop, action,
                                 Row{{"Entidade", "0"},
                                     {"Inicio", QDate::currentDate().addMonths(-3).toString(Qt::ISODate)},
                                     {"Fim", today},
                                     {"Referencia", QString::fromLatin1(reference)},
                                     {"Movimento", "todos"}});
        }
        // Taken after all the answers have arrived. Read earlier, it could be older than a time
        // given rightly while the server was answering.
        const QDateTime now = QDateTime::currentDateTime();
        int stamped = 0;
        for (const Row &row : std::as_const(rows)) {
            for (const QString &key : keys) {
                // Brings the forms of a time to one: 19 characters keep the date and the time to
                // the second, and the T becomes a space. A text ending in "T14:07:09.250" then
                // ends in " 14:07:09". Empty cells are skipped and not counted.
                const QString text = row.value(key).left(19).replace(u'T', u' ');
                if (text.isEmpty())
                    continue;
                // Sixteen characters are a date with hours and minutes; anything longer must have
                // seconds too. A bare date fits neither pattern and fails the validity check.
                const QDateTime at = text.size() > 16
                    ? QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
                QVERIFY2(at.isValid(), qPrintable(key + u' ' + row.value(key)));
                QVERIFY2(at <= now, qPrintable(QStringLiteral("%1 %2 after %3").arg(key, row.value(key),
                                                                                    now.toString(Qt::ISODate))));
                ++stamped;
            }
        }
        // Since empty times are skipped, this makes sure that enough were really compared.
        QVERIFY(stamped > 5);
    }

    // The supplier import's analysis puts the invoice in a warehouse of
    // the shop's warehouse list, which the dialog's choice then shows.
    void theSupplierImportTakesAWarehouseOfTheList()
    {
        // The queued path answers pick() in place of a file dialog. It is built from
        // BREVANT_SOURCE_DIR, so that variable must point to the source tree when the test runs.
        auto chooser = std::make_shared<MemoryFileChooser>();
        chooser->enqueue(qEnvironmentVariable("BREVANT_SOURCE_DIR")
                         + QStringLiteral("/tools/fake_backend/supplier_invoice/fatura_bebidas_atlantico.xml"));
        // The chooser is shared by the whole process, so it is set just before pick() and taken
        // away again right after.
        FileChooser::setInstance(chooser);
        SupplierImportController controller(_service, _shop);
        QVERIFY(run(controller.pick()).ok());
        FileChooser::setInstance(nullptr);
        QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
        // The sample invoice's number of lines, which shows that the file was really read before
        // its warehouse is judged.
        QCOMPARE(controller.model().lines.size(), 12);
        QStringList codes;
        // The code is taken from whichever of the two columns is filled, Armazem first.
        for (const Row &row : controller.lookup(QStringLiteral("Warehouse")))
            codes << row.firstNonBlank({u"Armazem", u"Codigo"});
        // With a single warehouse the check below would say little about the analysis choosing
        // from the list.
        QVERIFY2(codes.size() > 1, qPrintable(codes.join(u',') + u' ' + controller.model().entryWarehouse));
        QVERIFY2(codes.contains(controller.model().entryWarehouse),
                 qPrintable(controller.model().entryWarehouse + u' ' + codes.join(u',')));
    }

    // The dashboard's captions and months, the header and the ledgers'
    // descriptions come in the session's language.
    void theServerSpeaksTheSessionsLanguage()
    {
        // The language is changed as a user would change it: load the settings, save them with
        // another language and sign in again. The new session is the one that carries it, so every
        // later call uses that and not _shop.
        TabletAdminController admin(_service, _sessions.first(), false);
        QVERIFY(run(admin.load()).ok());
        QVERIFY(admin.settings().has_value());
        // A copy of the whole row with one field replaced, so the other settings are sent back
        // unchanged.
        Row settings = *admin.settings();
        settings.insert(QStringLiteral("Codigo_Lingua"), QStringLiteral("EN"));
        const auto saved = run(admin.saveUserSettings(settings));
        QVERIFY(saved.ok() && *saved.value);
        const auto again = run(_service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(again.ok() && !again.value->isEmpty());
        const BrevantSession english = again.value->first();
        QCOMPARE(english.lingua, "EN");
        QCOMPARE(_home(english).value("VendasHoje").value(u"Descricao"), "Today's sales");
        QVERIFY(_execute(english, QStringLiteral("Company.Header")).value(0).value(u"Cabecalho").contains(u"Tax ID"));
        const RowList debts = _execute(english, QStringLiteral("DebtReceipt.Query"),
                                       Row{{"Entidade", "2"}, {"Ver", "documentos"},
                                           {"Data_Inicio", QDate::currentDate().addMonths(-1).toString(Qt::ISODate)},
                                           {"Data_Fim", QDate::currentDate().toString(Qt::ISODate)}});
        // Without this the loop over the descriptions would pass on an empty ledger.
        QVERIFY(!debts.isEmpty());
        for (const Row &row : debts) {
            const QString description = row.value(u"Descricao");
            QVERIFY2(description.startsWith(u"Invoice") || description.startsWith(u"Credit note")
                         || description == u"Previous balance",
                     qPrintable(description));
        }
        const RowList rows = _execute(english, QStringLiteral("Home.Read"));
        for (const Row &row : rows) {
            // Only the Portuguese month names that differ from the English ones are listed; Jan,
            // Mar, Jun, Jul and Nov are spelled alike in both and prove nothing.
            if (row.value(u"Tipo") == u"Grafico")
                QVERIFY2(!QStringList({"Fev", "Abr", "Mai", "Ago", "Set", "Out", "Dez"}).contains(row.value(u"Etiqueta")),
                         qPrintable(row.value(u"Etiqueta")));
        }
    }

    // The record card requires a postal description: every customer of each
    // company's list has one.
    void everyCustomerHasAPostalDescription()
    {
        for (const BrevantSession &session : {_shop, _cafe}) {
            for (const Row &row : _execute(session, QStringLiteral("Entity.Initial.Read"))) {
                // Customers listed without a locality are passed over, so the check covers those
                // that have one.
                if (row.value(u"Localidade").isEmpty())
                    continue;
                // Each record is read on its own by the customer's code, and exactly one must
                // answer.
                const RowList record = _execute(session, QStringLiteral("Entity.Read"), {}, row.value(u"Entidade"));
                QCOMPARE(record.size(), 1);
                QVERIFY2(!record.first().value(u"Descricao_Postal").trimmed().isEmpty(),
                         qPrintable(row.value(u"Nome")));
            }
        }
    }

    // Every Portuguese tax number of the demo's data files and of what its
    // companies answer has a valid check digit; no customer holds the tax
    // number of the company it buys from, nor another customer's.
    void everyPortugueseTaxNumberIsValid()
    {
        // The numbers of all sources are gathered here first and checked in one loop at the end,
        // where foreign and empty ones drop out.
        QList<std::pair<QString, QString>> numbers; // country, number
        for (const QString &file : {QStringLiteral("demo_data.json"), QStringLiteral("demo_entities.json")})
            _taxNumbers(demoShopDataFile(file), QStringLiteral("PT"), numbers);
        // Shows that the walk through the files found numbers at all, before the companies'
        // answers add theirs.
        QVERIFY(numbers.size() > 20);
        // Finds numbers written inside running text, with or without the colon: "NIF: " or "NIF "
        // followed by nine digits.
        const QRegularExpression named(QStringLiteral("NIF:? (\\d{9})"));
        for (const BrevantSession &session : {_shop, _cafe}) {
            QStringList own;
            // The company's own number is looked up in the sign-in data by its code; exactly one
            // entry must match, or own.first() below would have nothing certain to compare.
            for (const QJsonValue &company :
                 demoShopData().value(QStringLiteral("signIn")).toObject().value(QStringLiteral("companies")).toArray()) {
                if (company.toObject().value(QStringLiteral("Empresa")).toString() == session.empresa)
                    own << company.toObject().value(QStringLiteral("Contribuinte")).toString();
            }
            QCOMPARE(own.size(), 1);
            // Started afresh for each company, so the same number may stand in both companies'
            // lists but not twice in one.
            QSet<QString> held;
            for (const Row &customer : _execute(session, QStringLiteral("Entity.Initial.Read"))) {
                const QString number = customer.value(u"Contribuinte");
                // Foreign customers are left out, and so are those with 999999990, which several
                // customers may therefore hold without counting as duplicates.
                if (customer.value(u"Pais").toUpper() != u"PT" || number == u"999999990")
                    continue;
                QVERIFY2(number != own.first(), qPrintable(customer.value(u"Nome")));
                numbers.append({QStringLiteral("PT"), number});
                QVERIFY2(!held.contains(number), qPrintable(customer.value(u"Nome")));
                held.insert(number);
            }
            RowList answered;
            // Reads every listed document in full, since a document carries tax numbers of its own
            // beside those of the customer list.
            for (const Row &listed : _execute(session, QStringLiteral("Document.Query")))
                answered += _execute(session, QStringLiteral("Document.Read"),
                                     Row{{"Documento", listed.value(u"Documento")}}, listed.value(u"Documento"));
            const auto repairs = run(_service->ferv(session, QStringLiteral("Query")));
            // Uses the first set of the answer, and a failed call gives no repairs. Each repair is
            // then read both as an order and as a receipt.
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
                    // "Contribuinte" is matched as part of the name, which also takes in longer
                    // keys such as Contribuinte_Empresa. A row that names no country counts as
                    // Portuguese.
                    if ((key.contains(u"Contribuinte") || key == u"NIF" || key == u"NIF_Empresa")
                        && row.value(u"Pais", QStringLiteral("PT")).toUpper() == u"PT")
                        numbers.append({QStringLiteral("PT"), value});
                    // Every value is searched, whatever its key or country, as a number may stand
                    // in a header or another text.
                    for (const auto &match : named.globalMatch(value))
                        numbers.append({QStringLiteral("PT"), match.captured(1)});
                }
            }
        }
        // The invoice is read as plain text and its nif attributes are picked out by pattern, so
        // this check does not depend on the import's own reading of the file.
        QFile invoice(qEnvironmentVariable("BREVANT_SOURCE_DIR")
                      + QStringLiteral("/tools/fake_backend/supplier_invoice/fatura_bebidas_atlantico.xml"));
        QVERIFY(invoice.open(QIODevice::ReadOnly));
        const QRegularExpression nif(QStringLiteral("nif=\"(\\d+)\""));
        for (const auto &match : nif.globalMatch(QString::fromUtf8(invoice.readAll())))
            numbers.append({QStringLiteral("PT"), match.captured(1)});

        int checked = 0;
        for (const auto &[country, number] : std::as_const(numbers)) {
            if (country != u"PT" || number.trimmed().isEmpty())
                continue;
            // locallyValid() may give no verdict; that counts as a failure here, so a number it
            // cannot judge does not slip through.
            QVERIFY2(EntityTaxIdService::locallyValid(country, number).value_or(false), qPrintable(number));
            ++checked;
        }
        // Counts only numbers that were really checked, after the foreign and empty ones were
        // dropped.
        QVERIFY(checked > 60);
    }

    // The numbers the demo's EU register holds pass their country's rule.
    void theEuRegisterHoldsValidNumbers()
    {
        const QJsonObject vat = demoShopData().value(QStringLiteral("vatRegister")).toObject();
        QVERIFY(vat.size() >= 3);
        for (auto it = vat.begin(); it != vat.end(); ++it) {
            // A key of the register is the country's two letters followed by the number: "XY123"
            // is split into "XY" and "123".
            const QString country = it.key().left(2);
            QVERIFY2(EntityTaxIdService::locallyValid(country, it.key().mid(2)).value_or(false), qPrintable(it.key()));
        }
    }
};

// Runs the tests under a QCoreApplication, with an event loop but no display. The .moc include has
// to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestDemoDataSet)
#include "tst_demo_data_set.moc"
