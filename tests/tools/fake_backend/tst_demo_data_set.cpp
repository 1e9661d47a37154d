// The demo as one shop, installed as `scripts/run.sh --demo` installs it:
// every list names the customers of the customer list, the company header
// names the signed-in company, every document number has one form, the
// day's sales follow the older documents in their series, the dashboard is
// worked out from the shop's data in the session's language, and a customer
// of the list saves as the record card requires.
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/services/reports/pos_report_service.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"
#include "support/money_text.h"

#include <QRegularExpression>
#include <QTest>

using TestSupport::run;

class TestDemoDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    std::shared_ptr<DemoPos> _pos;
    std::shared_ptr<BrevantService> _service;
    QList<BrevantSession> _sessions;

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

    // The customer list: code → name.
    QHash<QString, QString> _customerList()
    {
        QHash<QString, QString> names;
        for (const Row &row : _execute(_sessions.first(), QStringLiteral("Entity.Initial.Read")))
            names.insert(row.value(u"Entidade"), row.value(u"Nome"));
        return names;
    }

    // The dashboard's key figures, by code.
    QHash<QString, Row> _home(const BrevantSession &session)
    {
        QHash<QString, Row> figures;
        for (const Row &row : _execute(session, QStringLiteral("Home.Read"))) {
            if (row.value(u"Tipo") != u"Grafico")
                figures.insert(row.value(u"Codigo"), row);
        }
        return figures;
    }

