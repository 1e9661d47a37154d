// The salesperson terminal's customer search and choice against the fake
// back end: the pause after a keystroke, stale replies, the last tap.
#include "pos_device_server.h"
#include "pos_vendedor_test.h"
#include "task_runner.h"

#include "models/api_configuration.h"
#include "models/app_config.h"
#include "services/client/soap_transport.h"
#include "services/settings/config_service.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "support/pause.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace std::chrono_literals;

// Each test sets the fake back end's replies by operation name, takes a controller from
// _controller(), acts through its search(), form() or order() part, and then compares the
// controller's state and the requests the back end has logged. Replies must be set before the
// action that asks for them. Delayed replies run in real time, which is why results are awaited
// with QTRY macros and late ones outwaited with qWait(), whereas the pause after a keystroke runs
// on a clock the test moves by hand.
class TestPosVendedorSearch : public PosVendedorTest {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and around each row of a
    // data-driven one, so the request counts below belong to one test or row.
    void init() { _start(); }
    void cleanup() { _stop(); }

    void searchWaitsAndDropsStaleReplies()
    {
        // The code follows the query's length: "Ana" gets 1 and "Anab" gets 2. Only "Ana" waits
        // 400 ms, so the reply to the later "Anab" arrives first.
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &request) {
            const QString query = request.elementText("Query");
            return _slow(_rows({{{"Entidade", query.size() > 3 ? "2" : "1"}, {"Nome", query}}}),
                         query == u"Ana" ? 400 : 0);
        });
        auto controller = _controller();
        ManualClock clock;
        // Set before the first keystroke, so that every pause in this test is measured by
        // advance() and not by real time.
        controller->setClock(&clock);
        const std::chrono::milliseconds pause(Controller::searchDelayMs);
        controller->search().setSearchText("A");
        clock.advance(pause);
        QVERIFY(!controller->state().searchInFlight); // one letter is not searched

        controller->search().setSearchText("An");
        clock.advance(pause - 1ms);
        controller->search().setSearchText("Ana"); // restarts the wait
        // "An" is now 2 × pause − 2 ms old but "Ana" only pause − 1 ms: if the second keystroke
        // had not restarted the wait, a search would already be in flight.
        clock.advance(pause - 1ms);
        QVERIFY(!controller->state().searchInFlight);
        clock.advance(1ms);
        // The key in flight is in lower case, while the request below still carries the text as
        // typed, "Ana". That is why " ana " counts as the same search.
        QCOMPARE(controller->state().searchInFlight, std::optional<QString>("ana"));
        QTRY_COMPARE(_backend->mobRequests("ReadEntity").size(), 1);
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Query"), "Ana");
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Version"), "2.0");

        // Submitting the text in flight sends nothing more; a keystroke makes it stale.
        controller->search().submitSearch(" ana ");
        // The clock is not moved after this keystroke, so the request for "Anab" comes from
        // submitSearch(), which does not wait for the pause.
        controller->search().setSearchText("Anab");
        controller->search().submitSearch("Anab");
        QTRY_COMPARE(controller->state().results.size(), 1);
        QCOMPARE(controller->state().results.first().name, "Anab");
        QTest::qWait(500); // the slow "Ana" reply arrives now
        QCOMPARE(controller->state().results.first().name, "Anab");
        // One request for "Ana" and one for "Anab"; the submitted " ana " added none.
        QCOMPARE(_backend->mobRequests("ReadEntity").size(), 2);
        QVERIFY(!controller->state().searchBusy);

        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &) { return FakeBackend::drop(); });
        // The inner value is the task's own answer. Negating the outer one alone would also pass
        // for a task that gave no answer at all.
        QVERIFY(!run(controller->search().searchClients("Rui")).value.value());
        QCOMPARE(controller->state().notice, _lit("Não foi possível pesquisar clientes."));
    }

    void theLastTapWins()
    {
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"1")
                return _slow(_rows({{{"Entidade", "1"}, {"Nome", "Ana Lda"}, {"Pais", "PT"}}}), 400);
            // Two seconds outlast the 600 ms wait below, so the form is compared while this lookup
            // is still unanswered.
            if (request.elementText("Query") == u"999999990") // the lookup by number
                return _slow(_rows({}), 2000);
            // Another code first, the tapped one after; a note that names an exception is data.
            return _rows({{{"Entidade", "9"}, {"Nome", "Outro"}},
                          {{"Entidade", "2"}, {"Nome", "Rui Costa"}, {"Pais", "PT"}, {"Contribuinte", ""},
                           {"Observacoes", "Erro antigo: NullReferenceException"}}});
        });
        // Both customers would get this same address, so it is the request count at the end, not
        // the code "5", that shows the overtaken choice read none.
        _backend->setMobReply("ReadAddress", _rows({{{"Codigo_Morada", "5"}, {"Morada", "Rua do Rui"}}}));
        auto controller = _controller();
        // Typed before any choice: it must be blank afterwards, since nothing of the earlier form
        // may pass to the chosen customer.
        controller->form().setField(Field::stateRegistration, "IE-1");
        // TaskStarter does not wait for the task, so the two choices overlap; with run() the first
        // would be over before the second began.
        TaskStarter::start(controller.get(), controller->search().selectClient({.code = "1", .name = "Ana Lda"}));
        TaskStarter::start(controller.get(),
                           controller->search().selectClient({.code = "2", .name = "Rui", .email = "rui@example.pt"}));
        QTRY_COMPARE(controller->state().addressCode, QString("5"));
        // A Portuguese customer without a number: its name shows before the lookup by number replies.
        QCOMPARE(controller->state().foundName, std::optional<QString>("Rui Costa"));
        QTest::qWait(600); // the first, overtaken choice ends now
        const Controller::State &state = controller->state();
        QCOMPARE(state.customerCode, "2");
        QCOMPARE(state.field(Field::name), "Rui Costa");
        QCOMPARE(state.field(Field::email), "rui@example.pt"); // the detail left it blank
        QCOMPARE(state.field(Field::notes), "Erro antigo: NullReferenceException");
        QCOMPARE(state.field(Field::stateRegistration), "");
        QCOMPARE(state.field(Field::taxId), "999999990"); // the final consumer's
        QCOMPARE(state.section, Section::criarEntidade);
        QCOMPARE(state.notice, _lit("Pode alterar os dados do cliente."));
        // The choice of "1" ended after its late detail without asking for an address.
        QCOMPARE(_backend->mobRequests("ReadAddress").size(), 1);
    }

    // The first customer's address read answers only after a second choice
    // filled the form: its addresses never reach the second customer, and
    // when the second read fails the form has no address to send.
    void anOvertakenChoiceLeavesNoAddress_data()
    {
        QTest::addColumn<FakeBackend::Reply>("secondReply");
        QTest::addColumn<QString>("addressCode"); // "" for none
        QTest::newRow("second read answers") << _rows({{{"Codigo_Morada", "21"}, {"Morada", "Rua do Rui"}}}) << "21";
        QTest::newRow("second read fails") << FakeBackend::status(500, FakeBackend::fault("Erro")) << "";
    }

    // Here the first choice already has its detail and is overtaken during its address read, a
    // later point than in theLastTapWins().
    void anOvertakenChoiceLeavesNoAddress()
    {
        QFETCH(FakeBackend::Reply, secondReply);
        QFETCH(QString, addressCode);
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"1")
                return _rows({{{"Entidade", "1"}, {"Nome", "Ana Lda"}, {"Contribuinte", "501964843"}, {"Pais", "PT"}}});
            return _rows({{{"Entidade", "2"}, {"Nome", "Rui Costa"}, {"Contribuinte", "501964843"}, {"Pais", "PT"}}});
        });
        _backend->setMobResponder("ReadAddress", [secondReply](const FakeBackend::Request &request) {
            // The 1.5 s leave the second choice time to finish while this read is still open.
            if (request.elementText("Entity") == u"1")
                return _slow(_rows({{{"Codigo_Morada", "11"}, {"Morada", "Rua da Ana"}}}), 1500);
            return secondReply;
        });
        auto controller = _controller();
        // The outcome is shared with the running task, so the test can watch first->finished while
        // it drives the second choice.
        auto first = std::make_shared<TestSupport::Outcome<void>>();
        TestSupport::detail::drive(controller->search().selectClient({.code = "1", .name = "Ana Lda"}), first,
                                   std::make_shared<QEventLoop>());
        // The second choice must not start before this read has reached the back end; otherwise it
        // would overtake the first during its detail and no address would be under way.
        QTRY_COMPARE(_backend->mobRequests("ReadAddress").size(), 1);
        run(controller->search().selectClient({.code = "2", .name = "Rui Costa"}));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, TestSupport::waitLimitMs); // Ana's addresses have come and gone
        const Controller::State &state = controller->state();
        QCOMPARE(state.customerCode, "2");
        // A missing code becomes QString(), which Qt compares as equal to the "" of the data row.
        QCOMPARE(state.addressCode.value_or(QString()), addressCode);
        // With no addresses this loop checks nothing; the size below tells the two rows apart.
        for (const VendedorAddress &address : state.addresses)
            QCOMPARE(address.code, QStringLiteral("21"));
        QCOMPARE(state.addresses.size(), addressCode.isEmpty() ? 0 : 1);
        if (addressCode.isEmpty()) {
            // Without an address the order stops inside the controller: the user gets a notice and
            // no SaveRequest goes out.
            controller->order().startRequest();
            run(controller->order().sendProduct(_article()));
            QCOMPARE(controller->state().notice, _lit("Escolha a morada do cliente."));
            QVERIFY(_backend->mobRequests("SaveRequest").isEmpty());
        }
    }

    void choiceFailures_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        // A fault and a dropped connection end in the same notice; a good reply without any row
        // has its own.
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault("Erro"))
                               << "Não foi possível carregar os dados completos do cliente.";
        QTest::newRow("no reply") << FakeBackend::drop() << "Não foi possível carregar os dados completos do cliente.";
        QTest::newRow("no customers") << _rows({}) << "O servidor não devolveu os dados completos do cliente.";
    }

    void choiceFailures()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        _backend->setMobReply("ReadEntity", reply);
        auto controller = _controller();
        // Opened first because a successful choice moves on to criarEntidade: staying here shows
        // that the failed one did not.
        controller->showSection(Section::pesquisarEntidade);
        run(controller->search().selectClient({.code = "4", .name = "Ana"}));
        QCOMPARE(controller->state().notice, _lit(notice));
        // "0" and not "4": the tapped code is not taken over until its detail has arrived.
        QCOMPARE(controller->state().customerCode, "0");
        QCOMPARE(controller->state().section, Section::pesquisarEntidade);
        QVERIFY(!controller->state().searchBusy);
    }
};

// The tests need no widgets, so a QCoreApplication is enough. The .moc include below is required
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPosVendedorSearch)
#include "tst_pos_vendedor_search.moc"
