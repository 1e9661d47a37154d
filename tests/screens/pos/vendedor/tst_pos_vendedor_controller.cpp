// The salesperson terminal's controller against the fake back end: the
// access rule, the sections, and every write (a line, the close, a new
// customer) in the four ways it can end.
#include "pos_device_server.h"
#include "pos_vendedor_test.h"
#include "task_runner.h"

#include "models/api_configuration.h"
#include "models/app_config.h"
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

using TestSupport::run;

using namespace std::chrono_literals;

class TestPosVendedorController : public PosVendedorTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { _start(); }
    void cleanup() { _stop(); }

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
        const QString untrusted = u' ' + _lit(SoapTransport::noReplyText(SoapTransport::NoReply::untrustedCertificate));
        const QString line = _lit("Não foi possível lançar a linha.");
        const QString lineOpen = _lit("O servidor não confirmou a linha de {p0}: pode ter sido lançada. Confira a "
                                      "encomenda no servidor antes de a lançar de novo.",
                                      "Café em grão");
        const QString close = _lit("Não foi possível fechar a encomenda.");
        const QString closeOpen = _lit("O servidor não confirmou o fecho: a encomenda pode ter sido fechada. Confira "
                                       "a encomenda no servidor antes de a fechar de novo.");
        const QString save = _ui("customerSaveFailed");
        const QString saveFound = WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
        QTest::newRow("line, not sent") << "SaveRequest" << Mode::notSent << line + untrusted;
        QTest::newRow("line, refused") << "SaveRequest" << Mode::refused << line + " Recusado pelo servidor";
        QTest::newRow("line, applied, no reply") << "SaveRequest" << Mode::appliedNoReply << lineOpen;
        QTest::newRow("line, applied, error page") << "SaveRequest" << Mode::appliedPage << lineOpen;
        QTest::newRow("close, not sent") << "CloseRequest" << Mode::notSent << close + untrusted;
        QTest::newRow("close, refused") << "CloseRequest" << Mode::refused << close + " Recusado pelo servidor";
        QTest::newRow("close, applied, no reply") << "CloseRequest" << Mode::appliedNoReply << closeOpen;
        QTest::newRow("close, applied, error page") << "CloseRequest" << Mode::appliedPage << closeOpen;
        QTest::newRow("new customer, not sent") << "SaveEntity" << Mode::notSent << save + untrusted;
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
            return [=](const FakeBackend::Request &request) {
                if (*spoiled && mode == Mode::refused)
                    return FakeBackend::status(500, FakeBackend::fault("Recusado pelo servidor"));
                ++*written;
                if (write == u"SaveEntity") {
                    // The customer as it was sent, with its new code.
                    Row customer = request.children("xml");
                    customer.remove(u"Query");
                    customer.insert("Entity", "91");
                    customers->append(customer);
                }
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
                run(controller->order().sendProduct(_article()));
            _backend->setMobResponder(write, answer(write == u"SaveRequest" ? confirmed
                                                                           : _rows({{{"Documento", "ENC 1"}}})));
        } else {
            _backend->setMobResponder("SaveEntity", answer(FakeBackend::ok(
                                                        FakeBackend::mobPlain("<Status>OK</Status><Entidade>91</Entidade>"))));
            _backend->setMobResponder("ReadEntity", [customers](const FakeBackend::Request &) {
                return _rows(*customers);
            });
            controller->form().newClient();
            controller->form().setField(Field::name, "Nova Loja");
            controller->form().setField(Field::taxId, "501964843");
            // The form's own lookup of the number, done before the save.
            QTRY_VERIFY(!_backend->mobRequests("ReadEntity").isEmpty());
            QTRY_VERIFY(!controller->state().taxLookupBusy);
        }
        const qsizetype linesBefore = controller->state().lines.size();
        const auto attempt = [&] {
            if (write == u"SaveRequest")
                run(controller->order().sendProduct(_article()));
            else if (write == u"CloseRequest")
                run(controller->order().closeRequest());
            else
                run(controller->form().saveClient());
        };

        *spoiled = true;
        PosDeviceServer::UntrustedServer untrusted;
        if (mode == Mode::notSent) {
            QVERIFY(untrusted.start());
            PosDeviceServer::configure(untrusted.url());
        }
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
            // The customers are read as the save starts; only a save that
            // may have been written is looked for again, and found it is
            // the customer chosen.
            QCOMPARE(_backend->mobRequests("ReadEntity").isEmpty(), mode == Mode::notSent);
            QCOMPARE(controller->state().customerCode, open ? "91" : "0");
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
            // Found, the save is done: nothing is offered to send again.
            QCOMPARE(_backend->mobRequests("SaveEntity").size(), 0);
        } else {
            attempt();
            QCOMPARE(_backend->mobRequests(write).size(), 1);
        }
        QCOMPARE(*written, 1);
    }
};

QTEST_GUILESS_MAIN(TestPosVendedorController)
#include "tst_pos_vendedor_controller.moc"