private Q_SLOTS:
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        QVERIFY(_backend->listenTrusted());
        _pos = installDemoShop(*_backend, {demoShopData(), demoShopDataFile(QStringLiteral("demo_entities.json"))});
        QVERIFY(_pos);
        _service = BrevantService::create({.api = _backend->url().toString()});
        const auto signedIn = run(_service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok() && signedIn.value->size() >= 2);
        _sessions = *signedIn.value;
    }

    void cleanup()
    {
        _service.reset();
        _pos.reset();
        _backend.reset();
    }

    // "Dívida / Recibo", "Conta Corrente", the document search and the
    // documents name customers of the customer list, by their names there.
    void everyListNamesCustomersOfTheCustomerList_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("nameKey");
        QTest::newRow("debts") << "DebtReceipt.Entity.Query" << "Nome";
        QTest::newRow("current accounts") << "CurrentAccount.Entity.Query" << "Nome";
        QTest::newRow("document search's customers") << "Document.Search.Entity.Query" << "Nome";
        QTest::newRow("document search") << "Document.Search" << "Nome_Entidade";
        QTest::newRow("documents") << "Document.Query" << "Cliente";
        QTest::newRow("an article's stock movements") << "Catalog.CurrentAccount.Query" << "Nome";
    }

    void everyListNamesCustomersOfTheCustomerList()
    {
        QFETCH(QString, action);
        QFETCH(QString, nameKey);
        const QHash<QString, QString> customers = _customerList();
        QVERIFY(customers.size() > 8);
        const RowList rows = _execute(_sessions.first(), action,
                                      Row{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)},
                                          {"Fim", QDate::currentDate().toString(Qt::ISODate)},
                                          {"Referencia", "BEB001"}},
                                      action == u"Document.Query" ? QString() : QStringLiteral("%"));
        QVERIFY(!rows.isEmpty());
        for (const Row &row : rows) {
            const QString code = row.value(u"Entidade");
            if (code.startsWith(u'F')) // a supplier
                continue;
            QVERIFY2(customers.contains(code), qPrintable(code + u' ' + row.value(nameKey)));
            QCOMPARE(row.value(nameKey), customers.value(code));
        }
    }

    // Each company's screens are headed by that company.
    void theHeaderNamesTheChosenCompany()
    {
        QSet<QString> headers;
        for (const BrevantSession &session : std::as_const(_sessions)) {
            const RowList rows = _execute(session, QStringLiteral("Company.Header"));
            QCOMPARE(rows.size(), 1);
            const QString header = rows.first().value(u"Cabecalho");
            QVERIFY2(header.contains(session.descricao.toHtmlEscaped()), qPrintable(header));
            headers.insert(header);
            // And its receipts.
            QCOMPARE(session.raw.value(u"Cabecalho"), session.descricao);
        }
        QCOMPARE(headers.size(), _sessions.size());
    }

    // Type, series and number: the documents, the search (whose grid puts
    // the three side by side), the e-invoices and the point of sale's day.
    void everyDocumentNumberHasOneForm()
    {
        const QRegularExpression form(QStringLiteral("^[A-Z]{2,3} [AB]/\\d+$"));
        const BrevantSession &session = _sessions.first();
        QStringList numbers;
        for (const Row &listed : _execute(session, QStringLiteral("Document.Query"))) {
            const RowList read = _execute(session, QStringLiteral("Document.Read"),
                                          Row{{"Documento", listed.value(u"Documento")}}, listed.value(u"Documento"));
            QVERIFY(!read.isEmpty());
            numbers << read.first().value(u"Numero_Visivel");
        }
        for (const Row &row : _execute(session, QStringLiteral("Document.Search"),
                                       Row{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)}}))
            numbers << row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/' + row.value(u"Numero_Visivel");
        for (const Row &row : _execute(session, QStringLiteral("Fiscal.Query"),
                                       Row{{"Inicio", QDate::currentDate().addDays(-7).toString(Qt::ISODate)},
                                           {"Fim", QDate::currentDate().toString(Qt::ISODate)}}))
            numbers << row.value(u"Numero_Documento");
        const auto day = run(PosReportService::lastDocuments(PosOperationTest::session(*_backend)));
        QVERIFY(day.ok() && !day.value->isEmpty());
        for (const Row &row : *day.value)
            numbers << row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/' + row.value(u"Numero_Documento");
        QVERIFY(numbers.size() > 100);
        for (const QString &number : std::as_const(numbers))
            QVERIFY2(form.match(number).hasMatch(), qPrintable(number));
    }

    // The day's sales are the newest documents of their series, so the next
    // sale takes the number after the day's last.
    void theNextSaleFollowsTheDaysLast()
    {
        const auto day = run(PosReportService::lastDocuments(PosOperationTest::session(*_backend)));
        QVERIFY(day.ok());
        int last = 0;
        for (const Row &row : *day.value) {
            if (row.value(u"Tipo_Documento") == u"FS" && row.value(u"Serie") == u"A")
                last = std::max(last, row.value(u"Numero_Documento").toInt());
        }
        QVERIFY(last > 0);
        TabletAdminController admin(_service, _sessions.first(), true);
        QVERIFY(run(admin.load()).ok());
        QVERIFY(run(admin.selectType(QStringLiteral("FS"))).ok());
        int next = 0;
        for (const Row &row : admin.series()) {
            if (row.value(u"Serie") == u"A")
                next = row.value(u"Proximo_Numero").toInt();
        }
        QCOMPARE(next, last + 1);
    }

    // The dashboard adds a sale of the point of sale to the day's and the
    // month's sales, and reads in the session's language.
    void theDashboardFollowsTheShop()
    {
        const BrevantSession &session = _sessions.first();
        const QHash<QString, Row> before = _home(session);
        QCOMPARE(before.value("VendasHoje").value(u"Descricao"), "Vendas de hoje");
        QCOMPARE(before.value("Dividas").value(u"Unidade"), "EUR");
        QVERIFY(before.value("Reparacoes").value(u"Valor").toInt() > 0);

        QString table;
        for (const QString &candidate : _pos->tables()) {
            if (!_pos->openTicket(candidate)) {
                table = candidate;
                break;
            }
        }
        QVERIFY(!table.isEmpty());
        const DemoPos::Article &article = _pos->articles().first();
        QCOMPARE(_pos->insert(QStringLiteral("I"), table, article.reference, 2, QStringLiteral("0"),
                              QStringLiteral("0")),
                 QString());
        const DemoPos::Ticket *ticket = _pos->openTicket(table);
        QVERIFY(ticket);
        const qint64 sale = ticket->totalCents();
        QVERIFY(_pos->closeTicket(ticket->number, {}).document);

        const QHash<QString, Row> after = _home(session);
        for (const char *code : {"VendasHoje", "VendasMes"}) {
            const qint64 was = MoneyText::readCents(before.value(code).value(u"Valor")).value_or(-1);
            const qint64 is = MoneyText::readCents(after.value(code).value(u"Valor")).value_or(-1);
            QCOMPARE(is, was + sale);
        }
    }

    // The dashboard's captions and months, the header and the ledgers'
    // descriptions come in the session's language.
    void theServerSpeaksTheSessionsLanguage()
    {
        TabletAdminController admin(_service, _sessions.first(), false);
        QVERIFY(run(admin.load()).ok());
        QVERIFY(admin.settings().has_value());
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
                                       Row{{"Entidade", "C0002"}, {"Ver", "documentos"},
                                           {"Data_Inicio", QDate::currentDate().addMonths(-1).toString(Qt::ISODate)},
                                           {"Data_Fim", QDate::currentDate().toString(Qt::ISODate)}});
        QVERIFY(!debts.isEmpty());
        for (const Row &row : debts) {
            const QString description = row.value(u"Descricao");
            QVERIFY2(description.startsWith(u"Invoice") || description.startsWith(u"Credit note")
                         || description == u"Previous balance",
                     qPrintable(description));
        }
        const RowList rows = _execute(english, QStringLiteral("Home.Read"));
        for (const Row &row : rows) {
            if (row.value(u"Tipo") == u"Grafico")
                QVERIFY2(!QStringList({"Fev", "Abr", "Mai", "Ago", "Set", "Out", "Dez"}).contains(row.value(u"Etiqueta")),
                         qPrintable(row.value(u"Etiqueta")));
        }
    }

    // The record card requires a postal description: every customer of the
    // list has one.
    void everyCustomerHasAPostalDescription()
    {
        for (const Row &row : _execute(_sessions.first(), QStringLiteral("Entity.Initial.Read"))) {
            if (row.value(u"Localidade").isEmpty())
                continue;
            const RowList record = _execute(_sessions.first(), QStringLiteral("Entity.Read"), {},
                                            row.value(u"Entidade"));
            QCOMPARE(record.size(), 1);
            QVERIFY2(!record.first().value(u"Descricao_Postal").trimmed().isEmpty(), qPrintable(row.value(u"Nome")));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoDataSet)
#include "tst_demo_data_set.moc"
