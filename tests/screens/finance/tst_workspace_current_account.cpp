// The current-account module against the fake back end: preparation and
// its lookups, the checked search with its running balance, the stale
// address loads and the statement print.
#include "../workspace/workspace_fixture.h"

#include "screens/finance/workspace_current_account.h"
#include "services/client/brevant_exception.h"

using namespace WorkspaceTest;
using TestSupport::run;

namespace {

// Joins code and description into one string, so a single QCOMPARE checks both values and their
// order, as in "M1=Rua Direita".
QStringList _codes(const QList<LookupEntry> &values)
{
    QStringList codes;
    for (const LookupEntry &value : values)
        codes << value.code + u'=' + value.description;
    return codes;
}

} // namespace

class TestWorkspaceCurrentAccount : public Fixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceCurrentAccount> _account;
    QList<Row> _statements;

    // Usable only between init() and cleanup(), which build and drop the module.
    WorkspaceCurrentAccount &a() { return *_account; }

    // Module 7 chosen and prepared, customer C1 and its addresses loaded.
    void _ready()
    {
        _enter(WorkspaceModules::currentAccount);
        QVERIFY(run(a().prepare()).ok());
        QVERIFY(run(a().changeEntity("C1")).ok());
    }

private Q_SLOTS:
    void init()
    {
        setUpWorkspace();
        _account = std::make_unique<WorkspaceCurrentAccount>(_controller.get());
        // Qt Test runs every test function on the same object, so rows recorded by an earlier test
        // would still be here.
        _statements.clear();
        // Records the row and hands back a coroutine that is already finished, so printing never
        // waits. The row is appended before the inner lambda runs, which therefore needs no
        // captures.
        _account->setStatementOpener([this](Row row) {
            _statements.append(row);
            return []() -> QCoro::Task<> { co_return; }();
        });
        _backend->setReply("Company.Header", rowsReply({Row{{"Cabecalho", "<b>Loja Central</b>"}}}));
        // The two rows name their columns differently, Moeda/Descricao and Codigo/Nome, and both
        // have to be understood. EUR is missing here on purpose: the list must supply it without
        // the server.
        _backend->setReply("Lookup.Currency", rowsReply({Row{{"Moeda", "usd"}, {"Descricao", "Dólar"}},
                                                         Row{{"Codigo", "GBP"}, {"Nome", "Libra"}}}));
        // Four rows give two customers: "c1" repeats C1 in another case, the blank code is
        // dropped, and C2 without a name gets "Sem descrição".
        _backend->setReply("CurrentAccount.Entity.Query",
                           rowsReply({Row{{"Entidade", "C1"}, {"Nome", "Café Central"}}, Row{{"Codigo", "c1"}},
                                      Row{{"Entidade", " "}}, Row{{"Entidade", "C2"}}}));
        _backend->setReply("Entity.Address.Query", rowsReply({Row{{"Codigo_Morada", "M1"}, {"Morada1", "Rua Direita"}}}));
        // Amounts use a decimal comma and one is empty, which counts as zero in the running
        // balance.
        _backend->setReply("CurrentAccount.Query",
                           rowsReply({Row{{"Documento", "5"}, {"Valor_Debito", "10,00"}, {"Valor_Credito", ""}},
                                      Row{{"Documento", "6"}, {"Valor_Debito", "0"}, {"Valor_Credito", "12,5"}}}));
    }
    void cleanup()
    {
        // The module holds a pointer taken from _controller, so it goes before the workspace is
        // torn down.
        _account.reset();
        tearDownWorkspace();
    }

    void preparationFillsTheLists()
    {
        _ready();
        QCOMPARE(a().companyHeader(), std::optional<QString>("<b>Loja Central</b>"));
        // EUR always first; codes upper-cased.
        QCOMPARE(_codes(a().currencies()), QStringList({"EUR=Euro", "USD=Dólar", "GBP=Libra"}));
        QCOMPARE(_codes(a().entities()), QStringList({"C1=Café Central", "C2=Sem descrição"}));
        QCOMPARE(_codes(a().addresses()), QStringList({"M1=Rua Direita"}));
        // Once the addresses are loaded the filter stands at "%", not at M1; a search sends that
        // value as Morada.
        QCOMPARE(c().filters().accountFilters().address, QStringLiteral("%"));
        // The refresh reads header and customers again, not the currencies.
        QVERIFY(run(a().prepare()).ok());
        // Both counts cover the two prepare() calls together.
        QCOMPARE(_backend->requestsFor("Lookup.Currency").size(), 1);
        QCOMPARE(_backend->requestsFor("CurrentAccount.Entity.Query").size(), 2);
    }

    void searchRefusals_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        // Each row spoils one filter and leaves the other two columns usable, so the message can
        // be tied to that filter. A lone space counts as no address, and month 13 as no date.
        QTest::newRow("no customer") << "" << "%" << "2024-01-01" << "Selecione a entidade.";
        QTest::newRow("no address") << "C1" << " " << "2024-01-01" << "Selecione a morada.";
        QTest::newRow("not a date") << "C1" << "%" << "2024-13-01" << "Indique as datas inicial e final.";
    }
    void searchRefusals()
    {
        QFETCH(QString, entity);
        QFETCH(QString, address);
        QFETCH(QString, start);
        QFETCH(QString, message);
        _enter(WorkspaceModules::currentAccount);
        // Written straight into the filters, without prepare() or the module's setters. Starting
        // from a copy keeps the fields not set here, such as the end date.
        auto filters = c().filters().accountFilters();
        filters.entityCode = entity;
        filters.address = address;
        filters.startDate = start;
        c().filters().setAccountFilters(filters);
        // A refusal is not an exception: the task ends normally and the reason is left in the
        // controller's error.
        QVERIFY(run(a().search()).ok());
        QCOMPARE(c().error(), std::optional<QString>(message));
        // Zero requests shows that the filters are checked before anything is sent.
        QCOMPARE(_backend->requestsFor("CurrentAccount.Query").size(), 0);
    }

    void searchSwapsDatesAndAddsTheBalance()
    {
        _ready();
        // Start is deliberately later than end. The search must store the swapped dates in the
        // filters as well as send them.
        a().setStartDate("2024-06-30");
        a().setEndDate("2024-01-01");
        QVERIFY(run(a().search()).ok());
        QCOMPARE(c().filters().accountFilters().startDate, QStringLiteral("2024-01-01"));
        const auto sent = _backend->requestsFor("CurrentAccount.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        QCOMPARE(sent.first().elementText("Data_Inicio"), QStringLiteral("2024-01-01"));
        QCOMPARE(sent.first().elementText("Data_Fim"), QStringLiteral("2024-06-30"));
        QCOMPARE(sent.first().elementText("Morada"), QStringLiteral("%"));
        // Debit adds and credit subtracts, carried from row to row: 10.00 - 0 = 10.0000, then
        // 10.00 + 0 - 12.5 = -2.5000.
        QCOMPARE(codes(c().rows(), "Subtotal"), QStringList({"10.0000", "-2.5000"}));
        QCOMPARE(c().total(), 2);
        QVERIFY(a().canPrint());
        // Any change of a filter empties the grid and the statement.
        a().setEndDate("2024-06-29");
        QVERIFY(c().rows().isEmpty());
        QVERIFY(!a().canPrint());
    }

    void unreadableAmountEmptiesTheGrid()
    {
        // The first row is readable and the second, 12,34567, is not. One bad amount discards the
        // whole result, because the balance of the rows after it could not be trusted.
        _backend->setReply("CurrentAccount.Query",
                           rowsReply({Row{{"Valor_Debito", "1"}}, Row{{"Valor_Credito", "12,34567"}}}));
        _ready();
        QVERIFY(run(a().search()).ok());
        QVERIFY(c().rows().isEmpty());
        QCOMPARE(c().total(), 0);
        QCOMPARE(c().error(), std::optional<QString>("Valor monetário inválido na conta corrente"));
        QVERIFY(!a().canPrint());
    }

    void secondCustomersAddressesWin()
    {
        _enter(WorkspaceModules::currentAccount);
        QVERIFY(run(a().prepare()).ok());
        // Queued replies are used in order, so C1 gets the delayed OLD and C2 the prompt NEW.
        _backend->enqueue("Entity.Address.Query", rowsReply({Row{{"Codigo_Morada", "OLD"}}}, 400));
        _backend->enqueue("Entity.Address.Query", rowsReply({Row{{"Codigo_Morada", "NEW"}}}));
        // A QCoro task starts running when called, so the C1 request is already under way here.
        // The task is kept so that its end can be awaited below.
        QCoro::Task<> first = a().changeEntity("C1");
        // Between the choice and its addresses a search is refused.
        QVERIFY(run(a().search()).ok());
        QCOMPARE(c().error(), std::optional<QString>("Selecione a morada."));
        QVERIFY(run(a().changeEntity("C2")).ok());
        // The loading flag belongs to the latest choice: it is down although the first load is
        // still pending.
        QVERIFY(!a().addressesLoading());
        // Waits until the OLD reply has been handled; without this the checks below would run
        // before it could do any harm.
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(_codes(a().addresses()), QStringList({"NEW=Sem descrição"}));
        QCOMPARE(c().filters().accountFilters().entityCode, QStringLiteral("C2"));
        QCOMPARE(c().filters().accountFilters().address, QStringLiteral("%"));
    }

    void failedLookups()
    {
        // Both failures are set before _ready(), which runs the lookups and still expects each
        // task to end without an exception.
        _backend->setReply("Lookup.Currency", faultReply("Erro"));
        _backend->setReply("Entity.Address.Query", faultReply("Sem moradas"));
        _ready();
        QCOMPARE(_codes(a().currencies()), QStringList({"EUR=Euro"}));
        // After a failed load the address stays empty instead of "%", the state in which a search
        // asks for an address.
        QCOMPARE(c().filters().accountFilters().address, QString());
        QVERIFY(c().error()->startsWith("Não foi possível carregar as moradas: "));
        QVERIFY(a().addresses().isEmpty());
    }

    // A lookup that failed while the module was prepared still says so once
    // the preparation has emptied the results.
    void failedPreparationKeepsItsMessage_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // The header's text is shown as it came, while the customers' text gets a prefix naming
        // the lookup.
        QTest::newRow("company header") << "Company.Header" << "Cabeçalho indisponível";
        QTest::newRow("customers") << "CurrentAccount.Entity.Query"
                                   << "Não foi possível carregar os clientes: Cabeçalho indisponível";
    }
    void failedPreparationKeepsItsMessage()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        // The failure arrives as an ordinary row with Erro set to 1, not as a fault reply as in
        // failedLookups().
        _backend->setReply(action, rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Cabeçalho indisponível"}}}));
        _enter(WorkspaceModules::currentAccount);
        QVERIFY(run(a().prepare()).ok());
        QCOMPARE(c().error(), std::optional<QString>(message));
        QVERIFY(c().rows().isEmpty());
        QVERIFY(!c().loading());
    }

    void statementPrint()
    {
        _ready();
        QVERIFY(run(a().search()).ok());
        // Enqueued for the first print only. An empty answer counts as unconfirmed: the error is
        // set and the printing flag comes down again.
        _backend->enqueue("CurrentAccount.Print.Query", rowsReply({}));
        QVERIFY(run(a().printAccount()).ok());
        QCOMPARE(c().error(), std::optional<QString>("O servidor não confirmou os dados de impressão."));
        QVERIFY(!a().statementPrinting());
        QVERIFY(run(a().search()).ok());
        _backend->setReply("CurrentAccount.Print.Query", rowsReply({Row{{"Servidor", "relatorios.example"}}}));
        QVERIFY(run(a().printAccount()).ok());
        // Two prints but one statement, so the unconfirmed attempt never reached the opener.
        QCOMPARE(_statements.size(), 1);
        const auto sent = _backend->requestsFor("CurrentAccount.Print.Query").last();
        // Here the customer travels in Entidade and Query stays empty, whereas the search sends
        // the customer in Query.
        QCOMPARE(sent.elementText("Query"), QString());
        QCOMPARE(sent.elementText("Entidade"), QStringLiteral("C1"));
        QCOMPARE(sent.elementText("Moeda"), QStringLiteral("EUR"));
    }
};

// Needs no display, only a core application. The .moc include that follows is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWorkspaceCurrentAccount)
#include "tst_workspace_current_account.moc"
