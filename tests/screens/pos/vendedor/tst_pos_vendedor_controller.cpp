// The salesperson terminal's flows against the fake back end: the access
// rule, the lookups, the customer search and choice, the tax-number work,
// the save, the order lines and the close.
#include "fake_backend.h"
#include "pos_device_server.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "models/api_configuration.h"
#include "models/app_config.h"
#include "services/settings/config_service.h"
#include "services/client/soap_transport.h"
#include "pos/models/global_data.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "support/pause.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(FakeBackend::Reply)

using TestSupport::run;
using Controller = PosVendedorController;
using Field = PosVendedorController::Field;
using Section = PosVendedorController::Section;

using namespace std::chrono_literals;

namespace {

QString _lit(const QString &portuguese, const QString &p0 = {})
{
    return PosText::current().literal(portuguese, {{QStringLiteral("p0"), p0}});
}

QString _ui(const QString &key)
{
    return PosText::current().ui(key);
}

FakeBackend::Reply _slow(FakeBackend::Reply reply, int ms)
{
    reply.delayMs = ms;
    return reply;
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::mobRows(rows));
}

// How a write ends, as the server or the road makes it end.
enum class Mode {
    notSent, // refused on the device: the configured server is plain http
    refused, // the server says no, and writes nothing
    appliedNoReply, // the server writes, then the connection drops
    appliedPage, // the server writes, then a proxy's error page comes back
};

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestPosVendedorController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    GlobalData _session(const QString &nivel = QStringLiteral("2"), const QString &pos = QStringLiteral("N"),
                        const QString &vendedor = QStringLiteral("Sim"), bool ownAddress = true) const
    {
        return GlobalData({.empresa = "1",
                           .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                           .codigoLingua = "PT",
                           .pais = "PT",
                           .nivel = nivel,
                           .pos = pos,
                           .vendedor = vendedor,
                           .apiUrl = ownAddress ? _backend->url().toString() : QString()});
    }

    // `ownAddress` false: the session posts to the configured server.
    std::unique_ptr<Controller> _controller(bool ownAddress = true) const
    {
        QUrl vat = _backend->url();
        vat.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
        return std::make_unique<Controller>(_session("2", "N", "Sim", ownAddress), nullptr, vat);
    }

    // Ana (PT) chosen, with two delivery addresses; the order section open.
    void _choose(Controller &controller)
    {
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &) {
            return _rows({{{"Entidade", "7"}, {"Nome", "Ana Lda"}, {"Contribuinte", "501964843"}, {"Pais", "PT"}}});
        });
        _backend->setMobReply("ReadAddress", _rows({{{"Codigo_Morada", "1"}, {"Morada", "Rua A"}},
                                                    {{"Codigo_Morada", "2"}, {"Morada", "Rua B"}}}));
        run(controller.selectClient({.code = "7", .name = "Ana Lda"}));
        QCOMPARE(controller.state().addressCode, QString("1"));
        controller.startRequest();
        QCOMPARE(controller.state().section, Section::encomenda);
    }

    static ProdutoPos _article(const QString &price = QStringLiteral("3.20"))
    {
        return ProdutoPos{.Referencia = "CAF01", .Descricao = "Café em grão", .Preco_Venda = price, .Unidade = "Kg"};
    }

