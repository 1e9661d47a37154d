// The workspace's data side against the fake back end: loads, the search
// debounce, module choice and the read-only card.
#include "workspace_fixture.h"

#include "platform/http_client.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace WorkspaceTest;
using TestSupport::run;

// Drives the workspace controller against a fake back end and checks the requests that went out
// and the state left behind: rows, total, page, error, loading and pending search. Many tests make
// two things overlap: they start a load or a card as a coroutine, keep its task, do something that
// replaces it, and then run the task to its end before checking that it changed nothing. Replies
// that are queued are used up in order, while a set reply answers every request that finds no
// queued one. The fixture gives each test and data row its own workspace.
Q_DECLARE_METATYPE(Row)

namespace {

const QString _invalidFilter = QStringLiteral("Indique um filtro válido para pesquisar.");

// Rows "<prefix>0", "<prefix>1", ...; the first one announces `total`.
RowList _numbered(int count, const QString &prefix = QStringLiteral("D"), const QString &total = {})
{
    RowList rows;
    for (int i = 0; i < count; ++i)
        rows.append(Row{{QStringLiteral("Documento"), prefix + QString::number(i)}});
    // The total goes into the first row, where the controller looks for it; an empty list has no
    // such row, and first() must not be called on it.
    if (!total.isEmpty() && !rows.isEmpty())
        rows.first().insert(QStringLiteral("Total"), total);
    return rows;
}

} // namespace

