// The workspace's data side against the fake back end: loads, the search
// debounce, module choice, cell texts and the record editors' callbacks.
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/workspace/workspace_controller.h"
#include "services/brevant_service.h"
#include "texts/bv_number_format.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;
using Reply = FakeBackend::Reply;
using Pairs = QList<std::pair<QString, QString>>;

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<LookupValue>)

namespace {

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};
const QString _invalidFilter = QStringLiteral("Indique um filtro válido para pesquisar.");

Reply _rows(const RowList &rows, int delayMs = 0)
{
    Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

Reply _fault(const QString &code)
{
    return Reply{500, FakeBackend::fault(code)};
}

// Rows "<prefix>0", "<prefix>1", ...; the first one announces `total`.
RowList _numbered(int count, const QString &prefix = QStringLiteral("D"), const QString &total = {})
{
    RowList rows;
    for (int i = 0; i < count; ++i)
        rows.append(Row{{QStringLiteral("Documento"), prefix + QString::number(i)}});
    if (!total.isEmpty() && !rows.isEmpty())
        rows.first().insert(QStringLiteral("Total"), total);
    return rows;
}

QStringList _codes(const RowList &rows, const QString &key = QStringLiteral("Documento"))
{
    QStringList codes;
    for (const Row &row : rows)
        codes << row.value(key);
    return codes;
}

} // namespace

