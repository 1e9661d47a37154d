// The salesperson terminal's customer form against the fake back end: the
// lookup lists and their language, the state and city of a customer, and
// the save.
#include "pos_device_server.h"
#include "pos_vendedor_test.h"
#include "task_runner.h"

#include "models/api_configuration.h"
#include "models/app_config.h"
#include "models/entity_record_schema.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "services/client/soap_transport.h"
#include "services/client/write_outcome.h"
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
#include <algorithm>

using TestSupport::run;

// Lets the reread verdict travel through Qt Test's data tables as a column type and be read back
// by QFETCH.
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

using namespace std::chrono_literals;

// Scripts the fake back end's replies by request name, drives the controller's form and search,
// then checks two things: the state the screen would show and the requests the back end recorded.
// A call wrapped in run() is finished when the next line reads the state, while a bare call such
// as chooseCountry() may still have a request under way and needs a QTRY wait. Replies have to be
// scripted before the call that asks for them. The save tests without an answer share a small
// store between the responders, so a later read sees what the save left there.
class TestPosVendedorForm : public PosVendedorTest {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and each row of a data table,
    // so every row goes through a start and stop of its own.
    void init() { _start(); }
    void cleanup() { _stop(); }

    // The reply lists ES, PT and FR, but loadLookups() leaves only PT in the state.
    // refreshCountries() brings in all three, and a later loadLookups() must not narrow them
    // again.
    void countriesStartWithTheOwnOneUntilARefresh()
    {
        _backend->setMobReply("ReadCountry", _rows({{{"Pais", "ES"}, {"Descricao", "Espanha"}},
                                                    {{"Pais", "PT"}, {"Descricao", "Portugal"}},
                                                    {{"Pais", "FR"}, {"Descricao", "França"}}}));
        // The codes come in reverse order and without "00", so the expected list shows both the
        // sorting and the added activity.
        _backend->setMobReply("ReadActivity", _rows({{{"Actividade", "b2"}, {"Descricao", "Bebidas"}},
                                                     {{"Actividade", "A1"}, {"Descricao", "Alimentar"}}}));
        auto controller = _controller();
        run(controller->form().loadLookups());
        QCOMPARE(controller->state().countries, (QList<VendedorLookup>{{"PT", "Portugal"}}));
        // The current activity "00" is added, and the list sorted by code.
        QCOMPARE(controller->state().activities,
                 (QList<VendedorLookup>{{"00", "00"}, {"A1", "Alimentar"}, {"b2", "Bebidas"}}));
        const FakeBackend::Request request = _backend->mobRequests("ReadCountry").first();
        // isNull() is stricter than isEmpty(): a version text that is present but empty would fail
        // here.
        QVERIFY(request.elementText("Version").isNull());
        QCOMPARE(request.elementText("Query"), "PT");

        // Created after the first load, so the single message counted below belongs to the refresh
        // alone.
        QSignalSpy messages(controller.get(), &Controller::message);
        run(controller->form().refreshCountries());
        QCOMPARE(controller->state().countries.size(), 3);
        QCOMPARE(controller->state().countries.first().code, "ES"); // the reply's order
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), _ui("country") + ": 3");
        // The second load runs after the refresh, so the three countries have to survive it.
        run(controller->form().loadLookups());
        QCOMPARE(controller->state().countries.size(), 3);
    }

    // A customer of another country chosen before any refresh: its country
    // shows by its name from the list read at start, not as a blank field;
    // a new customer is back to the company's own.
    void aChosenCustomersCountryShowsByItsName()
    {
        // The customer's record below carries only the code "ES". The name "Espanha" can therefore
        // come only from this reply, which the form reads before the customer is chosen.
        _backend->setMobReply("ReadCountry", _rows({{{"Pais", "ES"}, {"Descricao", "Espanha"}},
                                                    {{"Pais", "PT"}, {"Descricao", "Portugal"}}}));
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "9"}, {"Nome", "Norte"}, {"Pais", "ES"}}}));
        auto controller = _controller();
        run(controller->form().loadLookups());
        run(controller->search().selectClient({.code = "9", .name = "Norte"}));
        QCOMPARE(controller->state().country, "ES");
        QCOMPARE(VendedorReplies::offered(controller->state().countries), (QList<VendedorLookup>{{"ES", "Espanha"}}));
        // Still one request after the customer is chosen: the name is taken from the list already
        // read, without asking the server again.
        QCOMPARE(_backend->mobRequests("ReadCountry").size(), 1);
        controller->form().newClient();
        QCOMPARE(VendedorReplies::offered(controller->state().countries), (QList<VendedorLookup>{{"PT", "Portugal"}}));
    }

    void lookupsAskInTheConfiguredLanguage()
    {
        AppConfig config;
        config.speechLocale = QStringLiteral("es-ES");
        // The configuration is saved before the controller is created and the lookups run. The
        // result is checked so that a failed save shows up here and not as a wrong language
        // further down.
        QVERIFY(run(ConfigService().save(config)).ok());
        auto controller = _controller();
        run(controller->form().loadLookups());
        // Of "es-ES" the request carries "ES". The country stays PT, as the query for the states
        // shows, so language and country are separate settings.
        QCOMPARE(_backend->mobRequests("ReadCountry").first().elementText("Query"), "ES");
        QCOMPARE(_backend->mobRequests("ReadActivity").first().elementText("Query"), "ES");
        // The states of the form's country follow, with their version.
        QCOMPARE(_backend->mobRequests("ReadState").first().elementText("Query"), "PT");
        QCOMPARE(_backend->mobRequests("ReadState").first().elementText("Version"), "1.0");
    }

    // The record names its state only by description and in lower case. "lisboa" is matched
    // without regard to case to "Lisboa", which gives code 11 and the list's own spelling; that
    // code is sent to read the cities, where "Sintra" gives 1111.
    void aChosenCustomersStateIsFoundByItsName()
    {
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "7"}, {"Nome", "Ana"}, {"Pais", "PT"},
                                                   {"Estado_Descricao", "lisboa"}, {"Municipio", "Sintra"}}}));
        // Porto comes first, so simply taking the first state of the reply would fail the test.
        _backend->setMobReply("ReadState", _rows({{{"Codigo", "13"}, {"Descricao", "Porto"}},
                                                  {{"Codigo", "11"}, {"Descricao", "Lisboa"}}}));
        _backend->setMobReply("ReadCity", _rows({{{"Codigo", "1111"}, {"Descricao", "Sintra"}}}));
        auto controller = _controller();
        run(controller->search().selectClient({.code = "7", .name = "Ana"}));
        QCOMPARE(controller->state().stateCode, "11");
        QCOMPARE(controller->state().stateText, "Lisboa");
        QCOMPARE(controller->state().cityCode, "1111");
        QCOMPARE(_backend->mobRequests("ReadCity").first().elementText("State"), "11");
    }

    // Two state reads overlap and the older one answers last. The list must follow the country
    // chosen last, not the reply that arrives last.
    void statesOfAnOverriddenCountryAreDropped()
    {
        // Portugal's answer is held back 400 ms and Spain's is not, which puts the replies in the
        // opposite order to the choices.
        _backend->setMobResponder("ReadState", [](const FakeBackend::Request &request) {
            const bool spain = request.elementText("Query") == u"ES";
            return _slow(_rows({{{"Estado", spain ? "MD" : "LX"}, {"Descricao", spain ? "Madrid" : "Lisboa"}}}),
                         spain ? 0 : 400);
        });
        auto controller = _controller();
        controller->form().chooseCountry("PT");
        controller->form().chooseCountry("ES");
        QTRY_COMPARE(controller->state().states, (QList<VendedorLookup>{{"MD", "Madrid"}}));
        // Waits past the 400 ms of the held reply. Without this the second comparison would run
        // before Portugal's states could arrive, and would prove nothing about dropping them.
        QTest::qWait(600);
        QCOMPARE(controller->state().states, (QList<VendedorLookup>{{"MD", "Madrid"}}));
        QVERIFY(!controller->state().statesLoading);

        // A state chosen loads its cities; its text is what a save sends without a code.
        _backend->setMobReply("ReadCity", _rows({{{"Cidade", "MAD"}, {"Descricao", "Madrid cidade"}}}));
        // chooseState() sets the text at once, but the cities come from a request of their own,
        // hence the QTRY wait after it. Here the codes arrive as "Estado" and "Cidade", where the
        // test above has "Codigo" for both; either name is read as the code.
        controller->form().chooseState("MD");
        QCOMPARE(controller->state().stateText, "Madrid");
        QTRY_COMPARE(controller->state().cities.size(), 1);
        QCOMPARE(_backend->mobRequests("ReadCity").first().elementText("State"), "MD");
        QVERIFY(_backend->mobRequests("ReadCity").first().elementText("Version").isNull());
    }

    // Follows a confirmed save from the typed fields to the request and back to the state: the
    // name is sent without its outer blanks, both registrations go out under two names each, and
    // the code in the reply becomes the chosen customer's.
    void saveOfANewCustomer()
    {
        _backend->setMobReply("SaveEntity", FakeBackend::ok(FakeBackend::mobPlain(
                                                "<Status>OK</Status><Entidade>88</Entidade>")));
        auto controller = _controller();
        controller->form().newClient();
        controller->form().setField(Field::name, " Nova Loja ");
        // A valid Portuguese number: 5, 0, 1, 9, 6, 4, 8, 4 weighted 9 down to 2 add up to 184,
        // which leaves 8 modulo 11, and 11 - 8 gives the last digit, 3.
        controller->form().setField(Field::taxId, "501964843");
        controller->form().setField(Field::stateRegistration, "IE-1");
        controller->form().setField(Field::municipalRegistration, "IM-2");
        controller->form().chooseColor("");
        run(controller->form().saveClient());
        const FakeBackend::Request save = _backend->mobRequests("SaveEntity").first();
        const Row sent = save.children("xml");
        // A customer not yet on the server goes out with code "0" in both fields; the save of an
        // existing one carries its code in Query.
        QCOMPARE(sent.value(u"Query"), "0");
        QCOMPARE(sent.value(u"Entity"), "0");
        QCOMPARE(sent.value(u"Name"), "Nova Loja");
        QCOMPARE(sent.value(u"StateRegistration"), "IE-1");
        QCOMPARE(sent.value(u"Inscricao_Estadual"), "IE-1");
        QCOMPARE(sent.value(u"MunicipalRegistration"), "IM-2");
        QCOMPARE(sent.value(u"Inscricao_Municipal"), "IM-2");
        QCOMPARE(sent.value(u"Color"), "");
        QCOMPARE(sent.value(u"Activity"), "00");
        // The code is the "Entidade" of the save's reply, not a value from the form.
        QCOMPARE(controller->state().customerCode, "88");
        QCOMPARE(controller->state().customerName, "Nova Loja");
        // The search by number runs after the save, and clears the notice as it starts.
        QCOMPARE(_backend->mobRequests("ReadEntity").last().elementText("Query"), "501964843");
        QCOMPARE(controller->state().notice, QString());
        QCOMPARE(controller->state().section, PosVendedorController::Section::criarEntidade);
    }

    // The notice column holds the key of a screen text, which the test resolves with _ui().
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        // The weighted sum of the first eight digits is 156, which leaves 2 modulo 11, so the last
        // digit would have to be 9 and not 0.
        QTest::newRow("number against its country's rules") << "PT" << "123456780" << "Ana" << "taxIdInvalid";
        // This number does satisfy Spain's check digit: 12 from the even places and 14 from the
        // doubled odd ones make 26, and 4 completes the ten. Its refusal therefore needs more than
        // the arithmetic.
        QTest::newRow("number the EU does not know") << "ES" << "B12345674" << "Ana" << "taxIdInvalid";
        // The empty number raises no objection of its own, so the name is what stops this save.
        // Two spaces count as no name.
        QTest::newRow("blank name") << "PT" << "" << "  " << "enterCustomerName";
    }

    // A refused save must send nothing and must leave the form as typed, so the name is compared
    // with its blanks still in place.
    void saveRefusals()
    {
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        auto controller = _controller();
        controller->form().newClient();
        controller->form().chooseCountry(country);
        controller->form().setField(Field::taxId, number);
        controller->form().setField(Field::name, name);
        run(controller->form().saveClient());
        QCOMPARE(controller->state().notice, _ui(notice));
        QVERIFY(_backend->mobRequests("SaveEntity").isEmpty());
        QCOMPARE(controller->state().field(Field::taxId), number);
        QCOMPARE(controller->state().field(Field::name), name);
    }

    // A new customer's save that brings no answer: the search by its number
    // (else its name) is read as the save starts and again after; only a
    // customer not there before whose record holds every field sent is the
    // one saved. Anything else keeps the form as typed, with no customer
    // chosen or offered: "Café Central Lda.", there before, is never taken
    // for "Café Central", nor is another user's like customer.
    void aNewCustomersSaveWithoutReply_data()
    {
        QTest::addColumn<QString>("server"); // what the server did with the save
        QTest::addColumn<QString>("taxId");
        // The verdict expected from the second search; the test turns it into the notice text with
        // rereadText().
        QTest::addColumn<WriteOutcomes::Reread>("found");
        using Reread = WriteOutcomes::Reread;
        QTest::newRow("saved, by name") << "saved" << "" << Reread::shown;
        QTest::newRow("saved, by number") << "saved" << "501964843" << Reread::shown;
        QTest::newRow("not saved, a like name there before") << "nothing" << "" << Reread::notShown;
        QTest::newRow("another's like customer saved instead") << "another's" << "" << Reread::unclear;
        QTest::newRow("another's like customer saved instead, by number")
            << "another's" << "501964843" << Reread::unclear;
        // The customer is stored in this row too. Only the search after the save fails, so the
        // form can't tell whether the save went through.
        QTest::newRow("the search fails") << "unreadable" << "" << Reread::failed;
    }

    // Both responders work on one customer list, so the reads after the save show what the server
    // made of it although the save itself brought no reply.
    void aNewCustomersSaveWithoutReply()
    {
        QFETCH(QString, server);
        QFETCH(QString, taxId);
        QFETCH(WriteOutcomes::Reread, found);
        auto customers = std::make_shared<RowList>(
            RowList{{{"Entity", "7"}, {"Name", "Café Central Lda."}, {"VatNumber", "501234560"}}});
        // Stores the customer as sent but under code 91, then drops the connection in every row.
        // For "another's" the phone is changed after copying, so that one field differs from what
        // was sent.
        _backend->setMobResponder("SaveEntity", [customers, server](const FakeBackend::Request &request) {
            Row customer = request.children("xml");
            customer.remove(u"Query");
            customer.insert("Entity", "91");
            if (server == u"another's")
                customer.insert("Phone", "253 999 999");
            if (server != u"nothing")
                customers->append(customer);
            return FakeBackend::drop();
        });
        // The search gives code, name and number; ReadEntity 1.0 the record.
        _backend->setMobResponder("ReadEntity", [this, customers, server](const FakeBackend::Request &request) {
            const QString query = request.elementText("Query");
            // Version 1.0 asks for one whole record by its code. Any other read is a search by
            // exact number or part of the name and returns three fields, so the differing phone
            // can only come to light in the record.
            const bool record = request.elementText("Version") == u"1.0";
            RowList rows;
            for (const Row &row : *customers) {
                if (record && row.value(u"Entity") == query)
                    rows.append(row);
                else if (!record && (row.value(u"VatNumber") == query || row.value(u"Name").contains(query)))
                    rows.append({{"Entity", row.value(u"Entity")},
                                 {"Name", row.value(u"Name")},
                                 {"VatNumber", row.value(u"VatNumber")}});
            }
            // Fails only once a save has been requested. The search made as the save starts still
            // answers, which leaves a list from before but none from after.
            const bool failing = server == u"unreadable" && !_backend->mobRequests("SaveEntity").isEmpty();
            return failing ? FakeBackend::drop() : _rows(rows);
        });
        auto controller = _controller();
        ManualClock clock;
        controller->setClock(&clock); // the number's own lookup stays out of the way
        controller->form().newClient();
        controller->form().setField(Field::name, "Café Central");
        controller->form().setField(Field::taxId, taxId);
        // The field that tells the user's customer from another's: 253 000 001 is sent, and 253
        // 999 999 is stored in the "another's" rows.
        controller->form().setField(Field::phone, "253 000 001");
        run(controller->form().saveClient());

        QCOMPARE(_backend->mobRequests("SaveEntity").size(), 1);
        const QString query = taxId.isEmpty() ? "Café Central" : taxId;
        const QList<FakeBackend::Request> reads = _backend->mobRequests("ReadEntity");
        // A lower bound, because a read of the record by its code can follow the two searches. It
        // also guards the at(1) below.
        QVERIFY(reads.size() >= 2);
        QCOMPARE(reads.first().elementText("Query"), query); // as the save started
        QCOMPARE(reads.at(1).elementText("Query"), query); // after
        QVERIFY(!controller->state().busy);
        const QString said = WriteOutcomes::rereadText(found);
        QCOMPARE(controller->state().notice, said);
        if (found == WriteOutcomes::Reread::shown) {
            // The customer saved is the one chosen, as after a confirmed save.
            QCOMPARE(controller->state().customerCode, "91");
            QCOMPARE(controller->state().customerName, "Café Central");
            return;
        }
        QCOMPARE(controller->state().customerCode, "0");
        // The searches may well have returned "Café Central Lda." or the other user's customer,
        // but those rows must not be left on the screen as results to choose from.
        QVERIFY(controller->state().results.isEmpty());
        QCOMPARE(controller->state().field(Field::name), "Café Central");
        QCOMPARE(controller->state().field(Field::phone), "253 000 001");
        QCOMPARE(controller->state().section, Section::criarEntidade);
    }

    // An existing customer's save that brings no answer: its record is read
    // again and judged against the record as it was chosen; the customer
    // stays chosen and the form keeps what was typed.
    void anExistingCustomersSaveWithoutReply_data()
    {
        QTest::addColumn<QString>("server"); // what the server did with the save
        QTest::addColumn<WriteOutcomes::Reread>("found");
        QTest::newRow("saved") << "saved" << WriteOutcomes::Reread::shown;
        QTest::newRow("not saved") << "nothing" << WriteOutcomes::Reread::notShown;
        QTest::newRow("another's like change saved instead") << "another's" << WriteOutcomes::Reread::unclear;
    }

    // The verdict rests on three values of the phone: "21" before the save, 253 000 001 as typed
    // and 253 999 999 from another user. Finding them afterwards means not shown, shown and
    // unclear, in that order.
    void anExistingCustomersSaveWithoutReply()
    {
        QFETCH(QString, server);
        QFETCH(WriteOutcomes::Reread, found);
        auto record = std::make_shared<Row>(Row{{"Entidade", "91"}, {"Nome", "Nova Loja"}, {"Telefone", "21"}});
        // The record is copied at the time of each read, so a read after the save returns the
        // changed values.
        _backend->setMobResponder("ReadEntity", [record](const FakeBackend::Request &) { return _rows({*record}); });
        // The server keeps the record under its own names.
        _backend->setMobResponder("SaveEntity", [record, server](const FakeBackend::Request &request) {
            if (server != u"nothing") {
                for (const auto &[name, value] : request.children("xml")) {
                    // These three belong to the request and not to the customer, so they are kept
                    // out of the record.
                    if (name != u"Action" && name != u"Version" && name != u"Query")
                        record->insert(EntityRecordSchema::keyOf(name), value);
                }
            }
            // Has to come after the loop, which would otherwise put the phone sent back over this
            // one.
            if (server == u"another's")
                record->insert("Telefone", "253 999 999");
            return FakeBackend::drop();
        });
        auto controller = _controller();
        run(controller->search().selectClient({.code = "91", .name = "Nova Loja"}));
        controller->form().setField(Field::phone, "253 000 001");
        // Drops the reads made while choosing the customer. Otherwise the search for a read of
        // "91" below could be satisfied by one from before the save.
        _backend->clearRequests();
        run(controller->form().saveClient());
        QCOMPARE(_backend->mobRequests("SaveEntity").first().children("xml").value(u"Query"), "91");
        // The record is read by its code (a lookup by the tax number may
        // have gone first, its timer running out on a slow machine).
        QVERIFY(std::ranges::any_of(_backend->mobRequests("ReadEntity"), [](const FakeBackend::Request &read) {
            return read.elementText("Query") == u"91";
        }));
        QCOMPARE(controller->state().notice, WriteOutcomes::rereadText(found));
        QCOMPARE(controller->state().customerCode, "91");
        QCOMPARE(controller->state().field(Field::phone), "253 000 001");
        QVERIFY(!controller->state().busy);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed; the controller is tested through
// its state, without widgets.
QTEST_GUILESS_MAIN(TestPosVendedorForm)
#include "tst_pos_vendedor_form.moc"
