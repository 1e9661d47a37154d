// The salesperson terminal's customer form against the fake back end: the
// lookup lists and their language, the state and city of a customer, and
// the save.
#include "pos_device_server.h"
#include "pos_vendedor_test.h"
#include "task_runner.h"

#include "models/api_configuration.h"
#include "models/app_config.h"
#include "pos/services/vendedor/vendedor_replies.h"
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

class TestPosVendedorForm : public PosVendedorTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

    void countriesStartWithTheOwnOneUntilARefresh()
    {
        _backend->setMobReply("ReadCountry", _rows({{{"Pais", "ES"}, {"Descricao", "Espanha"}},
                                                    {{"Pais", "PT"}, {"Descricao", "Portugal"}},
                                                    {{"Pais", "FR"}, {"Descricao", "França"}}}));
        _backend->setMobReply("ReadActivity", _rows({{{"Actividade", "b2"}, {"Descricao", "Bebidas"}},
                                                     {{"Actividade", "A1"}, {"Descricao", "Alimentar"}}}));
        auto controller = _controller();
        run(controller->form().loadLookups());
        QCOMPARE(controller->state().countries, (QList<VendedorLookup>{{"PT", "Portugal"}}));
        // The current activity "00" is added, and the list sorted by code.
        QCOMPARE(controller->state().activities,
                 (QList<VendedorLookup>{{"00", "00"}, {"A1", "Alimentar"}, {"b2", "Bebidas"}}));
        const FakeBackend::Request request = _backend->mobRequests("ReadCountry").first();
        QVERIFY(request.elementText("Version").isNull());
        QCOMPARE(request.elementText("Query"), "PT");

        QSignalSpy messages(controller.get(), &Controller::message);
        run(controller->form().refreshCountries());
        QCOMPARE(controller->state().countries.size(), 3);
        QCOMPARE(controller->state().countries.first().code, "ES"); // the reply's order
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), _ui("country") + ": 3");
        run(controller->form().loadLookups());
        QCOMPARE(controller->state().countries.size(), 3);
    }

    // A customer of another country chosen before any refresh: its country
    // shows by its name from the list read at start, not as a blank field;
    // a new customer is back to the company's own.
    void aChosenCustomersCountryShowsByItsName()
    {
        _backend->setMobReply("ReadCountry", _rows({{{"Pais", "ES"}, {"Descricao", "Espanha"}},
                                                    {{"Pais", "PT"}, {"Descricao", "Portugal"}}}));
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "9"}, {"Nome", "Norte"}, {"Pais", "ES"}}}));
        auto controller = _controller();
        run(controller->form().loadLookups());
        run(controller->search().selectClient({.code = "9", .name = "Norte"}));
        QCOMPARE(controller->state().country, "ES");
        QCOMPARE(VendedorReplies::offered(controller->state().countries), (QList<VendedorLookup>{{"ES", "Espanha"}}));
        QCOMPARE(_backend->mobRequests("ReadCountry").size(), 1);
        controller->form().newClient();
        QCOMPARE(VendedorReplies::offered(controller->state().countries), (QList<VendedorLookup>{{"PT", "Portugal"}}));
    }

    void lookupsAskInTheConfiguredLanguage()
    {
        AppConfig config;
        config.speechLocale = QStringLiteral("es-ES");
        QVERIFY(run(ConfigService().save(config)).ok());
        auto controller = _controller();
        run(controller->form().loadLookups());
        QCOMPARE(_backend->mobRequests("ReadCountry").first().elementText("Query"), "ES");
        QCOMPARE(_backend->mobRequests("ReadActivity").first().elementText("Query"), "ES");
        // The states of the form's country follow, with their version.
        QCOMPARE(_backend->mobRequests("ReadState").first().elementText("Query"), "PT");
        QCOMPARE(_backend->mobRequests("ReadState").first().elementText("Version"), "1.0");
    }

    void aChosenCustomersStateIsFoundByItsName()
    {
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "7"}, {"Nome", "Ana"}, {"Pais", "PT"},
                                                   {"Estado_Descricao", "lisboa"}, {"Municipio", "Sintra"}}}));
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

    void statesOfAnOverriddenCountryAreDropped()
    {
        _backend->setMobResponder("ReadState", [](const FakeBackend::Request &request) {
            const bool spain = request.elementText("Query") == u"ES";
            return _slow(_rows({{{"Estado", spain ? "MD" : "LX"}, {"Descricao", spain ? "Madrid" : "Lisboa"}}}),
                         spain ? 0 : 400);
        });
        auto controller = _controller();
        controller->form().chooseCountry("PT");
        controller->form().chooseCountry("ES");
        QTRY_COMPARE(controller->state().states, (QList<VendedorLookup>{{"MD", "Madrid"}}));
        QTest::qWait(600);
        QCOMPARE(controller->state().states, (QList<VendedorLookup>{{"MD", "Madrid"}}));
        QVERIFY(!controller->state().statesLoading);

        // A state chosen loads its cities; its text is what a save sends without a code.
        _backend->setMobReply("ReadCity", _rows({{{"Cidade", "MAD"}, {"Descricao", "Madrid cidade"}}}));
        controller->form().chooseState("MD");
        QCOMPARE(controller->state().stateText, "Madrid");
        QTRY_COMPARE(controller->state().cities.size(), 1);
        QCOMPARE(_backend->mobRequests("ReadCity").first().elementText("State"), "MD");
        QVERIFY(_backend->mobRequests("ReadCity").first().elementText("Version").isNull());
    }

    void saveOfANewCustomer()
    {
        _backend->setMobReply("SaveEntity", FakeBackend::ok(FakeBackend::mobPlain(
                                                "<Status>OK</Status><Entidade>88</Entidade>")));
        auto controller = _controller();
        controller->form().newClient();
        controller->form().setField(Field::name, " Nova Loja ");
        controller->form().setField(Field::taxId, "501964843");
        controller->form().setField(Field::stateRegistration, "IE-1");
        controller->form().setField(Field::municipalRegistration, "IM-2");
        controller->form().chooseColor("");
        run(controller->form().saveClient());
        const FakeBackend::Request save = _backend->mobRequests("SaveEntity").first();
        const Row sent = save.children("xml");
        QCOMPARE(sent.value(u"Query"), "0");
        QCOMPARE(sent.value(u"Entity"), "0");
        QCOMPARE(sent.value(u"Name"), "Nova Loja");
        QCOMPARE(sent.value(u"StateRegistration"), "IE-1");
        QCOMPARE(sent.value(u"Inscricao_Estadual"), "IE-1");
        QCOMPARE(sent.value(u"MunicipalRegistration"), "IM-2");
        QCOMPARE(sent.value(u"Inscricao_Municipal"), "IM-2");
        QCOMPARE(sent.value(u"Color"), "");
        QCOMPARE(sent.value(u"Activity"), "00");
        QCOMPARE(controller->state().customerCode, "88");
        QCOMPARE(controller->state().customerName, "Nova Loja");
        // The search by number runs after the save, and clears the notice as it starts.
        QCOMPARE(_backend->mobRequests("ReadEntity").last().elementText("Query"), "501964843");
        QCOMPARE(controller->state().notice, QString());
        QCOMPARE(controller->state().section, PosVendedorController::Section::criarEntidade);
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("number against its country's rules") << "PT" << "123456780" << "Ana" << "taxIdInvalid";
        QTest::newRow("number the EU does not know") << "ES" << "B12345674" << "Ana" << "taxIdInvalid";
        QTest::newRow("blank name") << "PT" << "" << "  " << "enterCustomerName";
    }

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

    void aSaveWithoutReplySearchesAtOnce()
    {
        _backend->setMobReply("SaveEntity", FakeBackend::drop());
        _backend->setMobReply("ReadEntity",
                              _rows({{{"Entidade", "91"}, {"Nome", "Nova Loja"}, {"Contribuinte", "501964843"}}}));
        auto controller = _controller();
        controller->form().newClient();
        controller->form().setField(Field::name, "Nova Loja");
        controller->form().setField(Field::taxId, "501964843");
        run(controller->form().saveClient());
        QCOMPARE(_backend->mobRequests("SaveEntity").size(), 1);
        QCOMPARE(_backend->mobRequests("ReadEntity").last().elementText("Query"), "501964843");
        QCOMPARE(controller->state().results.size(), 1);
        QCOMPARE(controller->state().notice,
                 _lit("Sem resposta ao gravar, mas a pesquisa encontrou {p0}: o cliente já existe, escolha-o na "
                      "pesquisa em vez de gravar de novo.",
                      "Nova Loja (91)"));
        QCOMPARE(controller->state().customerCode, "0");
        QCOMPARE(controller->state().field(Field::name), "Nova Loja");
        QVERIFY(!controller->state().busy);

        // An existing customer's save without reply is not said to have failed: a repeat is harmless.
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "91"}, {"Nome", "Nova Loja"}}}));
        run(controller->search().selectClient({.code = "91", .name = "Nova Loja"}));
        _backend->clearRequests();
        run(controller->form().saveClient());
        QCOMPARE(_backend->mobRequests("SaveEntity").first().children("xml").value(u"Query"), "91");
        QCOMPARE(controller->state().notice, _lit("Sem resposta ao gravar: não se sabe se as alterações foram "
                                                  "gravadas. Gravar de novo não as duplica."));
        QCOMPARE(controller->state().customerCode, "91");
    }
};

QTEST_GUILESS_MAIN(TestPosVendedorForm)
#include "tst_pos_vendedor_form.moc"