class TestWorkspaceController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::unique_ptr<WorkspaceController> _controller;

    WorkspaceController &c() { return *_controller; }

    std::unique_ptr<WorkspaceController> _make(bool supplier = false)
    {
        auto controller = std::make_unique<WorkspaceController>(_service, _session, supplier);
        controller->setSearchDelay(30ms);
        return controller;
    }

    // Chooses a module and waits for the load it starts, if any.
    void _enter(int module)
    {
        c().selectModule(module);
        QTRY_VERIFY(!c().loading());
    }

    // Sets the search text without the debounce and loads.
    void _search(const QString &text)
    {
        c().setSearchText(text, false);
        QVERIFY(run(c().load()).ok());
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listen());
        _backend->setDefaultReply(_rows({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _controller = _make();
    }

    void cleanup()
    {
        _controller.reset();
        _service.reset();
        delete _backend;
    }

    void keystrokeDropsTheReplyOfARunningLoad()
    {
        _backend->enqueue("Delivery.Query", _rows({Row{{"Documento", "old"}}}, 300));
        _backend->enqueue("Delivery.Query", _rows({Row{{"Documento", "new"}}}));
        _enter(3);
        c().setSearchText("abc", false);
        QCoro::Task<> first = c().load();
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 1);

        c().setSearchText("abcd");
        QVERIFY(c().searchPending());
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 2);
        QTRY_VERIFY(!c().loading());
        QCOMPARE(_codes(c().rows()), QStringList{"new"});

        // The first reply arrives only now, and changes nothing.
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(_codes(c().rows()), QStringList{"new"});
        QVERIFY(!c().loading());
        QVERIFY(!c().error());
    }

    void keystrokeAloneInvalidatesARunningLoad()
    {
        // The reload waits far longer than the reply: only the keystroke
        // itself can drop it.
        c().setSearchDelay(10s);
        _backend->setReply("Delivery.Query", _rows({Row{{"Documento", "old"}}}));
        _enter(3);
        c().setSearchText("abc", false);
        QCoro::Task<> first = c().load();
        c().setSearchText("abcd");
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(_backend->requestsFor("Delivery.Query").size(), 1);
        QVERIFY(c().rows().isEmpty());
        QVERIFY(c().searchPending());
    }

    void quickTypingSendsOneRequest()
    {
        _enter(3);
        c().setSearchText("a");
        c().setSearchText("ab");
        c().setSearchText("abc");
        QTRY_VERIFY(!c().searchPending() && !c().loading());
        const auto sent = _backend->requestsFor("Delivery.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("abc"));
    }

    void percentFilter_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("sent");
        QTest::newRow("documents refused") << 2 << "Document.Query" << false;
        QTest::newRow("deliveries refused") << 3 << "Delivery.Query" << false;
        QTest::newRow("catalog refused") << 5 << "Catalog.Query" << false;
        QTest::newRow("entities refused") << 4 << "Entity.Query" << false;
        QTest::newRow("document search allowed") << 9 << "Document.Search" << true;
        QTest::newRow("home allowed") << 0 << "Home.Read" << true;
    }

    void percentFilter()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        QFETCH(bool, sent);
        _enter(module);
        _backend->clearRequests();
        _search(" % ");
        if (sent) {
            QCOMPARE(_backend->requestsFor(action).size(), 1);
            QVERIFY(!c().error());
        } else {
            QVERIFY(_backend->requests().isEmpty());
            QCOMPARE(c().error().value_or(QString()), _invalidFilter);
            QVERIFY(c().rows().isEmpty());
        }
        QVERIFY(!c().loading());
    }

    void moduleNotOffered_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<bool>("error");
        QTest::newRow("documents, code") << 2 << "Document.Query" << true << false;
        QTest::newRow("documents, text") << 2 << "Document.Query" << false << false;
        QTest::newRow("deliveries, code") << 3 << "Delivery.Query" << true << false;
        QTest::newRow("categories, text") << 6 << "Category.Query" << false << false;
        QTest::newRow("home, code") << 0 << "Home.Read" << true << false;
        QTest::newRow("current account, code") << 7 << "CurrentAccount.Query" << true << true;
        QTest::newRow("current account, text") << 7 << "CurrentAccount.Query" << false << true;
        QTest::newRow("document search, code") << 9 << "Document.Search" << true << true;
        QTest::newRow("entities, code") << 4 << "Entity.Initial.Read" << true << true;
    }

    void moduleNotOffered()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        QFETCH(bool, byCode);
        QFETCH(bool, error);
        _backend->setReply(action,
                           byCode
                               ? _fault("ACTION_UNKNOWN")
                               : _rows({Row{{"Erro", "1"}, {"Erro_Texto", "Módulo não disponível neste servidor."}}}));
        _enter(module);
        if (module == 3)
            c().setSearchText("abc", false);
        if (module == 7) {
            auto filters = c().filters().accountFilters();
            filters.entityCode = "C1";
            c().filters().setAccountFilters(filters);
        }
        QVERIFY(run(c().load()).ok());
        QCOMPARE(_backend->requestsFor(action).isEmpty(), false);
        QCOMPARE(bool(c().error()), error);
        QVERIFY(c().rows().isEmpty());
        QCOMPARE(c().total(), 0);
        QVERIFY(!c().loading());
    }

    void sessionInvalidEndsTheSession_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::newRow("deliveries") << 3 << "Delivery.Query";
        QTest::newRow("entities") << 4 << "Entity.Initial.Read";
    }

    void sessionInvalidEndsTheSession()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        _backend->setReply(action, _fault("SESSION_INVALID"));
        QSignalSpy ended(&c(), &WorkspaceController::sessionEnded);
        _enter(module);
        if (module == 3)
            _search("abc");
        QCOMPARE(ended.count(), 1);
        QVERIFY(!c().error());
        QVERIFY(!c().loading());
    }

    void catalogShowsAtMostTwenty()
    {
        _backend->setReply("Catalog.Query", _rows(_numbered(35, "A", "35")));
        _enter(5);
        QCOMPARE(c().rows().size(), 20);
        QCOMPARE(c().total(), 20);
        QVERIFY(!c().canLoadMore());
        const Row sent = _backend->requestsFor("Catalog.Query").first().children("xml");
        QCOMPARE(sent.value(u"Limite"), QStringLiteral("20"));
        QVERIFY(!sent.contains(u"Categoria"));
    }

    void totalFromTheReplyAndMore()
    {
        _backend->enqueue("Delivery.Query", _rows(_numbered(50, "D", "120")));
        RowList second;
        for (int i = 50; i < 100; ++i)
            second.append(Row{{"Documento", "D" + QString::number(i)}});
        _backend->enqueue("Delivery.Query", _rows(second));
        _enter(3);
        _search("abc");
        QCOMPARE(c().rows().size(), 50);
        QCOMPARE(c().total(), 120);
        QVERIFY(c().canLoadMore());

        QVERIFY(run(c().load(true)).ok());
        const auto sent = _backend->requestsFor("Delivery.Query");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().elementText("Page"), QStringLiteral("1"));
        QCOMPARE(c().page(), 1);
        QCOMPARE(c().rows().size(), 100);
        QCOMPARE(c().rows().at(50).value(u"Documento"), QStringLiteral("D50"));
        // No "Total" on the second page: the count of its rows.
        QCOMPARE(c().total(), 50);
    }

    void emptySearchSendsNothingExceptWhereTheModuleListsAll()
    {
        _enter(3);
        QVERIFY(_backend->requests().isEmpty());
        QVERIFY(!c().error());
        QVERIFY(c().rows().isEmpty());

        _enter(6);
        const auto sent = _backend->requestsFor("Category.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().children("xml").keys(), (QStringList{"Action", "Version", "Query", "Page"}));
        QCOMPARE(sent.first().elementText("Query"), QString(""));
    }

    void documentTypeFilterSendsTheCodeAndKeepsMatchingRows()
    {
        c().filters().setDocumentTypes({{"Fac", "Fatura"}, {"NC", "Nota de crédito"}});
        auto filters = c().filters().documentFilters();
        filters.type = "Fatura";
        c().filters().setDocumentFilters(filters);
        _backend->setReply(
            "Document.Query",
            _rows({Row{{"Documento", "1"}, {"Tipo_Documento", "Fac"}, {"Total", "3"}},
                   Row{{"Documento", "2"}, {"Tipo", "factura"}}, Row{{"Documento", "3"}, {"Tipo_Documento", "NC"}}}));
        _enter(2);
        const Row sent = _backend->requestsFor("Document.Query").first().children("xml");
        QCOMPARE(sent.value(u"Tipo_Documento"), QStringLiteral("Fac"));
        QCOMPARE(sent.value(u"Tipo"), QStringLiteral("Fac"));
        QCOMPARE(sent.value(u"Ver"), QStringLiteral("<Todos>"));
        QVERIFY(!sent.contains(u"Entidade"));
        QCOMPARE(_codes(c().rows()), (QStringList{"1", "2"}));
        QCOMPARE(c().total(), 2);
        QCOMPARE(c().rows().first().value(u"Descricao_Tipo_Documento"), QStringLiteral("Fatura"));
    }

    void shortEntitySearchLoadsAtOnce()
    {
        RowList initial;
        for (int i = 0; i < 51; ++i)
            initial.append(Row{{"Entidade", "E" + QString::number(i)}, {"Nome", "Nome " + QString::number(i)}});
        _backend->setReply("Entity.Initial.Read", _rows(initial));
        _backend->setReply("Entity.Query", _rows({Row{{"Entidade", "E7"}}}));
        _enter(4);
        QCOMPARE(c().rows().size(), 50);
        QVERIFY(c().entityListIncomplete());

        // Answered from the session's list: no debounce.
        c().setSearchText("ab");
        QVERIFY(!c().searchPending());
        QTRY_VERIFY(!c().loading());
        QVERIFY(c().rows().isEmpty());
        QVERIFY(_backend->requestsFor("Entity.Query").isEmpty());

        c().setSearchText("abc");
        QVERIFY(c().searchPending());
        QVERIFY(!c().loading());
        QTRY_COMPARE(_backend->requestsFor("Entity.Query").size(), 1);
        QTRY_VERIFY(!c().loading());
        QCOMPARE(_codes(c().rows(), "Entidade"), QStringList{"E7"});
    }

    void clearSearchReloadsAtOnce()
    {
        _enter(0);
        _backend->clearRequests();
        c().setSearchText("abc");
        QVERIFY(c().searchPending());
        c().clearSearch();
        QVERIFY(!c().searchPending());
        QVERIFY(c().searchText().isEmpty());
        QTRY_VERIFY(!c().loading());
        const auto sent = _backend->requestsFor("Home.Read");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QString(""));
    }

    void modulesWithPagesKeepTheCurrentModule_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("point of sale") << 1;
        QTest::newRow("types and series") << 10;
        QTest::newRow("user") << 11;
        QTest::newRow("supplier documents") << 13;
    }

    void modulesWithPagesKeepTheCurrentModule()
    {
        QFETCH(int, module);
        _backend->setReply("Delivery.Query", _rows(_numbered(3)));
        _enter(3);
        _search("abc");
        QSignalSpy pages(&c(), &WorkspaceController::pageRequested);
        QSignalSpy changes(&c(), &WorkspaceController::changed);
        c().selectModule(module);
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.first().first().toInt(), module);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(c().moduleIndex(), 3);
        QCOMPARE(c().searchText(), QStringLiteral("abc"));
        QCOMPARE(c().rows().size(), 3);
    }

    void supplierCopyForwardsOtherModules()
    {
        _controller = _make(true);
        QCOMPARE(c().moduleIndex(), 2);
        QSignalSpy forwarded(&c(), &WorkspaceController::forwardModule);
        QSignalSpy pages(&c(), &WorkspaceController::pageRequested);
        c().selectModule(13);
        QCOMPARE(forwarded.count(), 0);
        c().selectModule(1);
        c().selectModule(4);
        QCOMPARE(forwarded.count(), 2);
        QCOMPARE(forwarded.at(1).first().toInt(), 4);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(c().moduleIndex(), 2);
    }

    void moduleChangeResetsTheModuleState()
    {
        _enter(3);
        c().setSearchText("abc");
        c().records().open(WorkspaceRecord::entity, Row{{"Entidade", "E1"}});
        const int catalogRequest = c().catalogOpenRequest();
        const int generation = c().loadGeneration();
        c().selectModule(9);
        QVERIFY(!c().searchPending());
        QVERIFY(c().searchText().isEmpty());
        QVERIFY(!c().records().anyOpen());
        QCOMPARE(c().catalogOpenRequest(), catalogRequest + 1);
        QVERIFY(c().loadGeneration() > generation);
        QVERIFY(!c().loading() && c().rows().isEmpty() && !c().filters().documentSearchRun());
        QVERIFY(_backend->requests().isEmpty());

        c().beginDocumentSearch(Row{{"Numero_Documento", "%"}});
        const int searchId = c().filters().documentSearchId();
        c().selectModule(8);
        QCOMPARE(c().filters().documentSearchId(), searchId + 1);
        QVERIFY(!c().filters().documentSearchFields());
        QSignalSpy reload(&c(), &WorkspaceController::viewReloadRequested);
        QVERIFY(run(c().load()).ok());
        QCOMPARE(reload.count(), 1);
        QVERIFY(_backend->requests().isEmpty());
    }

    void logoutDropsPendingWork()
    {
        _backend->setReply("Delivery.Query", _rows(_numbered(2), 200));
        _enter(3);
        c().setSearchText("abc", false);
        QCoro::Task<> running = c().load();
        c().setSearchText("abcd");
        QSignalSpy closed(&c(), &WorkspaceController::closed);
        c().logout();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!c().searchPending());
        QVERIFY(run(std::move(running)).ok());
        QVERIFY(c().rows().isEmpty());
    }

    void lookupRows()
    {
        const RowList rows{Row{{"Entidade", "  "}, {"Codigo", " C1 "}, {"Nome", ""}},
                           Row{{"Entidade", " "}, {"Codigo", " "}, {"Nome", "Sem código"}},
                           Row{{"Codigo", "C2"}, {"Nome", " "}, {"Descricao", "Dois"}}};
        const auto values = WorkspaceCells::lookupRows(rows, {"Entidade", "Codigo"}, {"Nome", "Descricao"});
        QCOMPARE(values, (QList<LookupValue>{{"C1", "Sem descrição"}, {"C2", "Dois"}}));
    }

    void lookupWithCurrent_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QList<LookupValue>>("expected");
        QTest::newRow("missing current added") << " b2 " << QList<LookupValue>{{"A1", "x"}, {"b2", "Sem descrição"}};
        QTest::newRow("present ignoring case") << "a1" << QList<LookupValue>{{"A1", "x"}};
        QTest::newRow("no current") << "  " << QList<LookupValue>{{"A1", "x"}};
    }

    void lookupWithCurrent()
    {
        QFETCH(QString, current);
        QFETCH(QList<LookupValue>, expected);
        const QList<LookupValue> values{{"A1", "x"}, {"a1", "y"}, {" ", "z"}};
        QCOMPARE(WorkspaceCells::lookupWithCurrent(values, current), expected);
    }

    void tableValue_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("expected");
        const QStringList active{"Activo", "Ativo"};
        QTest::newRow("catalog active TRUE") << 5 << Row{{"Activo", "TRUE"}} << "Ativo" << active << false << "Sim";
        QTest::newRow("catalog active 0") << 5 << Row{{"Activo", "0"}} << "Ativo" << active << false << "Não";
        QTest::newRow("catalog active missing") << 5 << Row{} << "Ativo" << active << false << "Não";
        QTest::newRow("category active sim") << 6 << Row{{"Ativo", " Sim "}} << "Activo" << active << false << "Sim";
        QTest::newRow("active elsewhere as is") << 3 << Row{{"Activo", "1"}} << "Ativo" << active << false << "1";
        QTest::newRow("catalog category from the list")
            << 5 << Row{{"Categoria", "C1"}} << "Categoria" << QStringList{"Descricao_Categoria"} << false << "Bebidas";
        QTest::newRow("catalog category of the row")
            << 5 << Row{{"Categoria", "C1"}, {"Categoria_Descricao", "Própria"}} << "Categoria"
            << QStringList{"Descricao_Categoria"} << false << "Própria";
        const QStringList document{"Documento"};
        QTest::newRow("account document with series")
            << 7 << Row{{"Documento", "X"}, {"Tipo_Documento", "FT"}, {"Serie", "A"}, {"Numero_Documento", "12"}}
            << "Documento" << document << false << "FT A/12";
        QTest::newRow("account document without series")
            << 7 << Row{{"Tipo_Documento", "FT"}, {"Serie", " "}, {"Numero_Documento", "7"}} << "Documento" << document
            << false << "FT 7";
        QTest::newRow("account document zero")
            << 7 << Row{{"Documento", "0"}} << "Documento" << document << false << "";
        QTest::newRow("account document alone")
            << 7 << Row{{"Documento", "D9"}} << "Documento" << document << false << "D9";
        const QStringList debit{"Valor_Debito", "Debito"};
        QTest::newRow("account debit zero") << 7 << Row{{"Valor_Debito", "0,00"}} << "Débito" << debit << true << "";
        QTest::newRow("account debit empty") << 7 << Row{{"Valor_Debito", ""}} << "Débito" << debit << true << "";
        QTest::newRow("account debit amount")
            << 7 << Row{{"Valor_Debito", "1.234,5"}} << "Débito" << debit << true << bvFormatNumber(1234.5);
        QTest::newRow("account debit not a number")
            << 7 << Row{{"Valor_Debito", "n/d"}} << "Débito" << debit << true << "n/d";
        QTest::newRow("account subtotal zero")
            << 7 << Row{{"Subtotal", "0.0000"}} << "Subtotal" << QStringList{"Subtotal"} << true << bvFormatNumber(0);
        QTest::newRow("search value") << 9 << Row{{"Valor_Total", "1234,5"}} << "Valor Doc."
                                      << QStringList{"Valor_Total", "Valor"} << true << bvFormatNumber(1234.5);
        QTest::newRow("search value not a number")
            << 9 << Row{{"Valor", "n/d"}} << "Valor Doc." << QStringList{"Valor_Total", "Valor"} << true << "n/d";
        QTest::newRow("search status as is")
            << 9 << Row{{"Estado", "Fechado"}} << "Estado" << QStringList{"Estado"} << false << "Fechado";
        QTest::newRow("first text not blank") << 3 << Row{{"Documento", "  "}, {"Numero", " N1 "}} << "Documento"
                                              << QStringList{"Documento", "Numero"} << false << "N1";
        QTest::newRow("numeric zero elsewhere as is")
            << 2 << Row{{"Debito", "0"}} << "Débito" << QStringList{"Debito"} << true << "0";
    }

    void tableValue()
    {
        QFETCH(int, module);
        QFETCH(Row, row);
        QFETCH(QString, title);
        QFETCH(QStringList, keys);
        QFETCH(bool, numeric);
        QFETCH(QString, expected);
        _enter(module);
        c().filters().setCatalogCategories({{"C1", "Bebidas"}});
        const WorkspaceColumn column{title, keys, 100, 1, numeric};
        QCOMPARE(c().cells().tableValue(row, column), expected);
    }

    void catalogSort()
    {
        _backend->setReply(
            "Catalog.Query",
            _rows({Row{{"Referencia", "A"}, {"Preco_Venda", "10"}}, Row{{"Referencia", "B"}, {"Preco_Venda", "9,5"}},
                   Row{{"Referencia", "C"}, {"Preco_Venda", "x"}}, Row{{"Referencia", "D"}, {"Preco_Venda", "100"}}}));
        _enter(5);
        QCOMPARE(_codes(c().cells().displayRows(), "Referencia"), (QStringList{"A", "B", "C", "D"}));
        c().cells().setSort("Preço Venda");
        QCOMPARE(_codes(c().cells().displayRows(), "Referencia"), (QStringList{"B", "A", "D", "C"}));
        c().cells().setSort("Preço Venda");
        QVERIFY(!c().cells().sortAscending());
        QCOMPARE(_codes(c().cells().displayRows(), "Referencia"), (QStringList{"D", "A", "B", "C"}));
        c().cells().setSort("Código");
        QVERIFY(c().cells().sortAscending());
        QCOMPARE(_codes(c().cells().displayRows(), "Referencia"), (QStringList{"A", "B", "C", "D"}));
    }

    void queryCallbackLimitsEntityAndCategoryLookups_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("limited");
        QTest::newRow("entities") << "Entity.Query" << true;
        QTest::newRow("categories") << "Category.Query" << true;
        QTest::newRow("countries") << "Lookup.Country" << false;
    }

    void queryCallbackLimitsEntityAndCategoryLookups()
    {
        QFETCH(QString, action);
        QFETCH(bool, limited);
        QVERIFY(run(c().editors().queryCallback(action, "lisboa")).ok());
        const auto sent = _backend->requestsFor(action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("lisboa"));
        const Row xml = sent.first().children("xml");
        QCOMPARE(xml.value(u"Limite"), limited ? QStringLiteral("100") : QString());
        QCOMPARE(xml.size(), limited ? 5 : 4);
    }

    void documentExecuteSendsBlankFieldsOnlyToCloseAndUpdate()
    {
        const Row fields{{"Documento", "9"}, {"Observacoes", ""}};
        QVERIFY(run(c().editors().documentExecuteCallback("Document.Close", "9", fields)).ok());
        QVERIFY(run(c().editors().documentExecuteCallback("Document.Line.Add", "9", fields)).ok());
        QVERIFY(_backend->requestsFor("Document.Close").first().children("xml").contains(u"Observacoes"));
        QVERIFY(!_backend->requestsFor("Document.Line.Add").first().children("xml").contains(u"Observacoes"));
    }

    void savedNewDocumentIsReadAgainAndMerged()
    {
        _enter(2);
        _backend->setReply("Document.Create", _rows({Row{{"Documento", "123"}}}));
        _backend->setReply("Document.Read",
                           _rows({Row{{"Documento", "123"}, {"Nome", "Cliente Novo"}, {"Estado", "Aberto"}}}));
        c().records().open(WorkspaceRecord::document, Row{{"Cliente", "C1"}}, true);
        const Row fields{{"Cliente", "C1"}, {"Nome", "Velho"}, {"Observacoes", ""}};
        auto saved = run(c().editors().saveDocument(fields));
        QVERIFY(saved.ok());

        const Row create = _backend->requestsFor("Document.Create").first().children("xml");
        QVERIFY(!create.contains(u"Observacoes"));
        QCOMPARE(_backend->requestsFor("Document.Read").first().elementText("Query"), QStringLiteral("123"));
        const Row header = *saved.value;
        QCOMPARE(header.value(u"Nome"), QStringLiteral("Cliente Novo"));
        QCOMPARE(header.value(u"Cliente"), QStringLiteral("C1"));
        QCOMPARE(header.value(u"Documento"), QStringLiteral("123"));
        QCOMPARE(c().records().row(WorkspaceRecord::document).value_or(Row()), header);
        QVERIFY(!c().records().isNew(WorkspaceRecord::document));
        QCOMPARE(_backend->requestsFor("Document.Query").size(), 2);
    }

    void savedDocumentWithoutKeyIsNotReadAgain()
    {
        _enter(2);
        c().records().open(WorkspaceRecord::document, Row{{"Cliente", "C1"}}, false);
        const Row fields{{"Cliente", "C1"}, {"Observacoes", ""}};
        auto saved = run(c().editors().saveDocument(fields));
        QVERIFY(saved.ok());
        QCOMPARE(*saved.value, fields);
        QVERIFY(_backend->requestsFor("Document.Update").first().children("xml").contains(u"Observacoes"));
        QVERIFY(_backend->requestsFor("Document.Read").isEmpty());
        QCOMPARE(_backend->requestsFor("Document.Query").size(), 1);
    }

    void entitySaveClosesTheRecordAndReloads_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notice");
        QTest::newRow("new") << true << "Entity.Create"
                             << "Entidade criada.";
        QTest::newRow("existing") << false << "Entity.Update"
                                  << "Entidade alterada.";
    }

    void entitySaveClosesTheRecordAndReloads()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, action);
        QFETCH(QString, notice);
        _backend->setReply("Entity.Initial.Read", _rows({Row{{"Entidade", "E1"}, {"Nome", "Ana"}}}));
        _enter(4);
        c().records().open(WorkspaceRecord::entity, Row{{"Entidade", "E1"}}, isNew);
        QSignalSpy notices(&c(), &WorkspaceController::notice);
        QVERIFY(run(c().editors().saveEntity(Row{{"Entidade", "E1"}, {"Nome", "Ana Maria"}})).ok());
        QCOMPARE(_backend->requestsFor(action).size(), 1);
        QVERIFY(!c().records().row(WorkspaceRecord::entity));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        // The save dropped the session's entity list: the reload reads it again.
        QCOMPARE(_backend->requestsFor("Entity.Initial.Read").size(), 2);
        QVERIFY(!c().loading());
    }

    void readOnlyDeliveryCard_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<Row>("expected");
        QTest::newRow("read") << false << Row{{"Documento", "D1"}, {"Estado", "Pendente"}, {"Morada", "Rua 1"}};
        QTest::newRow("read fails") << true << Row{{"Documento", "D1"}, {"Estado", "Pendente"}};
    }

    void readOnlyDeliveryCard()
    {
        QFETCH(bool, readFails);
        QFETCH(Row, expected);
        _backend->setReply("Delivery.Read",
                           readFails ? _fault("SERVICE_ERROR")
                                     : _rows({Row{{"Documento", "D1"}, {"Morada", "Rua 1"}}}));
        _enter(3);
        QVERIFY(run(c().openReadOnly(Row{{"Documento", "D1"}, {"Estado", "Pendente"}})).ok());
        QCOMPARE(_backend->requestsFor("Delivery.Read").first().elementText("Query"), QStringLiteral("D1"));
        QCOMPARE(c().records().row(WorkspaceRecord::readOnly).value_or(Row()), expected);
        QCOMPARE(c().records().title(WorkspaceRecord::readOnly), QStringLiteral("Entregas"));
        QVERIFY(!c().error());
    }

    void readOnlyCardIgnoresAModuleChange()
    {
        _backend->setReply("Delivery.Read", _rows({Row{{"Documento", "D1"}}}, 200));
        _enter(3);
        QCoro::Task<> opening = c().openReadOnly(Row{{"Documento", "D1"}});
        _enter(6);
        QVERIFY(run(std::move(opening)).ok());
        QVERIFY(!c().records().row(WorkspaceRecord::readOnly));
        QCOMPARE(c().moduleIndex(), 6);
    }

    void detailsFields()
    {
        const Row row{{"Codigo", "A1"}, {"Descricao", "Água"}, {"Total", "5"}, {"Iva_Incluido", "1"},
                      {"Vazio", " "},   {"Extra", "x"},        {"Preco", "2"}};
        QCOMPARE(WorkspaceCells::detailsTitle(row), QStringLiteral("Água"));
        QCOMPARE(WorkspaceCells::detailsFields(row),
                 (Pairs{{"Código", "A1"},
                        {"Descrição", "Água"},
                        {"IVA incluído", "Sim"},
                        {"Extra", "x"},
                        {"Preço de venda", "2"}}));
        const Row empty{{"Total", "5"}, {"Nome", ""}, {"Iva_Incluido", ""}};
        QVERIFY(WorkspaceCells::detailsFields(empty).isEmpty());
        QCOMPARE(WorkspaceCells::detailsTitle(empty), QStringLiteral("Detalhes"));
        QCOMPARE(WorkspaceCells::detailsFields(Row{{"Iva_Incluido", "false"}}), (Pairs{{"IVA incluído", "Não"}}));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceController)
#include "tst_workspace_controller.moc"