private Q_SLOTS:
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->answerCheckVat({{"PT501964843", {"Loja Exemplo, Lda", "Rua 1, Lisboa"}}});
        _backend->setMobReply("", _rows({})); // lookups and anything unscripted: no rows
    }

    void cleanup()
    {
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    void accessRule_data()
    {
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("vendedor");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("level 1 with blanks, POS N") << " 1 " << "N" << "" << true;
        QTest::newRow("level 0") << "0" << "" << "" << true;
        QTest::newRow("level 2, Vendedor SIM") << "2" << "" << "SIM" << true;
        QTest::newRow("level 2, Vendedor empty") << "2" << "" << "" << false;
        QTest::newRow("level 3") << "3" << "" << "1" << false;
        QTest::newRow("empty level") << "" << "" << "1" << false;
        QTest::newRow("level 1, POS TRUE") << "1" << "TRUE" << "" << false;
        QTest::newRow("level 2, both on") << "2" << "s" << "s" << false;
    }
    void accessRule()
    {
        QFETCH(QString, nivel);
        QFETCH(QString, pos);
        QFETCH(QString, vendedor);
        QFETCH(bool, allowed);
        Controller controller(_session(nivel, pos, vendedor));
        QCOMPARE(controller.canUse(), allowed);
        controller.start();
        if (allowed)
            QTRY_COMPARE(_backend->mobRequests("ReadCountry").size(), 1);
        QTest::qWait(200);
        QCOMPARE(_backend->mobRequests("ReadCountry").size(), allowed ? 1 : 0);
    }

    void backAndExit()
    {
        Controller controller(_session());
        QSignalSpy exits(&controller, &Controller::exitRequested);
        controller.showSection(Section::encomenda);
        controller.goBack();
        QCOMPARE(controller.state().section, Section::criarEntidade);
        controller.goBack();
        QCOMPARE(controller.state().section, Section::menu);
        controller.showSection(Section::historico);
        controller.goBack();
        QCOMPARE(controller.state().section, Section::menu);
        controller.exit();
        QCOMPARE(exits.size(), 1);
    }

    void countriesStartWithTheOwnOneUntilARefresh()
    {
        _backend->setMobReply("ReadCountry", _rows({{{"Pais", "ES"}, {"Descricao", "Espanha"}},
                                                    {{"Pais", "PT"}, {"Descricao", "Portugal"}},
                                                    {{"Pais", "FR"}, {"Descricao", "França"}}}));
        _backend->setMobReply("ReadActivity", _rows({{{"Actividade", "b2"}, {"Descricao", "Bebidas"}},
                                                     {{"Actividade", "A1"}, {"Descricao", "Alimentar"}}}));
        auto controller = _controller();
        run(controller->loadLookups());
        QCOMPARE(controller->state().countries, (QList<VendorLookup>{{"PT", "Portugal"}}));
        // The current activity "00" is added, and the list sorted by code.
        QCOMPARE(controller->state().activities,
                 (QList<VendorLookup>{{"00", "00"}, {"A1", "Alimentar"}, {"b2", "Bebidas"}}));
        const FakeBackend::Request request = _backend->mobRequests("ReadCountry").first();
        QVERIFY(request.elementText("Version").isNull());
        QCOMPARE(request.elementText("Query"), "PT");

        QSignalSpy messages(controller.get(), &Controller::message);
        run(controller->refreshCountries());
        QCOMPARE(controller->state().countries.size(), 3);
        QCOMPARE(controller->state().countries.first().code, "ES"); // the reply's order
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), _ui("country") + ": 3");
        run(controller->loadLookups());
        QCOMPARE(controller->state().countries.size(), 3);
    }

    void lookupsAskInTheConfiguredLanguage()
    {
        AppConfig config;
        config.speechLocale = QStringLiteral("es-ES");
        QVERIFY(run(ConfigService().save(config)).ok());
        auto controller = _controller();
        run(controller->loadLookups());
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
        run(controller->selectClient({.code = "7", .name = "Ana"}));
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
        controller->chooseCountry("PT");
        controller->chooseCountry("ES");
        QTRY_COMPARE(controller->state().states, (QList<VendorLookup>{{"MD", "Madrid"}}));
        QTest::qWait(600);
        QCOMPARE(controller->state().states, (QList<VendorLookup>{{"MD", "Madrid"}}));
        QVERIFY(!controller->state().statesLoading);

        // A state chosen loads its cities; its text is what a save sends without a code.
        _backend->setMobReply("ReadCity", _rows({{{"Cidade", "MAD"}, {"Descricao", "Madrid cidade"}}}));
        controller->chooseState("MD");
        QCOMPARE(controller->state().stateText, "Madrid");
        QTRY_COMPARE(controller->state().cities.size(), 1);
        QCOMPARE(_backend->mobRequests("ReadCity").first().elementText("State"), "MD");
        QVERIFY(_backend->mobRequests("ReadCity").first().elementText("Version").isNull());
    }

    void searchWaitsAndDropsStaleReplies()
    {
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &request) {
            const QString query = request.elementText("Query");
            return _slow(_rows({{{"Entidade", query.size() > 3 ? "2" : "1"}, {"Nome", query}}}),
                         query == u"Ana" ? 400 : 0);
        });
        auto controller = _controller();
        ManualClock clock;
        controller->setClock(&clock);
        const std::chrono::milliseconds pause(Controller::searchDelayMs);
        controller->setSearchText("A");
        clock.advance(pause);
        QVERIFY(!controller->state().searchInFlight); // one letter is not searched

        controller->setSearchText("An");
        clock.advance(pause - 1ms);
        controller->setSearchText("Ana"); // restarts the wait
        clock.advance(pause - 1ms);
        QVERIFY(!controller->state().searchInFlight);
        clock.advance(1ms);
        QCOMPARE(controller->state().searchInFlight, std::optional<QString>("ana"));
        QTRY_COMPARE(_backend->mobRequests("ReadEntity").size(), 1);
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Query"), "Ana");
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Version"), "2.0");

        // Submitting the text in flight sends nothing more; a keystroke makes it stale.
        controller->submitSearch(" ana ");
        controller->setSearchText("Anab");
        controller->submitSearch("Anab");
        QTRY_COMPARE(controller->state().results.size(), 1);
        QCOMPARE(controller->state().results.first().name, "Anab");
        QTest::qWait(500); // the slow "Ana" reply arrives now
        QCOMPARE(controller->state().results.first().name, "Anab");
        QCOMPARE(_backend->mobRequests("ReadEntity").size(), 2);
        QVERIFY(!controller->state().searchBusy);

        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &) { return FakeBackend::drop(); });
        QVERIFY(!run(controller->searchClients("Rui")).value.value());
        QCOMPARE(controller->state().notice, _lit("Não foi possível pesquisar clientes."));
    }

    void theLastTapWins()
    {
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"1")
                return _slow(_rows({{{"Entidade", "1"}, {"Nome", "Ana Lda"}, {"Pais", "PT"}}}), 400);
            if (request.elementText("Query") == u"999999990") // the lookup by number
                return _slow(_rows({}), 2000);
            // Another code first, the tapped one after; a note that names an exception is data.
            return _rows({{{"Entidade", "9"}, {"Nome", "Outro"}},
                          {{"Entidade", "2"}, {"Nome", "Rui Costa"}, {"Pais", "PT"}, {"Contribuinte", ""},
                           {"Observacoes", "Erro antigo: NullReferenceException"}}});
        });
        _backend->setMobReply("ReadAddress", _rows({{{"Codigo_Morada", "5"}, {"Morada", "Rua do Rui"}}}));
        auto controller = _controller();
        controller->setField(Field::stateRegistration, "IE-1");
        TaskStarter::start(controller.get(), controller->selectClient({.code = "1", .name = "Ana Lda"}));
        TaskStarter::start(controller.get(),
                           controller->selectClient({.code = "2", .name = "Rui", .email = "rui@example.pt"}));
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
            if (request.elementText("Entity") == u"1")
                return _slow(_rows({{{"Codigo_Morada", "11"}, {"Morada", "Rua da Ana"}}}), 1500);
            return secondReply;
        });
        auto controller = _controller();
        auto first = std::make_shared<TestSupport::Outcome<void>>();
        TestSupport::detail::drive(controller->selectClient({.code = "1", .name = "Ana Lda"}), first,
                                   std::make_shared<QEventLoop>());
        QTRY_COMPARE(_backend->mobRequests("ReadAddress").size(), 1);
        run(controller->selectClient({.code = "2", .name = "Rui Costa"}));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished, TestSupport::waitLimitMs); // Ana's addresses have come and gone
        const Controller::State &state = controller->state();
        QCOMPARE(state.customerCode, "2");
        QCOMPARE(state.addressCode.value_or(QString()), addressCode);
        for (const VendorAddress &address : state.addresses)
            QCOMPARE(address.code, QStringLiteral("21"));
        QCOMPARE(state.addresses.size(), addressCode.isEmpty() ? 0 : 1);
        if (addressCode.isEmpty()) {
            controller->startRequest();
            run(controller->sendProduct(_article()));
            QCOMPARE(controller->state().notice, _lit("Escolha a morada do cliente."));
            QVERIFY(_backend->mobRequests("SaveRequest").isEmpty());
        }
    }

    void choiceFailures_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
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
        controller->showSection(Section::pesquisarEntidade);
        run(controller->selectClient({.code = "4", .name = "Ana"}));
        QCOMPARE(controller->state().notice, _lit(notice));
        QCOMPARE(controller->state().customerCode, "0");
        QCOMPARE(controller->state().section, Section::pesquisarEntidade);
        QVERIFY(!controller->state().searchBusy);
    }

    void lookupByNumberWaitsAndNamesTheCustomer()
    {
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "3"}, {"Nome", "Outra"}, {"Contribuinte", "1"}},
                                                   {{"Entidade", "7"}, {"Nome", "Ana Lda"},
                                                    {"Contribuinte", "PT 501 964 843"}}}));
        auto controller = _controller();
        ManualClock clock;
        controller->setClock(&clock);
        const std::chrono::milliseconds pause(Controller::taxLookupDelayMs);
        controller->setField(Field::taxId, "5");
        clock.advance(pause);
        QVERIFY(!controller->state().taxLookupBusy); // one digit is not looked up
        controller->setField(Field::taxId, "50196");
        clock.advance(pause - 1ms);
        controller->setField(Field::taxId, "501964843 ");
        clock.advance(pause - 1ms);
        QVERIFY(!controller->state().taxLookupBusy);
        clock.advance(1ms);
        QVERIFY(controller->state().taxLookupBusy);
        QTRY_COMPARE(controller->state().foundName, std::optional<QString>("Ana Lda"));
        QCOMPARE(_backend->mobRequests("ReadEntity").size(), 1);
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Query"), "501964843");
        QCOMPARE(controller->vatNote(), _ui("customer") + ": Ana Lda");
    }

    void checkRunsOnceAndAStaleOneLeavesNothing()
    {
        auto controller = _controller();
        controller->showSection(Section::criarEntidade);
        controller->setField(Field::taxId, "501964843");
        controller->vatFocusChanged(false);
        controller->vatFocusChanged(false); // shares the pending check
        QTRY_VERIFY(controller->state().taxResult.has_value());
        controller->vatFocusChanged(false); // the same key: the stored result answers
        QTest::qWait(100);
        QCOMPARE(_backend->checkVatRequests().size(), 1);
        QVERIFY(controller->state().taxResult->status == EntityTaxIdStatus::checked);
        QCOMPARE(controller->state().field(Field::name), "Loja Exemplo, Lda"); // the blank name takes the EU's

        // A check overtaken by a keystroke: no result, no note.
        const auto answer = _backend->responder("checkVat");
        _backend->setResponder("checkVat",
                               [answer](const FakeBackend::Request &request) { return _slow(answer(request), 300); });
        controller->setField(Field::taxId, "ESB12345674");
        controller->chooseCountry("ES");
        QTRY_VERIFY(controller->state().checking);
        controller->setField(Field::taxId, "ESB12345674X");
        QVERIFY(!controller->state().checking);
        QTest::qWait(500);
        QVERIFY(!controller->state().taxResult.has_value());
        QCOMPARE(controller->vatError(), QString());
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
        QTest::newRow("one line") << "Rua do Mercado 7 4700-100 Braga" << ""
                                  << QStringList{"Rua do Mercado 7", "4700-100", "Braga", "Braga"};
        QTest::newRow("typed code kept") << "Rua do Mercado 7\n4700-100 Braga" << "4700-200"
                                         << QStringList{"Rua do Mercado 7", "4700-200", "Braga", "Braga"};
        QTest::newRow("unreadable") << "Rua 1, Lisboa" << "" << QStringList{"Rua 1, Lisboa", "", "", ""};
    }
    void theRegistersAddressFillsTheBlankFields()
    {
        QFETCH(QString, registered);
        QFETCH(QString, typedPostalCode);
        QFETCH(QStringList, expected);
        _backend->answerCheckVat({{"PT508123453", {"Frutaria Nova, Lda.", registered}}});
        auto controller = _controller();
        controller->showSection(Section::criarEntidade);
        controller->setField(Field::postalCode, typedPostalCode);
        controller->setField(Field::taxId, "508123453");
        QVERIFY(run(controller->validateVat(true)).value.value_or(false));
        const auto &state = controller->state();
        QCOMPARE(state.field(Field::name), "Frutaria Nova, Lda.");
        QCOMPARE((QStringList{state.field(Field::address), state.field(Field::postalCode), state.field(Field::locality),
                              state.field(Field::postalDescription)}),
                 expected);
    }

    void saveOfANewCustomer()
    {
        _backend->setMobReply("SaveEntity", FakeBackend::ok(FakeBackend::mobPlain(
                                                "<Status>OK</Status><Entidade>88</Entidade>")));
        auto controller = _controller();
        controller->newClient();
        controller->setField(Field::name, " Nova Loja ");
        controller->setField(Field::taxId, "501964843");
        controller->setField(Field::stateRegistration, "IE-1");
        controller->setField(Field::municipalRegistration, "IM-2");
        controller->chooseColor("");
        run(controller->saveClient());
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
        QCOMPARE(controller->state().notice, _ui("customerSaved"));
        // The search by number runs after the save.
        QCOMPARE(_backend->mobRequests("ReadEntity").last().elementText("Query"), "501964843");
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
        controller->newClient();
        controller->chooseCountry(country);
        controller->setField(Field::taxId, number);
        controller->setField(Field::name, name);
        run(controller->saveClient());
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
        controller->newClient();
        controller->setField(Field::name, "Nova Loja");
        controller->setField(Field::taxId, "501964843");
        run(controller->saveClient());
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
        run(controller->selectClient({.code = "91", .name = "Nova Loja"}));
        _backend->clearRequests();
        run(controller->saveClient());
        QCOMPARE(_backend->mobRequests("SaveEntity").first().children("xml").value(u"Query"), "91");
        QCOMPARE(controller->state().notice, _lit("Sem resposta ao gravar: não se sabe se as alterações foram "
                                                  "gravadas. Gravar de novo não as duplica."));
        QCOMPARE(controller->state().customerCode, "91");
    }

    void linesAreSentAsTheServerReadsThem_data()
    {
        QTest::addColumn<QString>("articlePrice");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("sent"); // Qty, Price, Type, Discount
        QTest::addColumn<QStringList>("shown"); // quantity, price, unit
        QTest::newRow("price with a comma") << "12,50" << "1" << "Un" << QStringList{"1", "12.50", "Un", "0"}
                                            << QStringList{"1", "12.50", "Un"};
        QTest::newRow("quantity with a comma") << "3" << "2,5" << "Kg" << QStringList{"2.5", "3", "Kg", "0"}
                                               << QStringList{"2,5", "3", "Kg"};
        QTest::newRow("blank unit") << "3" << "1" << " " << QStringList{"1", "3", "Un", "0"}
                                    << QStringList{"1", "3", " "};
    }
    void linesAreSentAsTheServerReadsThem()
    {
        QFETCH(QString, articlePrice);
        QFETCH(QString, quantity);
        QFETCH(QString, unit);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, shown);
        _backend->setMobReply("SaveRequest", FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        auto controller = _controller();
        _choose(*controller);
        controller->setQuantity(quantity);
        controller->setUnit(unit);
        run(controller->prepareAndSendProduct(_article(articlePrice)));
        const Row request = _backend->mobRequests("SaveRequest").first().children("xml");
        QCOMPARE((QStringList{request.value(u"Qty"), request.value(u"Price"), request.value(u"Type"),
                              request.value(u"Discount")}),
                 sent);
        QCOMPARE(request.value(u"Entity"), "7");
        QCOMPARE(request.value(u"Address"), "1");
        QCOMPARE(request.value(u"Product"), "CAF01");
        QCOMPARE(request.value(u"Query"), "Encomenda");
        QCOMPARE(controller->state().lines.size(), 1);
        const VendorLine &line = controller->state().lines.first();
        QCOMPARE((QStringList{line.quantity, line.price, line.unit}), shown);
        QVERIFY(line.confirmed);
        QCOMPARE(controller->state().notice, _lit("Linha lançada."));
        QCOMPARE(controller->state().articleSearch, "CAF01");
    }

    void numbersThatDoNotReadAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("articlePrice");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("notice");
        QTest::newRow("quantity") << "dois" << "3" << "0" << "Quantidade inválida: escreva um número, como 2 ou 2,5.";
        QTest::newRow("price") << "1" << "três" << "0" << "Preço inválido: escreva um número, como 12,50.";
        QTest::newRow("discount") << "1" << "3" << "5%" << "Desconto inválido: escreva um número, como 0 ou 5.";
    }
    void numbersThatDoNotReadAreRefusedBeforeSending()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, articlePrice);
        QFETCH(QString, discount);
        QFETCH(QString, notice);
        auto controller = _controller();
        _choose(*controller);
        controller->setQuantity(quantity);
        controller->setDiscount(discount);
        run(controller->prepareAndSendProduct(_article(articlePrice)));
        QVERIFY(_backend->mobRequests("SaveRequest").isEmpty());
        QCOMPARE(controller->state().notice, _lit(notice));
        QCOMPARE(controller->state().quantity, quantity);
        QCOMPARE(controller->state().discount, discount);
        QVERIFY(!controller->state().busy);
    }

    void aLineWithoutReplyStaysUnconfirmed()
    {
        auto controller = _controller();
        _choose(*controller);
        _backend->setMobReply("SaveRequest", FakeBackend::status(500, FakeBackend::fault("Artigo bloqueado")));
        run(controller->sendProduct(_article()));
        QVERIFY(controller->state().lines.isEmpty());
        // The server's reason follows.
        QCOMPARE(controller->state().notice, _lit("Não foi possível lançar a linha.") + " Artigo bloqueado");

        _backend->setMobReply("SaveRequest", FakeBackend::drop());
        run(controller->sendProduct(_article()));
        QCOMPARE(controller->state().lines.size(), 1);
        QVERIFY(!controller->state().lines.first().confirmed);
        QCOMPARE(controller->state().notice,
                 _lit("O servidor não confirmou a linha de {p0}: pode ter sido lançada. Confira a encomenda no "
                      "servidor antes de a lançar de novo.",
                      "Café em grão"));
        QVERIFY(!controller->state().busy);
    }

    // Every write of the order and of a new customer, in each way it can end.
    // Not sent and refused are plain failures: nothing is listed and a
    // repeat is safe. A write the server took without an answer that reads
    // is said to be open: the customer is searched again and found; the
    // order has no read, so its line stays "Por confirmar" and a repeat is
    // held until asked for twice. Nothing is written twice unasked.
    void writesInFourModes_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("notice");
        const QString http = u' ' + _lit(SoapTransport::noReplyText(SoapTransport::NoReply::notHttps));
        const QString line = _lit("Não foi possível lançar a linha.");
        const QString lineOpen = _lit("O servidor não confirmou a linha de {p0}: pode ter sido lançada. Confira a "
                                      "encomenda no servidor antes de a lançar de novo.",
                                      "Café em grão");
        const QString close = _lit("Não foi possível fechar a encomenda.");
        const QString closeOpen = _lit("O servidor não confirmou o fecho: a encomenda pode ter sido fechada. Confira "
                                       "a encomenda no servidor antes de a fechar de novo.");
        const QString save = _ui("customerSaveFailed");
        const QString saveFound = _lit("Sem resposta ao gravar, mas a pesquisa encontrou {p0}: o cliente já existe, "
                                       "escolha-o na pesquisa em vez de gravar de novo.",
                                       "Nova Loja (91)");
        QTest::newRow("line, not sent") << "SaveRequest" << Mode::notSent << line + http;
        QTest::newRow("line, refused") << "SaveRequest" << Mode::refused << line + " Recusado pelo servidor";
        QTest::newRow("line, applied, no reply") << "SaveRequest" << Mode::appliedNoReply << lineOpen;
        QTest::newRow("line, applied, error page") << "SaveRequest" << Mode::appliedPage << lineOpen;
        QTest::newRow("close, not sent") << "CloseRequest" << Mode::notSent << close + http;
        QTest::newRow("close, refused") << "CloseRequest" << Mode::refused << close + " Recusado pelo servidor";
        QTest::newRow("close, applied, no reply") << "CloseRequest" << Mode::appliedNoReply << closeOpen;
        QTest::newRow("close, applied, error page") << "CloseRequest" << Mode::appliedPage << closeOpen;
        QTest::newRow("new customer, not sent") << "SaveEntity" << Mode::notSent << save + http;
        QTest::newRow("new customer, refused") << "SaveEntity" << Mode::refused << save + " Recusado pelo servidor";
        QTest::newRow("new customer, applied, no reply") << "SaveEntity" << Mode::appliedNoReply << saveFound;
        QTest::newRow("new customer, applied, error page") << "SaveEntity" << Mode::appliedPage << saveFound;
    }
    void writesInFourModes()
    {
        QFETCH(QString, write);
        QFETCH(Mode, mode);
        QFETCH(QString, notice);
        // The server's side: what it has written, and how the write under test ends.
        auto written = std::make_shared<int>(0);
        auto customers = std::make_shared<RowList>();
        auto spoiled = std::make_shared<bool>(false);
        const auto answer = [=](FakeBackend::Reply ok) {
            return [=](const FakeBackend::Request &) {
                if (*spoiled && mode == Mode::refused)
                    return FakeBackend::status(500, FakeBackend::fault("Recusado pelo servidor"));
                ++*written;
                if (write == u"SaveEntity")
                    customers->append({{"Entidade", "91"}, {"Nome", "Nova Loja"}, {"Contribuinte", "501964843"}});
                if (*spoiled && mode == Mode::appliedNoReply)
                    return FakeBackend::drop();
                if (*spoiled && mode == Mode::appliedPage)
                    return PosDeviceServer::errorPage();
                return ok;
            };
        };
        const FakeBackend::Reply confirmed = FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>"));
        const bool order = write != u"SaveEntity";
        PosDeviceServer::configure(_backend->url());
        auto controller = _controller(false);
        if (order) {
            _choose(*controller);
            _backend->setMobReply("SaveRequest", confirmed);
            if (write == u"CloseRequest")
                run(controller->sendProduct(_article()));
            _backend->setMobResponder(write, answer(write == u"SaveRequest" ? confirmed
                                                                           : _rows({{{"Documento", "ENC 1"}}})));
        } else {
            _backend->setMobResponder("SaveEntity", answer(FakeBackend::ok(
                                                        FakeBackend::mobPlain("<Status>OK</Status><Entidade>91</Entidade>"))));
            _backend->setMobResponder("ReadEntity", [customers](const FakeBackend::Request &) {
                return _rows(*customers);
            });
            controller->newClient();
            controller->setField(Field::name, "Nova Loja");
            controller->setField(Field::taxId, "501964843");
            // The form's own lookup of the number, done before the save.
            QTRY_VERIFY(!_backend->mobRequests("ReadEntity").isEmpty());
            QTRY_VERIFY(!controller->state().taxLookupBusy);
        }
        const qsizetype linesBefore = controller->state().lines.size();
        const auto attempt = [&] {
            if (write == u"SaveRequest")
                run(controller->sendProduct(_article()));
            else if (write == u"CloseRequest")
                run(controller->closeRequest());
            else
                run(controller->saveClient());
        };

        *spoiled = true;
        QUrl plain = _backend->url();
        plain.setScheme(QStringLiteral("http"));
        if (mode == Mode::notSent)
            PosDeviceServer::configure(plain);
        _backend->clearRequests();
        attempt();
        QCOMPARE(controller->state().notice, notice);
        QVERIFY(!controller->state().busy);
        const bool open = mode == Mode::appliedNoReply || mode == Mode::appliedPage;
        QCOMPARE(*written, open ? 1 : 0);
        QCOMPARE(_backend->mobRequests(write).size(), mode == Mode::notSent ? 0 : 1);
        if (write == u"SaveRequest") {
            // Only a line that may be on the order is listed, and never as confirmed.
            QCOMPARE(controller->state().lines.size(), linesBefore + (open ? 1 : 0));
            if (open)
                QVERIFY(!controller->state().lines.last().confirmed);
        } else if (write == u"CloseRequest") {
            QCOMPARE(controller->state().lines.size(), linesBefore);
            QVERIFY(!controller->state().closeSummary);
        } else {
            // Only a save that may have been written is searched for.
            QCOMPARE(_backend->mobRequests("ReadEntity").size(), open ? 1 : 0);
            QCOMPARE(controller->state().results.size(), open ? 1 : 0);
            QCOMPARE(controller->state().customerCode, "0");
        }

        // The repeat, as the screen then offers it.
        *spoiled = false;
        PosDeviceServer::configure(_backend->url());
        _backend->clearRequests();
        if (open && order) {
            attempt();
            QCOMPARE(_backend->mobRequests(write).size(), 0); // held: the next asking sends
            QCOMPARE(controller->state().notice,
                     write == u"SaveRequest"
                         ? _lit("A linha de {p0} está por confirmar e pode já estar na encomenda. Confira a "
                                "encomenda no servidor; para a lançar outra vez, toque de novo.",
                                "Café em grão")
                         : _lit("O fecho anterior está por confirmar e a encomenda pode já estar fechada. Confira "
                                "a encomenda no servidor; para a fechar outra vez, carregue de novo."));
        } else if (open) {
            // The customer is chosen from the search, not saved again.
            run(controller->selectClient(VendorEntity{.code = "91", .name = "Nova Loja"}));
            QCOMPARE(controller->state().customerCode, "91");
            QCOMPARE(_backend->mobRequests("SaveEntity").size(), 0);
        } else {
            attempt();
            QCOMPARE(_backend->mobRequests(write).size(), 1);
        }
        QCOMPARE(*written, 1);
    }

    void articleSearch()
    {
        auto controller = _controller();
        _choose(*controller);
        _backend->setMobReply("POS.ReadProduct",
                              _rows({{{"Referencia", "CAF01"}, {"Descricao", "Café"}, {"Preco_Venda", "3,20"}},
                                     {{"Referencia", "X"}, {"Descricao", ""}}}));
        controller->setArticleSearch("ca");
        controller->setArticleSearch("caf");
        QTRY_COMPARE(controller->state().articles.size(), 1);
        const Row sent = _backend->mobRequests("POS.ReadProduct").first().children("xml");
        QCOMPARE(sent.value(u"Query"), "caf");
        QCOMPARE(sent.value(u"Entity"), "7");
        QCOMPARE(sent.value(u"Reference"), "");
        QCOMPARE(controller->state().articles.first().Preco_Venda, "3,20");

        _backend->setMobReply("POS.ReadProduct", FakeBackend::drop());
        run(controller->searchProducts("cafe"));
        QVERIFY(controller->state().articles.isEmpty());
        QCOMPARE(controller->state().notice, _lit("Não foi possível pesquisar produtos."));
        QVERIFY(!controller->state().articlesBusy);
    }

    void sendNeedsCustomerAndAddress()
    {
        auto controller = _controller();
        run(controller->sendProduct(_article()));
        QCOMPARE(controller->state().notice, _lit("Escolha o cliente antes de lançar."));
        _backend->setMobReply("ReadAddress", _rows({}));
        _backend->setMobReply("ReadEntity", _rows({{{"Entidade", "7"}, {"Nome", "Ana"}}}));
        run(controller->selectClient({.code = "7", .name = "Ana"}));
        run(controller->sendProduct(_article()));
        QCOMPARE(controller->state().notice, _lit("Escolha a morada do cliente."));
        QVERIFY(_backend->mobRequests("SaveRequest").isEmpty());
        // Articles are only searched for a chosen customer, from two characters.
        run(controller->searchProducts("c"));
        QVERIFY(_backend->mobRequests("POS.ReadProduct").isEmpty());
    }

    void closeSummarisesTheDocument_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("summary"); // empty: none, lines kept
        QTest::addColumn<QString>("reason"); // what follows the notice: the server's reason for a refusal
        QTest::newRow("document") << _rows({{{"Tipo_Documento", "FT"}, {"Documento", "123"}, {"Total", "10.00"}}})
                                  << "Encomenda fechada." << "Talão/Documento gerado · FT · 123 · Total 10.00" << "";
        QTest::newRow("no rows") << FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>"))
                                 << "Encomenda fechada." << "Talão/Documento gerado." << "";
        QTest::newRow("fault") << FakeBackend::ok(FakeBackend::mobPlain("<Status>ERRO</Status><Error>Sem linhas</Error>"))
                               << "Não foi possível fechar a encomenda." << "" << " Sem linhas";
        QTest::newRow("no reply") << FakeBackend::drop()
                                  << "O servidor não confirmou o fecho: a encomenda pode ter sido fechada. Confira a "
                                     "encomenda no servidor antes de a fechar de novo."
                                  << "" << "";
    }
    void closeSummarisesTheDocument()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        QFETCH(QString, summary);
        QFETCH(QString, reason);
        _backend->setMobReply("SaveRequest", FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        _backend->setMobReply("CloseRequest", reply);
        auto controller = _controller();
        _choose(*controller);
        run(controller->sendProduct(_article()));
        QVERIFY(controller->closeEnabled());
        run(controller->closeRequest());
        const Row sent = _backend->mobRequests("CloseRequest").first().children("xml");
        QCOMPARE(sent.value(u"Entity"), "7");
        QCOMPARE(sent.value(u"Address"), "1");
        QCOMPARE(controller->state().notice, _lit(notice) + reason);
        QCOMPARE(controller->state().closeSummary.value_or(QString()), summary);
        QCOMPARE(controller->state().lines.size(), summary.isEmpty() ? 1 : 0);
        QVERIFY(!controller->state().busy);
    }
};

QTEST_GUILESS_MAIN(TestPosVendedorController)
#include "tst_pos_vendedor_controller.moc"
