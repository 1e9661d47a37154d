// The company screen's flows against the fake back end.
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/tls_trust.h"
#include "screens/sign_in/company_controller.h"
#include "services/client/brevant_service.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;
using Reply = FakeBackend::Reply;

namespace {

// Two session ids that can't be confused, so a test can tell the session of the sign-in from the
// one a switch brings.
const QString _guid1 = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString _guid2 = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

// One session row as the server sends it. Without a name the company is called "Loja" and its
// number, so company 1 becomes "Loja 1".
Row _session(const QString &company, const QString &guid, const QString &language = QStringLiteral("PT"),
             const QString &name = {})
{
    return Row{{"Empresa", company},
               {"Sessao", guid},
               {"Utilizador", "ana"},
               {"UserID", "7"},
               {"Descricao", name.isEmpty() ? "Loja " + company : name},
               {"Codigo_Lingua", language}};
}

// A fixed identity, so that signing in doesn't depend on the machine the tests run on.
QCoro::Task<QString> _identity()
{
    co_return QStringLiteral("linux:test");
}

} // namespace

// init signs in against the fake server, so each test begins with one session, for company 1 with
// _guid1. The controllers work on a fork of that client. A test then replaces single replies of
// the server to play a good switch, a refused one or one that answers for the wrong company.
class TestCompanyController : public QObject {
    Q_OBJECT

    TestCertificates _certificates;
    // Made anew for each test and deleted in cleanup, so replies set by one test don't reach the
    // next.
    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _client;
    QList<BrevantSession> _sessions;

private Q_SLOTS:
    // The client talks to the fake server over TLS. Its authority must be trusted before the first
    // connection, and since making certificates is needed just once, it is done here and not in
    // init.
    void initTestCase()
    {
        QVERIFY(_certificates.make());
        QVERIFY(TlsTrust::addCertificateAuthorities(_certificates.authority()));
    }