class TestWorkspaceController : public Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void init() { setUpWorkspace(); }
    void cleanup() { tearDownWorkspace(); }

    void keystrokeDropsTheReplyOfARunningLoad()
    {
        // The first reply is held back and the second is not, so the answers come in the reverse
        // order of the requests.
        _backend->enqueue("Delivery.Query", rowsReply({Row{{"Documento", "old"}}}, 300));
        _backend->enqueue("Delivery.Query", rowsReply({Row{{"Documento", "new"}}}));
        _enter(3);
        // With false the text is set without starting the debounce, which leaves the test to call
        // load() itself.
        c().setSearchText("abc", false);
        QCoro::Task<> first = c().load();
        // The first request must have reached the back end before the next keystroke, or the
        // second load could take the "old" reply from the queue.
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 1);

        c().setSearchText("abcd");
        QVERIFY(c().searchPending());
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 2);
        QTRY_VERIFY(!c().loading());
        QCOMPARE(codes(c().rows()), QStringList{"new"});

        // The first reply arrives only now, and changes nothing.
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(codes(c().rows()), QStringList{"new"});
        QVERIFY(!c().loading());
        QVERIFY(!c().error());
    }

    // A load that a keystroke or a clear replaced is stopped: the server
    // sees its client leave before the answer, which is never read.
    void supersededLoadIsAbortedUnread_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("keystroke") << false;
        QTest::newRow("clear") << true;
    }

    void supersededLoadIsAbortedUnread()
    {
        QFETCH(bool, clear);
        // The delay is far longer than the test is meant to wait, so the load can end in time only
        // if it is stopped, not because the answer came.
        _backend->enqueue("Delivery.Query", rowsReply({Row{{"Documento", "old"}}}, 20000));
        // Answers the search that follows the keystroke; the queued "old" reply is already taken
        // by the first request.
        _backend->setReply("Delivery.Query", rowsReply({Row{{"Documento", "new"}}}));
        _enter(3);
        c().setSearchText("abc", false);
        QCoro::Task<> first = c().load();
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 1);
        if (clear)
            c().clearSearch();
        else
            c().setSearchText("abcd");
        QVERIFY(run(std::move(first)).ok());
        QTRY_COMPARE(_backend->abandonedRequests(), 1);
        QTRY_VERIFY(!c().searchPending() && !c().loading());
        // After the keystroke the list ends with "new", after the clear with nothing, as
        // deliveries don't load without a search text. Both cases share just the absence of "old".
        QVERIFY(!codes(c().rows()).contains("old"));
        QVERIFY(!c().error());
    }

    void keystrokeAloneInvalidatesARunningLoad()
    {
        // The reload waits far longer than the reply: only the keystroke
        // itself can drop it.
        c().setSearchDelay(10s);
        _backend->setReply("Delivery.Query", rowsReply({Row{{"Documento", "old"}}}));
        _enter(3);
        c().setSearchText("abc", false);
        QCoro::Task<> first = c().load();
        c().setSearchText("abcd");
        QVERIFY(run(std::move(first)).ok());
        // Stopped at once: whether or not it reached the server, no answer
        // to it was read.
        QVERIFY(_backend->requestsFor("Delivery.Query").size() <= 1);
        // The load may be stopped before or after its request goes out, so the count is 0 or 1,
        // and the back end must have seen as many clients leave.
        QTRY_COMPARE(_backend->abandonedRequests(), int(_backend->requestsFor("Delivery.Query").size()));
        QVERIFY(c().rows().isEmpty());
        // The ten-second debounce is still running, which shows that no second load has cleared
        // the rows.
        QVERIFY(c().searchPending());
    }

    void quickTypingSendsOneRequest()
    {
        _enter(3);
        c().setSearchText("a");
        c().setSearchText("ab");
        c().setSearchText("abc");
        // Both have to be checked: during the debounce loading() is still false, so waiting for
        // that alone could end before the request is sent.
        QTRY_VERIFY(!c().searchPending() && !c().loading());
        const auto sent = _backend->requestsFor("Delivery.Query");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("abc"));
    }

    // A lone "%" would match everything, so the four list modules refuse it before sending; the
    // document search and the home page let it through.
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
        // Entering a module may already load its list, as home does, so those requests are dropped
        // and the counts cover the search alone.
        _backend->clearRequests();
        // The spaces show that the text is trimmed before it is compared with "%".
        _search(" % ");
        if (sent) {
            QCOMPARE(_backend->requestsFor(action).size(), 1);
            QVERIFY(!c().error());
        } else {
            // Checks the whole list of requests and not just this action, so a refused filter
            // can't slip out under another one.
            QVERIFY(_backend->requests().isEmpty());
            QCOMPARE(c().error().value_or(QString()), _invalidFilter);
            QVERIFY(c().rows().isEmpty());
        }
        QVERIFY(!c().loading());
    }

    // A server can say that it lacks a module in two ways: with the fault ACTION_UNKNOWN or with a
    // normal reply whose row carries Erro and a text. The error column tells the modules that then
    // show an empty list quietly from those that report it.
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
        _backend->setReply(
            action,
            byCode ? faultReply("ACTION_UNKNOWN")
                   : rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Módulo não disponível neste servidor."}}}));
        _enter(module);
        // Deliveries send nothing without a search text, so one is set to make the load reach the
        // server.
        if (module == 3)
            c().setSearchText("abc", false);
        // The current account needs an entity before it has anything to ask for. The filters are
        // read, changed and set back as a whole, so the other fields keep their values.
        if (module == 7) {
            auto filters = c().filters().accountFilters();
            filters.entityCode = "C1";
            c().filters().setAccountFilters(filters);
        }
        QVERIFY(run(c().load()).ok());
        // Proves that the request was really sent; otherwise the empty rows below would say
        // nothing about the reply.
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
        _backend->setReply(action, faultReply("SESSION_INVALID"));
        // Made before the module is entered, because entities load on entering and the session may
        // end right there.
        QSignalSpy ended(&c(), &WorkspaceController::sessionEnded);
        _enter(module);
        // Entities have already asked the server by now; deliveries do so only once there is a
        // search.
        if (module == 3)
            _search("abc");
        // The session ends once, and the screen shows no error of its own for it.
        QCOMPARE(ended.count(), 1);
        QVERIFY(!c().error());
        QVERIFY(!c().loading());
        // The TLS session kept for this server must go together with the user's session.
        QVERIFY(!HttpClient::keepsTlsSession(_backend->url()));
    }

    // Twenty rows and no further pages, but the count says how many
    // matched ("20 de 35"), so the user sees to narrow the search.
    void catalogShowsAtMostTwenty()
    {
        // The reply has more rows than the limit asked for, so the cut to 20 is made by the
        // controller and doesn't depend on the server obeying Limite.
        _backend->setReply("Catalog.Query", rowsReply(_numbered(35, "A", "35")));
        _enter(5);
        QCOMPARE(c().rows().size(), 20);
        QCOMPARE(c().total(), 35);
        QVERIFY(!c().paged());
        QVERIFY(!c().canLoadMore());
        const Row sent = _backend->requestsFor("Catalog.Query").first().children("xml");
        QCOMPARE(sent.value(u"Limite"), QStringLiteral("20"));
        // No category is chosen, and the key is then left out, not sent empty.
        QVERIFY(!sent.contains(u"Categoria"));
    }

    void totalFromTheReplyAndMore()
    {
        // 50 rows with an announced total of 120 leave more to fetch, which is what makes
        // canLoadMore() true.
        _backend->enqueue("Delivery.Query", rowsReply(_numbered(50, "D", "120")));
        RowList second;
        for (int i = 50; i < 100; ++i)
            second.append(Row{{"Documento", "D" + QString::number(i)}});
        _backend->enqueue("Delivery.Query", rowsReply(second));
        _enter(3);
        _search("abc");
        QCOMPARE(c().rows().size(), 50);
        QCOMPARE(c().total(), 120);
        QVERIFY(c().canLoadMore());

        // With true, load() asks for the next page and adds its rows to those already there.
        QVERIFY(run(c().load(true)).ok());
        const auto sent = _backend->requestsFor("Delivery.Query");
        QCOMPARE(sent.size(), 2);
        // Pages are counted from 0, so the second one is asked for as "1".
        QCOMPARE(sent.last().elementText("Page"), QStringLiteral("1"));
        QCOMPARE(c().page(), 1);
        QCOMPARE(c().rows().size(), 100);
        // Index 50 is the first row of the second page: the first 50 are still in front of it and
        // none is repeated.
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

        // Categories list everything, so entering the module sends a request even with no search
        // text.
        _enter(6);
        const auto sent = _backend->requestsFor("Category.Query");
        QCOMPARE(sent.size(), 1);
        // The keys are compared in order, and Query is among them although its text is empty.
        QCOMPARE(sent.first().children("xml").keys(), (QStringList{"Action", "Version", "Query", "Page"}));
        QCOMPARE(sent.first().elementText("Query"), QString(""));
    }

    void documentTypeFilterSendsTheCodeAndKeepsMatchingRows()
    {
        // The types must be known before the module is entered, since entering it loads at once
        // and the filter's description has to be turned into a code.
        c().filters().setDocumentTypes({{"Fac", "Fatura"}, {"NC", "Nota de crédito"}});
        auto filters = c().filters().documentFilters();
        // The filter holds the description "Fatura", while the request carries its code "Fac",
        // under both Tipo_Documento and Tipo.
        filters.type = "Fatura";
        c().filters().setDocumentFilters(filters);
        // The second row names its type under the other key and spells it "factura", and still
        // counts as a match. The third is of another type and must be dropped even though the
        // server sent it.
        _backend->setReply("Document.Query",
                           rowsReply({Row{{"Documento", "1"}, {"Tipo_Documento", "Fac"}, {"Total", "3"}},
                                      Row{{"Documento", "2"}, {"Tipo", "factura"}},
                                      Row{{"Documento", "3"}, {"Tipo_Documento", "NC"}}}));
        _enter(2);
        const Row sent = _backend->requestsFor("Document.Query").first().children("xml");
        QCOMPARE(sent.value(u"Tipo_Documento"), QStringLiteral("Fac"));
        QCOMPARE(sent.value(u"Tipo"), QStringLiteral("Fac"));
        QCOMPARE(sent.value(u"Ver"), QStringLiteral("<Todos>"));
        QVERIFY(!sent.contains(u"Entidade"));
        QCOMPARE(codes(c().rows()), (QStringList{"1", "2"}));
        // The total counts the two rows kept; the "3" in the first row is not taken as the number
        // of matches here.
        QCOMPARE(c().total(), 2);
        // The reply had only the code, so the description was added to the row from the list of
        // types.
        QCOMPARE(c().rows().first().value(u"Descricao_Tipo_Documento"), QStringLiteral("Fatura"));
    }

    void shortEntitySearchLoadsAtOnce()
    {
        RowList initial;
        // One row more than the 50 that are kept, which is how the controller knows that the list
        // is incomplete.
        for (int i = 0; i < 51; ++i)
            initial.append(Row{{"Entidade", "E" + QString::number(i)}, {"Nome", "Nome " + QString::number(i)}});
        _backend->setReply("Entity.Initial.Read", rowsReply(initial));
        _backend->setReply("Entity.Query", rowsReply({Row{{"Entidade", "E7"}}}));
        _enter(4);
        QCOMPARE(c().rows().size(), 50);
        QVERIFY(c().entityListIncomplete());

        // Answered from the session's list: no debounce.
        c().setSearchText("ab");
        QVERIFY(!c().searchPending());
        QTRY_VERIFY(!c().loading());
        // No entity of the list matches "ab", so the result is empty, and still the server isn't
        // asked.
        QVERIFY(c().rows().isEmpty());
        QVERIFY(_backend->requestsFor("Entity.Query").isEmpty());

        // The third letter makes the difference: now the search goes to the server and through the
        // debounce, and loading() stays false until that has run out.
        c().setSearchText("abc");
        QVERIFY(c().searchPending());
        QVERIFY(!c().loading());
        QTRY_COMPARE(_backend->requestsFor("Entity.Query").size(), 1);
        QTRY_VERIFY(!c().loading());
        QCOMPARE(codes(c().rows(), "Entidade"), QStringList{"E7"});
    }

    void clearSearchReloadsAtOnce()
    {
        _enter(0);
        // Home loads on entering; without this the count below would include that first request.
        _backend->clearRequests();
        c().setSearchText("abc");
        QVERIFY(c().searchPending());
        c().clearSearch();
        QVERIFY(!c().searchPending());
        QVERIFY(c().searchText().isEmpty());
        QTRY_VERIFY(!c().loading());
        const auto sent = _backend->requestsFor("Home.Read");
        // One request with an empty text: the reload of the clear. The pending search for "abc"
        // was dropped and not sent after it.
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
        _backend->setReply("Delivery.Query", rowsReply(_numbered(3)));
        // Sets up a module with a text and rows, so that a switch that did happen would show in
        // each of the checks at the end.
        _enter(3);
        _search("abc");
        // The spies are made after the search, so they count just the signals of selectModule().
        QSignalSpy pages(&c(), &WorkspaceController::pageRequested);
        QSignalSpy changes(&c(), &WorkspaceController::changed);
        c().selectModule(module);
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.first().first().toInt(), module);
        // The current module isn't even announced again, since nothing in it has changed.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(c().moduleIndex(), 3);
        QCOMPARE(c().searchText(), QStringLiteral("abc"));
        QCOMPARE(c().rows().size(), 3);
    }

    void supplierCopyForwardsOtherModules()
    {
        // Replaces the fixture's controller with the supplier copy, which starts in module 2.
        _controller = _make(true);
        QCOMPARE(c().moduleIndex(), 2);
        QSignalSpy forwarded(&c(), &WorkspaceController::forwardModule);
        QSignalSpy pages(&c(), &WorkspaceController::pageRequested);
        // Module 13 is the one the copy itself stands for: choosing it neither forwards nor opens
        // a page.
        c().selectModule(13);
        QCOMPARE(forwarded.count(), 0);
        // Module 1 asks for a page in the ordinary workspace, but the copy forwards it just like
        // module 4, and its own module stays at 2.
        c().selectModule(1);
        c().selectModule(4);
        QCOMPARE(forwarded.count(), 2);
        QCOMPARE(forwarded.at(1).first().toInt(), 4);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(c().moduleIndex(), 2);
    }

    // The module entered never shows the rows of the module left, not even
    // for the first change it announces (the home dashboard made a card of
    // each of 100,000 documents).
    void moduleChangeNeverShowsTheRowsLeft()
    {
        _backend->enqueue("Delivery.Query", rowsReply(_numbered(50, "D", "120")));
        _enter(3);
        _search("abc");
        QCOMPARE(c().rows().size(), 50);
        QList<qsizetype> seen;
        // Records how many rows a listener would see at each announcement. The first one counts:
        // the rows have to be cleared before the signal goes out, not by the load that follows.
        connect(&c(), &WorkspaceController::changed, this, [&seen, this] { seen.append(c().rows().size()); });
        c().selectModule(0);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), 0);
        QCOMPARE(c().total(), 0);
        // The lambda holds a reference to the local list, so it must be cut off before the test
        // returns; a later change would write to a list that is gone.
        disconnect(&c(), &WorkspaceController::changed, this, nullptr);
    }

    void moduleChangeResetsTheModuleState()
    {
        _enter(3);
        // Leaves a search waiting and a record open, so that the module change has something to
        // reset.
        c().setSearchText("abc");
        c().records().open(WorkspaceRecord::entity, Row{{"Entidade", "E1"}});
        const int catalogRequest = c().catalogOpenRequest();
        const int generation = c().loadGeneration();
        c().selectModule(9);
        QVERIFY(!c().searchPending());
        QVERIFY(c().searchText().isEmpty());
        QVERIFY(!c().records().anyOpen());
        QCOMPARE(c().catalogOpenRequest(), catalogRequest + 1);
        // Any higher number will do: a running load compares its generation to learn that it has
        // been replaced, and how many steps were taken doesn't matter.
        QVERIFY(c().loadGeneration() > generation);
        QVERIFY(!c().loading() && c().rows().isEmpty() && !c().filters().documentSearchRun());
        // The document search waits for its fields, so entering it sends nothing, and neither does
        // the dropped search for "abc".
        QVERIFY(_backend->requests().isEmpty());

        c().beginDocumentSearch(Row{{"Numero_Documento", "%"}});
        const int searchId = c().filters().documentSearchId();
        c().selectModule(8);
        // Leaving the document search raises its id and clears its fields.
        QCOMPARE(c().filters().documentSearchId(), searchId + 1);
        QVERIFY(!c().filters().documentSearchFields());
        QSignalSpy reload(&c(), &WorkspaceController::viewReloadRequested);
        QVERIFY(run(c().load()).ok());
        // Module 8 loads its own data: load() just asks the view to reload and sends no request.
        QCOMPARE(reload.count(), 1);
        QVERIFY(_backend->requests().isEmpty());
    }

    void logoutDropsPendingWork()
    {
        _backend->setReply("Delivery.Query", rowsReply(_numbered(2), 200));
        _enter(3);
        c().setSearchText("abc", false);
        // Two kinds of work are open at logout: a load whose reply is held back, and the debounce
        // started by the next keystroke.
        QCoro::Task<> running = c().load();
        c().setSearchText("abcd");
        QSignalSpy closed(&c(), &WorkspaceController::closed);
        c().logout();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!c().searchPending());
        // Runs the old load to its end, so the checks after it also cover anything it might do
        // late.
        QVERIFY(run(std::move(running)).ok());
        QVERIFY(c().rows().isEmpty());
        // Not even the reply that was on its way keeps a TLS session.
        QVERIFY(!HttpClient::keepsTlsSession(_backend->url()));
    }

    // The card joins the list row with what Delivery.Read returns: Estado is known just from the
    // list and Morada just from the server. If the read fails, the card still opens with the list
    // row, and no error is shown.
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
                           readFails ? faultReply("SERVICE_ERROR")
                                     : rowsReply({Row{{"Documento", "D1"}, {"Morada", "Rua 1"}}}));
        _enter(3);
        QVERIFY(run(c().openReadOnly(Row{{"Documento", "D1"}, {"Estado", "Pendente"}})).ok());
        QCOMPARE(_backend->requestsFor("Delivery.Read").first().elementText("Query"), QStringLiteral("D1"));
        QCOMPARE(c().records().row(WorkspaceRecord::readOnly).value_or(Row()), expected);
        QCOMPARE(c().records().title(WorkspaceRecord::readOnly), QStringLiteral("Entregas"));
        QVERIFY(!c().error());
    }

    // A card opened in one module must not appear after the user has left it. Coming back to
    // module 3 doesn't revive it, so comparing the module number alone would not be enough. Module
    // 7 covers the case where no new load takes place that could cancel the old work.
    void readOnlyCardIgnoresAModuleChange_data()
    {
        QTest::addColumn<QList<int>>("path");
        QTest::newRow("left") << QList<int>{6};
        QTest::newRow("left and back") << QList<int>{6, 3};
        QTest::newRow("to a module that loads nothing") << QList<int>{7, 3};
    }

    void readOnlyCardIgnoresAModuleChange()
    {
        QFETCH(QList<int>, path);
        _backend->setReply("Delivery.Read", rowsReply({Row{{"Documento", "D1"}}}, 200));
        _enter(3);
        // The coroutine runs up to its first wait and then stays open while the test changes
        // modules.
        QCoro::Task<> opening = c().openReadOnly(Row{{"Documento", "D1"}});
        for (int module : path)
            _enter(module);
        QVERIFY(run(std::move(opening)).ok());
        QVERIFY(!c().records().row(WorkspaceRecord::readOnly));
        QCOMPARE(c().moduleIndex(), path.last());
    }

    void laterReadOnlyOpenWins()
    {
        _backend->enqueue("Delivery.Read", rowsReply({Row{{"Documento", "D1"}}}, 300));
        _backend->enqueue("Delivery.Read", rowsReply({Row{{"Documento", "D2"}}}));
        _enter(3);
        QCoro::Task<> first = c().openReadOnly(Row{{"Documento", "D1"}});
        // Makes sure the first open gets the slow D1 reply before the second one asks.
        QTRY_COMPARE(_backend->requestsFor("Delivery.Read").size(), 1);
        QVERIFY(run(c().openReadOnly(Row{{"Documento", "D2"}})).ok());
        // The first open ends after the second, and must not put D1 over D2.
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(c().records().row(WorkspaceRecord::readOnly).value_or(Row()).value(u"Documento"),
                 QStringLiteral("D2"));
    }

    // A list reply still on its way belongs to the module that asked for it,
    // whatever module comes next and whether that one loads or not.
    void moduleChangeDropsARunningLoad_data()
    {
        QTest::addColumn<int>("next");
        QTest::newRow("current account, loads nothing") << 7;
        QTest::newRow("debt receipts, loads itself") << 8;
        QTest::newRow("e-invoices, loads itself") << 12;
        QTest::newRow("document search") << 9;
        QTest::newRow("categories, loads") << 6;
    }

    void moduleChangeDropsARunningLoad()
    {
        QFETCH(int, next);
        _backend->setReply("Delivery.Query", rowsReply(_numbered(2), 200));
        // Categories answer with no rows, so any row found at the end could come only from the
        // delivery load.
        _backend->setReply("Category.Query", rowsReply({}));
        _enter(3);
        c().setSearchText("abc", false);
        QCoro::Task<> running = c().load();
        QTRY_COMPARE(_backend->requestsFor("Delivery.Query").size(), 1);
        c().selectModule(next);
        QVERIFY(run(std::move(running)).ok());
        // Categories start a load of their own on entering, so this has to wait; the modules that
        // load nothing pass at once.
        QTRY_VERIFY(!c().loading());
        QVERIFY(c().rows().isEmpty());
        QCOMPARE(c().moduleIndex(), next);
    }
};

// The controller needs an event loop for its timers and requests but no widgets, so the guiless
// main is enough.
QTEST_GUILESS_MAIN(TestWorkspaceController)
#include "tst_workspace_controller.moc"
