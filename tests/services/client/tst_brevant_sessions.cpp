// Sign-in, the company list and company switches against the fake back end.
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/tls_trust.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "support/brevant_config.h"

#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;
using Reply = FakeBackend::Reply;

namespace {

// Both have the 8-4-4-4-12 GUID shape that a session row needs. The sign-in reply in Companies
// puts the first on the active company and the second on the other, so a test can tell where a
// session came from.
const QString _guid1 = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString _guid2 = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

// Builds one session row. The server name is padded with spaces on purpose: successfulSwitch
// expects it back trimmed.
Row _sessionRow(const QString &company, const QString &guid, const QString &user = QStringLiteral("Ana"))
{
    return Row{{"Empresa", company},
               {"Sessao", guid},
               {"Utilizador", user},
               {"UserID", "7"},
               {"Descricao", "Loja " + company},
               {"Server", " pos.example "}};
}

// A back end that keeps which company the user is in: a switch moves it and
// a sign-in lists that company first.
struct Companies {
    QString active = QStringLiteral("1");
    QString confirmAs; // a switch reply that names this company instead
    bool confirmFails = false;
    Reply::Mode switchMode = Reply::Mode::Answer;

    // The responders hold this object by pointer, so it has to outlive any request the back end
    // may still get.
    void install(FakeBackend &backend)
    {
        backend.setResponder("Access", [this](const FakeBackend::Request &) {
            // There are two companies. With active "1" the reply lists 1 then 2; after a switch to
            // 2 it lists 2 then 1, and the first GUID follows the active company.
            const QString other = active == u"1" ? QStringLiteral("2") : QStringLiteral("1");
            return FakeBackend::ok(
                FakeBackend::rows({_sessionRow(active, _guid1), _sessionRow(other, _guid2)}, "Session"));
        });
        backend.setResponder("Company/Switch", [this](const FakeBackend::Request &request) {
            const QString target = request.children("xml").value(u"Empresa_Destino");
            // Any mode but Answer returns before active changes, so the user stays in the old
            // company.
            if (switchMode != Reply::Mode::Answer)
                return Reply{200, {}, 0, switchMode};
            // The move happens before the confirmation is built. Even when that confirmation is
            // wrong the user is already in the new company, which gives the service something to
            // undo.
            active = target;
            // Company 1 is exempt here and below, so the switch back to it is answered properly.
            // With confirmAs "3", a switch to 2 is confirmed as 3, but a switch to 1 is confirmed
            // as 1.
            if (confirmFails && target != u"1")
                return FakeBackend::ok(FakeBackend::rows({_sessionRow(target, "not-a-guid")}));
            const bool misconfirm = !confirmAs.isEmpty() && target != u"1";
            return FakeBackend::ok(FakeBackend::rows({_sessionRow(misconfirm ? confirmAs : target, _guid2)}));
        });
    }
};

} // namespace

// Tests the service from outside: a test prepares the replies, drives a coroutine to its end with
// run, then checks both the outcome and the requests that reached the back end. Counting those
// requests is how a test proves that something was refused before sending, or that a switch was
// undone.
class TestBrevantSessions : public QObject {
    Q_OBJECT

    TestCertificates _certificates;
    // Made new in init and deleted in cleanup, so recorded requests and prepared replies do not
    // pass from one test to the next.
    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    template<typename T> BrevantException _failure(QCoro::Task<T> &&task)
    {
        return TestSupport::failure<BrevantException>(std::move(task));
    }