    void init()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _backend = new FakeBackend(this);
        QVERIFY(_certificates.serve(*_backend));
        // Must be set before the sign-in below, which reads it. The language ES matters later:
        // opening the company screen is expected to apply it.
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({_session("1", _guid1, "ES")}, "Session")));
        _backend->setReply("Company/Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "1"}, {"Descricao", "Loja 1"}},
                                                              Row{{"Empresa", "2"}, {"Descricao", "Loja 2"}}})));
        _client = BrevantService::create(
            {.api = _backend->url().toString(), .deviceIdentity = [] { return _identity(); }});
        auto signIn = run(_client->loginSessions("ana", "pw"));
        QVERIFY(signIn.ok());
        _sessions = *signIn.value;
        // Forgets the requests of the sign-in, so a test that looks at the requests finds its own.
        _backend->clearRequests();
    }

    void cleanup()
    {
        // The client goes before the server it is connected to.
        _client.reset();
        delete _backend;
        PosLocaleController::followDevice();
    }

    void openingAppliesTheLanguageAndReadsTheList()
    {
        CompanyController controller(_client->fork(), _sessions);
        // Before the list is read, the controller already shows the company of the session it was
        // given. The selector stays off until there is something to choose from.
        QCOMPARE(controller.companies().size(), 1);
        QVERIFY(controller.loading());
        QVERIFY(!controller.selectorEnabled());
        run(controller.open());
        // The device is set to pt-PT, so this value can come only from the session, whose language
        // is ES.
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("es"));
        QCOMPARE(controller.companies().size(), 2);
        QVERIFY(!controller.loading() && !controller.listFailed());
        QCOMPARE(controller.workspaceId(), "1:" + _guid1);
    }

    // A list that lacks company 1, the one signed in to, counts as failed even though the server
    // answered well. The controller keeps showing its own company, and a later read with a proper
    // list clears the failure.
    void listWithoutTheCurrentCompanyFails()
    {
        _backend->setReply("Company/Query", FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "9"}}})));
        CompanyController controller(_client->fork(), _sessions);
        run(controller.open());
        QVERIFY(controller.listFailed());
        QCOMPARE(controller.companies().size(), 1);
        _backend->setReply("Company/Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "1"}}, Row{{"Empresa", "2"}}})));
        run(controller.loadCompanies());
        QVERIFY(!controller.listFailed());
    }

    // Company 1 is the current one, and an empty choice names none, so neither may cost a request.
    void choosingTheCurrentCompanySendsNothing()
    {
        CompanyController controller(_client->fork(), _sessions);
        run(controller.select("1"));
        run(controller.select(""));
        QVERIFY(_backend->requestsFor("Company/Switch").isEmpty());
    }

    void successfulSwitchReplacesTheSession()
    {
        _backend->setReply("Company/Switch", FakeBackend::ok(FakeBackend::rows({_session("2", _guid2)})));
        // The new session is confirmed by a second reply. This one says GB while the switch reply
        // says PT, and the en-GB expected below shows that the language is taken from the
        // confirmed session.
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({_session("2", _guid2, "GB")}, "Session")));
        CompanyController controller(_client->fork(), _sessions);
        QSignalSpy replaced(&controller, &CompanyController::sessionReplaced);
        QSignalSpy closeAbove(&controller, &CompanyController::closeAbove);
        run(controller.select("2"));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(closeAbove.count(), 1);
        QCOMPARE(controller.current().empresa, QStringLiteral("2"));
        QCOMPARE(controller.workspaceId(), "2:" + _guid2);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("en-GB"));
        QVERIFY(!controller.switching());
    }

    // A name that ends with its own full stop ends the sentence once.
    void unconfirmedSwitchShowsTheRestoredCompany_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("plain name") << "Loja 1"
                                    << "O servidor não confirmou a mudança de empresa. Continua em Loja 1.";
        QTest::newRow("name ending in a full stop")
            << "Padaria Central, Lda."
            << "O servidor não confirmou a mudança de empresa. Continua em Padaria Central, Lda.";
    }

    void unconfirmedSwitchShowsTheRestoredCompany()
    {
        QFETCH(QString, name);
        QFETCH(QString, notice);
        // The switch answers for another company; the way back confirms 1.
        _backend->setResponder("Company/Switch", [name](const FakeBackend::Request &request) {
            // The reply depends on the company asked for. Asked for 2 it answers with 3, which
            // doesn't confirm the switch; the controller then asks for 1 again and gets 1. A fixed
            // reply couldn't play both steps.
            const QString target = request.children("xml").value(u"Empresa_Destino");
            return FakeBackend::ok(FakeBackend::rows({_session(target == u"1" ? "1" : "3", _guid2, "PT", name)}));
        });
        // The way back needs confirming too, so this reply names company 1. It carries the same
        // name, which the notice shows to the user.
        _backend->setReply("Access",
                           FakeBackend::ok(FakeBackend::rows({_session("1", _guid1, "PT", name)}, "Session")));
        CompanyController controller(_client->fork(), _sessions);
        QSignalSpy notices(&controller, &CompanyController::notice);
        run(controller.select("2"));
        QCOMPARE(controller.current().empresa, QStringLiteral("1"));
        QCOMPARE(notices.count(), 1);
        // Back in the previous company: nothing asks to sign in again.
        QCOMPARE(notices.first().first().toString(), notice);
        QVERIFY(!controller.unconfirmed());
    }

    void switchNeitherConfirmedNorUndone()
    {
        // This fixed reply says 3 whatever is asked for, so it confirms neither the switch to 2
        // nor the return to 1. The controller can't tell which company the server is in and stays
        // unconfirmed.
        _backend->setReply("Company/Switch", FakeBackend::ok(FakeBackend::rows({_session("3", _guid2)})));
        CompanyController controller(_client->fork(), _sessions);
        run(controller.select("2"));
        QVERIFY(controller.unconfirmed());
    }

    // The request succeeds, but its row carries an error. The server's text is shown as it stands,
    // no session is replaced and the id of the sign-in is kept, so the user goes on in company 1.
    void refusedSwitchKeepsTheSession()
    {
        _backend->setReply(
            "Company/Switch",
            FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Erro_Texto", "Sem acesso à empresa."}}})));
        CompanyController controller(_client->fork(), _sessions);
        QSignalSpy notices(&controller, &CompanyController::notice);
        QSignalSpy replaced(&controller, &CompanyController::sessionReplaced);
        run(controller.select("2"));
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Sem acesso à empresa."));
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(controller.current().sessao, _guid1);
    }
};

// The controller and the fake server need an event loop but no window.
QTEST_GUILESS_MAIN(TestCompanyController)
#include "tst_company_controller.moc"
