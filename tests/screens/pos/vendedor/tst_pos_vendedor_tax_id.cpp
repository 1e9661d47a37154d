// The tax number of the salesperson terminal's customer form against the
// fake back end: the lookup of its holder, the check, the register's address.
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

// The tests type a number into the form and follow it along two paths: the lookup in the customer
// list, started by a pause after the last keystroke, and the checkVat request, started by leaving
// the field, by choosing a country or by a direct call. The first is timed with a manual clock,
// the second in real time. Both leave their result in the controller's state, from which taxId()
// makes the note or error beside the field.
class TestPosVendedorTaxId : public PosVendedorTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void lookupByNumberWaitsAndNamesTheCustomer()
    {
        // The first row is a holder with another number, so taking the first reply would give
        // "Outra". The second matches although it is written "PT 501 964 843": prefix and blanks
        // do not count against 501964843.
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "3"}, {"Nome", "Outra"}, {"Contribuinte", "1"}},
                                                   {{"Entidade", "7"}, {"Nome", "Ana Lda"},
                                                    {"Contribuinte", "PT 501 964 843"}}}));
        auto controller = _controller();
        ManualClock clock;
        controller->setClock(&clock);
        const std::chrono::milliseconds pause(Controller::taxLookupDelayMs);
        controller->form().setField(Field::taxId, "5");
        clock.advance(pause);
        QVERIFY(!controller->state().taxLookupBusy); // one digit is not looked up
        controller->form().setField(Field::taxId, "50196");
        clock.advance(pause - 1ms);
        controller->form().setField(Field::taxId, "501964843 ");
        // By now 2 × pause − 2 ms have passed since "50196" but only pause − 1 ms since the full
        // number, so only a restarted wait is still silent.
        clock.advance(pause - 1ms);
        QVERIFY(!controller->state().taxLookupBusy);
        clock.advance(1ms);
        QVERIFY(controller->state().taxLookupBusy);
        QTRY_COMPARE(controller->state().foundName, std::optional<QString>("Ana Lda"));
        QCOMPARE(_backend->mobRequests("ReadEntity").size(), 1);
        // The blank typed after the number is not sent.
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Query"), "501964843");
        QCOMPARE(controller->taxId().vatNote(), _ui("customer") + ": Ana Lda");
    }

    void checkRunsOnceAndAStaleOneLeavesNothing()
    {
        auto controller = _controller();
        controller->showSection(Section::criarEntidade);
        controller->form().setField(Field::taxId, "501964843");
        // False stands for the focus leaving the field, which starts the check.
        controller->taxId().vatFocusChanged(false);
        controller->taxId().vatFocusChanged(false); // shares the pending check
        QTRY_VERIFY(controller->state().taxResult.has_value());
        controller->taxId().vatFocusChanged(false); // the same key: the stored result answers
        // Gives a second request, if one were sent, time to arrive before the count is taken.
        QTest::qWait(100);
        QCOMPARE(_backend->checkVatRequests().size(), 1);
        QVERIFY(controller->state().taxResult->status == EntityTaxIdStatus::checked);
        QCOMPARE(controller->state().field(Field::name), "Loja Exemplo, Lda"); // the blank name takes the EU's

        // A check overtaken by a keystroke: no result, no note.
        const auto answer = _backend->responder("checkVat");
        // Wraps the standing responder: the answer stays the same and only comes 300 ms later, so
        // the check is still open when the next keystroke falls.
        _backend->setResponder("checkVat",
                               [answer](const FakeBackend::Request &request) { return _slow(answer(request), 300); });
        controller->form().setField(Field::taxId, "ESB12345674");
        controller->form().chooseCountry("ES");
        QTRY_VERIFY(controller->state().checking);
        // One more character makes the open check stale, and checking drops at once, without
        // waiting for the reply.
        controller->form().setField(Field::taxId, "ESB12345674X");
        QVERIFY(!controller->state().checking);
        // Longer than the 300 ms of the reply, so the late answer has come in before the result is
        // found empty.
        QTest::qWait(500);
        QVERIFY(!controller->state().taxResult.has_value());
        QCOMPARE(controller->taxId().vatError(), QString());
    }

    // The register's address goes to the address, postal code and place
    // fields that are still blank; one it cannot read stays whole.
    void theRegistersAddressFillsTheBlankFields_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("typedPostalCode");
        QTest::addColumn<QStringList>("expected"); // address, postal code, locality, postal description
        QTest::newRow("lines") << "Rua do Mercado 7\n4700-100 Braga" << ""
                               << QStringList{"Rua do Mercado 7", "4700-100", "Braga", "Braga"};
        // With no line break, the postal code is the only thing that separates street and place.
        QTest::newRow("one line") << "Rua do Mercado 7 4700-100 Braga" << ""
                                  << QStringList{"Rua do Mercado 7", "4700-100", "Braga", "Braga"};
        // Blank fields are filled one by one: the typed 4700-200 stays, yet place and description
        // still take "Braga" from the register.
        QTest::newRow("typed code kept") << "Rua do Mercado 7\n4700-100 Braga" << "4700-200"
                                         << QStringList{"Rua do Mercado 7", "4700-200", "Braga", "Braga"};
        QTest::newRow("unreadable") << "Rua 1, Lisboa" << "" << QStringList{"Rua 1, Lisboa", "", "", ""};
    }

    void theRegistersAddressFillsTheBlankFields()
    {
        QFETCH(QString, registered);
        QFETCH(QString, typedPostalCode);
        QFETCH(QStringList, expected);
        // The answer is filed under country and number together, while the form below holds only
        // "508123453".
        _backend->answerCheckVat({{"PT508123453", {"Frutaria Nova, Lda.", registered}}});
        auto controller = _controller();
        controller->showSection(Section::criarEntidade);
        // Typed before the check, so that it counts as already filled; an empty text leaves the
        // field blank.
        controller->form().setField(Field::postalCode, typedPostalCode);
        controller->form().setField(Field::taxId, "508123453");
        // A check that gives no value counts as false and fails here, before any field is
        // compared.
        QVERIFY(run(controller->taxId().validateVat(true)).value.value_or(false));
        const auto &state = controller->state();
        QCOMPARE(state.field(Field::name), "Frutaria Nova, Lda.");
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{state.field(Field::address), state.field(Field::postalCode), state.field(Field::locality),
                              state.field(Field::postalDescription)}),
                 expected);
    }
};

// No window is needed here either, since the form is driven through its controller.
QTEST_GUILESS_MAIN(TestPosVendedorTaxId)
#include "tst_pos_vendedor_tax_id.moc"