    // Signs in and returns the first listed session, which is the active company when Companies is
    // installed. A reply for Access must be set beforehand. It stops with qFatal because QVERIFY
    // does a plain return and cannot be used in a function that returns a value.
    BrevantSession _signIn(const QString &password = QStringLiteral("pw"))
    {
        auto outcome = run(_service->loginSessions(QStringLiteral("ana"), password));
        if (!outcome.ok())
            qFatal("sign-in failed");
        return outcome.value->first();
    }

private Q_SLOTS:
    // The password travels in these requests: only over https.
    void initTestCase()
    {
        // Qt Test runs this slot once before the tests. The certificates have to exist before
        // their authority can be added to the trusted ones, and without that trust the https
        // connections in the tests would be rejected.
        QVERIFY(_certificates.make());
        QVERIFY(TlsTrust::addCertificateAuthorities(_certificates.authority()));
    }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_certificates.serve(*_backend));
        // The address is read after serve has succeeded. It also ends up as the endpoint of the
        // sessions opened here, which later tests compare.
        _service = BrevantService::create(
            {.api = _backend->url().toString(), .deviceIdentity = [] { return _identity(); }});
    }

    void cleanup()
    {
        // The service goes first, so it is not left holding connections to a back end that has
        // been deleted.
        _service.reset();
        delete _backend;
    }

    // Supplies the value that signInRequest expects in the IP element. It is static because the
    // lambdas that call it capture nothing. Although it stands among the slots, Qt Test does not
    // run it as a test, since it does not return void.
    static QCoro::Task<QString> _identity() { co_return QStringLiteral("linux:0123456789abcdef0123456789abcdef"); }

    void signInRequest()
    {
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({_sessionRow("1", _guid1)}, "Session")));
        // The two arguments are treated differently: the user name is trimmed to "ana", while the
        // password keeps its spaces and has its markup characters escaped.
        QVERIFY(run(_service->loginSessions(QStringLiteral("  ana "), QStringLiteral(" p<w& "))).ok());
        const auto request = _backend->requests().first();
        QCOMPARE(request.bodyElement, QStringLiteral("Access"));
        QCOMPARE(request.header("SOAPAction"), (BrevantConfig::serviceNamespace() + "Access").toUtf8());
        // Compares the raw bytes, so element order, namespace and escaping all count. The password
        // " p<w& " has to arrive as " p&lt;w&amp; " with both spaces intact.
        QVERIFY(request.body.contains(
            QByteArray("<Access xmlns=\"") + BrevantConfig::serviceNamespace().toUtf8()
            + "\"><Username>ana</Username><Password> p&lt;w&amp; </Password>"
              "<IP>linux:0123456789abcdef0123456789abcdef</IP><Programa>POS</Programa></Access>"));
        // A sign-in leaves the request counter at zero.
        QCOMPARE(_service->requestCounter(), 0);
        // The remembered password is the typed one, not the escaped form from the request. A
        // company switch sends it again, so a trimmed or escaped copy would be a different
        // password.
        QCOMPARE(_service->lastLogin()->password, QStringLiteral(" p<w& "));
        QCOMPARE(_service->lastLogin()->typedUser, QStringLiteral("ana"));
        QCOMPARE(_service->lastLogin()->endpoint, _backend->url().toString());
    }

    void signInReplies_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("companies"); // empty: refused
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("empty company") << RowList{Row{{"Empresa", " "}, {"Sessao", _guid1}}} << QStringList()
                                       << QStringList();
        QTest::newRow("not a GUID") << RowList{Row{{"Empresa", "1"}, {"Sessao", "1234"}}} << QStringList()
                                    << QStringList();
        // A pattern that ends in $ also matches just before a final line break, so a GUID check
        // written that way would let this value through.
        QTest::newRow("GUID and a line break")
            << RowList{Row{{"Empresa", "1"}, {"Sessao", _guid1 + "\n"}}} << QStringList() << QStringList();
        // A bad row is dropped without refusing the others. The third row has both language fields
        // and yields ES, so Codigo_Lingua wins over Lingua; the first has just Lingua and yields
        // BR.
        QTest::newRow("one bad row of three")
            << RowList{Row{{"Empresa", "1"}, {"Sessao", _guid1}, {"Lingua", "BR"}},
                       Row{{"Empresa", "2"}, {"Sessao", "x"}},
                       Row{{"Empresa", "3"}, {"Sessao", _guid2}, {"Codigo_Lingua", "ES"}, {"Lingua", "BR"}}}
            << QStringList{"1", "3"} << QStringList{"BR", "ES"};
        // Without either language field the session falls back to PT.
        QTest::newRow("no language") << RowList{Row{{"Empresa", "1"}, {"Sessao", _guid1}}} << QStringList{"1"}
                                     << QStringList{"PT"};
    }

    void signInReplies()
    {
        QFETCH(RowList, rows);
        QFETCH(QStringList, companies);
        QFETCH(QStringList, languages);
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows(rows, "Session")));
        auto outcome = run(_service->loginSessions(QStringLiteral("ana"), QStringLiteral("pw")));
        if (companies.isEmpty()) {
            const auto error = outcome.errorAs<BrevantException>();
            QVERIFY(error);
            QCOMPARE(error->code().value(), QStringLiteral("LOGIN_INVALID"));
            // A refused sign-in must not be remembered, or a later switch could rely on it.
            QVERIFY(!_service->lastLogin());
            return;
        }
        QVERIFY(outcome.ok());
        QStringList gotCompanies, gotLanguages;
        for (const BrevantSession &session : *outcome.value) {
            gotCompanies << session.empresa;
            gotLanguages << session.lingua;
            // These rows carry no Utilizador, so the name has to come from what was typed.
            QCOMPARE(session.utilizador, QStringLiteral("ana"));
        }
        QCOMPARE(gotCompanies, companies);
        QCOMPARE(gotLanguages, languages);
    }

    void signInHttpFailure()
    {
        // The status decides here: a 500 gives the general sign-in message even though the body is
        // a well-formed, empty list.
        _backend->setReply("Access", Reply{500, FakeBackend::rows({})});
        QCOMPARE(_failure(_service->loginSessions("ana", "pw")).rawMessage(),
                 QStringLiteral("Não foi possível entrar. Verifique os dados de acesso."));
    }

    // The password never goes over plain http, at sign-in or in a switch.
    void plainHttpIsRefused()
    {
        FakeBackend plain;
        QVERIFY(plain.listen());
        // A good answer is ready, so the refusal can come only from the service and not from a
        // server that failed to reply.
        plain.setReply("Access", FakeBackend::ok(FakeBackend::rows({_sessionRow("1", _guid1)}, "Session")));
        auto service = BrevantService::create(
            {.api = plain.url().toString(), .deviceIdentity = [] { return _identity(); }});
        const QString insecure = QStringLiteral("A ligação ao servidor não é segura. Use um endereço https.");
        const auto refused = _failure(service->loginSessions(QStringLiteral("ana"), QStringLiteral("pw")));
        QCOMPARE(refused.code().value(), QStringLiteral("INVALID_REQUEST"));
        QCOMPARE(refused.rawMessage(), insecure);
        QVERIFY(plain.requests().isEmpty());
        QVERIFY(!service->lastLogin());

        Companies companies;
        companies.install(*_backend);
        const BrevantSession current = _signIn();
        const qsizetype sent = _backend->requests().size();
        // The session was opened over https and just the service address changes. That address
        // also differs from the session's endpoint, yet the expected message is the one about
        // https, so that check has to come before the same-server check.
        _service->setApi(plain.url().toString());
        QCOMPARE(_failure(_service->selectCompany(current, QStringLiteral("2"))).rawMessage(), insecure);
        // Neither server may see a request: the old one gets nothing new and the plain one nothing
        // at all.
        QCOMPARE(_backend->requests().size(), sent);
        QVERIFY(plain.requests().isEmpty());
    }

    void companyList()
    {
        // Five rows shrink to two. " 1 " is trimmed and kept, the second "1" is a duplicate, "A"
        // equals "a" when case is ignored, and the blank code is dropped. The first row of a
        // duplicate wins, so the description stays "Loja Centro".
        _backend->setReply(
            "Company/Query",
            FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", " 1 "}, {"Descricao", "Loja Centro"}},
                                               Row{{"Empresa", "1"}, {"Descricao", "Duplicada"}}, Row{{"Empresa", "a"}},
                                               Row{{"Empresa", "A"}}, Row{{"Empresa", " "}}})));
        auto outcome = run(_service->companies(BrevantSession{_guid1, "1"}));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->size(), 2);
        QCOMPARE(outcome.value->at(0).empresa, QStringLiteral("1"));
        QCOMPARE(outcome.value->at(0).descricao, QStringLiteral("Loja Centro"));
        // A company without a description shows its code instead.
        QCOMPARE(outcome.value->at(1).descricao, QStringLiteral("a"));
        QCOMPARE(_backend->requests().first().children("xml").value(u"Operation"), QStringLiteral("Query"));
    }

    void successfulSwitch()
    {
        Companies companies;
        companies.install(*_backend);
        // The padded password is there to show that the switch and the sign-in after it both send
        // it unchanged.
        const BrevantSession current = _signIn(QStringLiteral(" pw "));
        auto outcome = run(_service->selectCompany(current, QStringLiteral("2")));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->empresa, QStringLiteral("2"));
        // The switch reply carried the second GUID. Getting the first shows that the session comes
        // from the new sign-in, which now lists company 2 first.
        QCOMPARE(outcome.value->sessao, _guid1);
        QCOMPARE(outcome.value->server(), QStringLiteral("pos.example"));
        // The session carries the address it was opened at, the one the
        // point of sale then reads.
        QCOMPARE(current.endpoint, _backend->url().toString());
        QCOMPARE(outcome.value->endpoint, current.endpoint);

        const auto switches = _backend->requestsFor("Company/Switch");
        QCOMPARE(switches.size(), 1);
        const Row fields = switches.first().children("xml");
        // Skips the four leading fields and checks the names and order of the three that follow.
        QCOMPARE(fields.keys().mid(4), (QStringList{"Operation", "Empresa_Destino", "Password"}));
        QCOMPARE(fields.value(u"Password"), QStringLiteral(" pw ")); // exactly as typed
        QCOMPARE(_backend->requestsFor("Access").last().elementText("Password"), QStringLiteral(" pw "));
    }

    void switchFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("restored");
        QTest::newRow("another company confirmed")
            << "confirm"
            << "COMPANY_UNCONFIRMED"
            << "O servidor não confirmou a mudança de empresa. Volte a entrar." << true;
        QTest::newRow("time-out") << "timeout"
                                  << "TIMEOUT"
                                  << "O servidor demorou a responder. Verifique a ligação e tente novamente." << true;
        // Here the user cannot be shown to be back in company 1, so the message asks for a new
        // sign-in and no restored session is offered.
        QTest::newRow("the way back fails too") << "both"
                                                << "COMPANY_UNCONFIRMED"
                                                << "Não foi possível confirmar a empresa. Volte a entrar." << false;
    }

    void switchFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, restored);
        Companies companies;
        companies.install(*_backend);
        const BrevantSession current = _signIn();
        if (failure == u"confirm")
            companies.confirmAs = QStringLiteral("3");
        if (failure == u"both")
            companies.confirmFails = true;
        // Replaced after the first sign-in, so that one still works. From here on a sign-in lists
        // just company 2, and the return to company 1 cannot be confirmed even though its switch
        // is answered.
        if (failure == u"both")
            _backend->setResponder("Access", [](const FakeBackend::Request &) {
                return FakeBackend::ok(FakeBackend::rows({_sessionRow("2", _guid2)}, "Session"));
            });
        if (failure == u"timeout") {
            // Room for TLS handshakes on a busy machine; the switch never answers.
            _service->setTimeLimits({.standard = 5s, .supplierImport = 5s});
            // Counts calls across copies of the responder. The first switch gets no answer and
            // runs into the time limit; the second, the way back, is answered. This responder
            // leaves active at "1", so the following sign-in still lists company 1 first.
            auto calls = std::make_shared<int>(0);
            _backend->setResponder("Company/Switch", [calls](const FakeBackend::Request &request) {
                if ((*calls)++ == 0)
                    return Reply{200, {}, 0, Reply::Mode::Never};
                const QString target = request.children("xml").value(u"Empresa_Destino");
                return FakeBackend::ok(FakeBackend::rows({_sessionRow(target, _guid2)}));
            });
        }

        auto outcome = run(_service->selectCompany(current, QStringLiteral("2")));
        const auto error = outcome.errorAs<BrevantException>();
        QVERIFY(error);
        QCOMPARE(error->code().value(), code);
        QCOMPARE(error->rawMessage(), message);
        // The same error is read twice, once for its code and message and once as the more
        // specific type. That type appears when the old company was restored, and it carries the
        // session to go on with.
        const auto undone = outcome.errorAs<CompanySwitchException>();
        QCOMPARE(bool(undone), restored);
        if (undone) {
            QCOMPARE(undone->restoredSession().empresa, QStringLiteral("1"));
            const auto switches = _backend->requestsFor("Company/Switch");
            // One switch to company 2 and one back to 1. A missing second request would mean the
            // user was left in the wrong company.
            QCOMPARE(switches.size(), 2);
            QCOMPARE(switches.last().children("xml").value(u"Empresa_Destino"), QStringLiteral("1"));
        }
    }

    void refusedSwitchIsNotUndone()
    {
        Companies companies;
        companies.install(*_backend);
        const BrevantSession current = _signIn();
        // An error row is a clear no from the server: the user has not moved, so a switch back
        // would be pointless. The server's own code reaches the caller, and a single switch
        // request is expected.
        _backend->setResponder("Company/Switch", [](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Codigo_Erro", "Erro_Sem_Acesso"}}}));
        });
        const auto error = _failure(_service->selectCompany(current, QStringLiteral("2")));
        QCOMPARE(error.code().value(), QStringLiteral("Erro_Sem_Acesso"));
        QCOMPARE(_backend->requestsFor("Company/Switch").size(), 1);
    }

    void switchNeedsTheSameServerAndUser()
    {
        Companies companies;
        companies.install(*_backend);
        const BrevantSession current = _signIn();
        const qsizetype sent = _backend->requests().size();

        // A copy of a valid session with just the user changed, so the mismatch with the
        // remembered sign-in is what causes the refusal.
        BrevantSession otherUser = current;
        otherUser.utilizador = QStringLiteral("rui");
        QCOMPARE(_failure(_service->selectCompany(otherUser, "2")).rawMessage(),
                 QStringLiteral("Não foi possível confirmar a empresa. Volte a entrar."));
        // Shares the address and the client with the first service but has had no sign-in of its
        // own.
        auto supplier = BrevantService::create(
            {.api = _service->api(), .client = _service->client(), .supplierDocuments = true});
        QCOMPARE(_failure(supplier->selectCompany(current, "2")).code().value(), QStringLiteral("COMPANY_UNCONFIRMED"));
        // A query string is enough to make the address differ from the one the session was opened
        // at.
        _service->setApi(_service->api() + QStringLiteral("?other"));
        QCOMPARE(_failure(_service->selectCompany(current, "2")).code().value(), QStringLiteral("COMPANY_UNCONFIRMED"));
        // All three refusals happen before anything is sent, so the password does not leave the
        // program.
        QCOMPARE(_backend->requests().size(), sent);

        // A fork keeps the remembered sign-in.
        _service->setApi(_backend->url().toString());
        // Works because the address matches the session's endpoint again. Changing it and back did
        // not lose the sign-in, and the fork can use it without signing in itself.
        QVERIFY(run(_service->fork()->selectCompany(current, "2")).ok());
    }
};

// A QCoreApplication is enough, as the tests need an event loop but no windows. The moc include
// must follow the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestBrevantSessions)
#include "tst_brevant_sessions.moc"
