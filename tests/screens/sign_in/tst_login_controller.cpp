// The sign-in flow against the fake back end over HTTPS, with the stores in
// memory.
#include "fake_backend.h"
#include "gated_secure_store.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "screens/sign_in/login_controller.h"
#include "services/client/brevant_service.h"
#include "services/settings/config_service.h"
#include "services/settings/connection_config.h"
#include "services/settings/login_credentials.h"
#include "support/brevant_config.h"
#include "texts/pos_locale_controller.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTest>

using TestSupport::run;

namespace {

// The session id in the fake back end's "Access" reply.
const QString _guid = QStringLiteral("11111111-2222-3333-4444-555555555555");

// A fixed device identity, so no test depends on the machine it runs on.
QCoro::Task<QString> _identity()
{
    co_return QStringLiteral("linux:test");
}

// Finishes at once, so the callback that opens the sessions never holds up a sign-in.
QCoro::Task<> _noWait()
{
    co_return;
}

} // namespace

// Each test gets its own back end, stores and client from init(), then a controller from
// _loaded(), and drives it through its setters and tasks. Results are read in three places: the
// requests the back end received, the sessions collected in `_opened`, and the controller's own
// state. Tests about timing swap in a store whose reads wait until they are released by index,
// which lets them choose the order in which things finish.
class TestLoginController : public QObject {
    Q_OBJECT

    TestCertificates _certificates;
    // Made in init() and deleted in cleanup(), so requests counted in one test never reach the
    // next.
    FakeBackend *_backend = nullptr;
    std::shared_ptr<MemorySecureStore> _secrets;
    std::shared_ptr<MemoryPreferenceStore> _preferences;
    std::shared_ptr<BrevantService> _client;
    // One entry for each successful sign-in, holding the sessions it brought; its size is how the
    // tests count sign-ins.
    QList<QList<BrevantSession>> _opened;

    // The fake back end as a saved server ("127.0.0.1:<port>").
    QString _server() const { return QStringLiteral("127.0.0.1:%1").arg(_backend->port()); }
    // The full address the client uses for _server(). Saved sign-ins are kept under this form, so
    // tests save and look them up with it.
    QString _address() const { return QStringLiteral("https://%1/service.asmx").arg(_server()); }

    // Saves a connection list with ids by position: the first server is "api_1", the second
    // "api_2". `active` must be one of these ids. It writes through the preference store in place,
    // so that has to be set beforehand.
    void _settings(const QStringList &servers, const QString &active = QStringLiteral("api_1"))
    {
        AppConfig settings;
        // Drops whatever a new AppConfig starts with, so the list holds the given servers and no
        // others.
        settings.apiConfigurations.clear();
        for (qsizetype i = 0; i < servers.size(); ++i) {
            settings.apiConfigurations.append(ApiConfiguration{QStringLiteral("api_%1").arg(i + 1),
                                                               QStringLiteral("Loja %1").arg(i + 1), servers[i], true});
        }
        settings.activeApiId = active;
        QVERIFY(run(ConfigService().save(settings)).ok());
    }

    // A controller that has finished loading. With `withCredentials` false only the connection
    // list is read, and the test calls restoreCredentials() itself.
    std::unique_ptr<LoginController> _loaded(bool withCredentials = true)
    {
        auto controller = std::make_unique<LoginController>(
            _client, [this](std::shared_ptr<BrevantService> fork, QList<BrevantSession> sessions) {
                // Counts the call only if the client handed over carries a completed login.
                if (fork->lastLogin())
                    _opened.append(sessions);
                return _noWait();
            });
        // Points the demonstration sign-in at the fake back end, so login(true) stays on this
        // machine whichever connection is active.
        controller->setDemoAddress(_address());
        run(controller->loadConfiguration(withCredentials));
        return controller;
    }

    // The secure store replaced by one whose reads wait, holding what
    // `_secrets` held.
    std::shared_ptr<GatedSecureStore> _gated()
    {
        // The values are taken over at this moment and later saves go to the new store, so a test
        // saves its sign-ins before calling this.
        auto gated = std::make_shared<GatedSecureStore>();
        gated->values = _secrets->values;
        SecureStore::setInstance(gated);
        return gated;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_certificates.make());
        // The back end's certificate is issued by an authority made for this run. Unless it is
        // trusted before the first connection, the client has no reason to accept the certificate.
        QVERIFY(TlsTrust::addCertificateAuthorities(_certificates.authority()));
    }

    void init()
    {
        QFile key(_certificates.key());
        QVERIFY(key.open(QIODevice::ReadOnly));
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTls(QSslCertificate::fromPath(_certificates.certificate()).first(),
                                    QSslKey(key.readAll(), QSsl::Rsa)));
        // The default answer to a sign-in: one session, for company 1 in language "GB". A test
        // that needs a refusal sets its own reply over this one.
        _backend->setReply(
            "Access",
            FakeBackend::ok(FakeBackend::rows(
                {Row{{"Empresa", "1"}, {"Sessao", _guid}, {"Utilizador", "ana"}, {"Lingua", "GB"}}}, "Session")));
        _secrets = std::make_shared<MemorySecureStore>();
        _preferences = std::make_shared<MemoryPreferenceStore>();
        // Both stores have to be in place before _settings() below, which saves through them.
        SecureStore::setInstance(_secrets);
        PreferenceStore::setInstance(_preferences);
        _client = BrevantService::create({.deviceIdentity = [] { return _identity(); }});
        _opened.clear();
        // Tests compare Portuguese messages word for word, so any configured language is dropped
        // and the device is made to look Portuguese whatever the machine uses.
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        // Comes last because it needs the back end's port and the new preference store.
        _settings({_server()});
    }

    void cleanup()
    {
        // The client goes before the server it talks to.
        _client.reset();
        delete _backend;
        // A sign-in can configure a language, as the demonstration one does with en-GB, and that
        // would outlast the test.
        PosLocaleController::followDevice();
    }

    // Spaces around a user name are noise to the server, but in a password they may be meant, so "
    // pw " goes out unchanged.
    void userIsSentTrimmedAndSavedAsTyped()
    {
        auto controller = _loaded();
        QVERIFY(controller->canSignIn());
        // Loading the configuration is enough to point the client at the active connection.
        QCOMPARE(_client->api(), _address());
        controller->setUser("  ana ");
        controller->setPassword(" pw ");
        run(controller->login());
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(_backend->requests().first().elementText("Username"), QStringLiteral("ana"));
        QCOMPARE(_backend->requests().first().elementText("Password"), QStringLiteral(" pw "));
        QCOMPARE(_opened.size(), 1);
        QVERIFY(!controller->busy());

        // Saved as typed, and restored as typed.
        auto again = _loaded();
        // A second controller has only the store to read from, so this proves what was written
        // there and not what the first one still held.
        QCOMPARE(again->user(), QStringLiteral("  ana "));
        QCOMPARE(again->password(), QStringLiteral(" pw "));
    }

    // A keyring that refuses, or past its time limit does not answer, costs
    // the remembering, never the sign-in; only a silent one is said to be
    // silent.
    void failedCredentialSaveStillSignsIn_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << false << "Não foi possível guardar a configuração.";
        QTest::newRow("unanswered") << true
                                    << "O cofre de senhas do sistema não respondeu: o início de sessão não fica "
                                       "memorizado.";
    }

    void failedCredentialSaveStillSignsIn()
    {
        QFETCH(bool, silent);
        QFETCH(QString, shown);
        // Loaded while the store still works, so the only thing that can fail afterwards is the
        // save during sign-in.
        auto controller = _loaded();
        controller->setUser("ana");
        controller->setPassword("pw");
        (silent ? _secrets->silent : _secrets->unavailable) = true;
        run(controller->login());
        QCOMPARE(_opened.size(), 1);
        // The sessions were opened all the same; the message only tells the user that the sign-in
        // will not be remembered.
        QCOMPARE(controller->errorText(), shown);
        QVERIFY(!controller->busy());
        QVERIFY(controller->canSignIn());
    }

    void unreadableSavedSignInStillAllowsSignIn_data()
    {
        QTest::addColumn<QString>("failure"); // "refused", "silent", or the stored value
        QTest::addColumn<QString>("shown");
        const QString unread = QStringLiteral("Não foi possível ler a configuração.");
        QTest::newRow("refused") << "refused" << unread;
        QTest::newRow("unanswered") << "silent"
                                    << "O cofre de senhas do sistema não respondeu: o início de sessão não fica "
                                       "memorizado.";
        // These two rows use a store that works but holds a bad value: one is no JSON at all, the
        // other is valid JSON whose password is a number.
        QTest::newRow("not JSON") << "ana:pw" << unread;
        QTest::newRow("password not a text") << R"({"user":"ana","password":7})" << unread;
    }

    void unreadableSavedSignInStillAllowsSignIn()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        if (failure == u"refused")
            _secrets->unavailable = true;
        else if (failure == u"silent")
            _secrets->silent = true;
        else
            _secrets->values.insert(LoginCredentials::key(_address()), failure);
        // Loading also reads the saved sign-in, so the failure happens here. The form must come
        // out empty, with a message, and still usable.
        auto controller = _loaded();
        QVERIFY(controller->canSignIn());
        QCOMPARE(controller->user(), QString());
        QCOMPARE(controller->errorText(), shown);
        // The store works again from here, so the sign-in below is not disturbed by a failing
        // save.
        _secrets->unavailable = _secrets->silent = false;
        controller->setUser("ana");
        controller->setPassword("pw");
        run(controller->login());
        QCOMPARE(_opened.size(), 1);
        QVERIFY(!controller->busy());
    }

    // Start-up shows the form from the connection list alone; the saved
    // sign-in comes after, from the store, and signing in works meanwhile.
    void savedSignInFollowsTheList()
    {
        QVERIFY(run(LoginCredentials::save(_address(), "ana", "pw")).ok());
        // Saved first, gated second: the gated store starts with a copy of what was saved.
        std::shared_ptr<GatedSecureStore> store = _gated();
        auto controller = _loaded(false);
        QVERIFY(controller->canSignIn());
        QCOMPARE(_client->api(), _address());
        // The list alone made the form usable; the secure store has not been touched yet.
        QCOMPARE(store->asked(), 0);
        QVERIFY(!controller->credentialsSettled());
        QCOMPARE(controller->user(), QString());

        QSignalSpy filled(controller.get(), &LoginController::credentialsChanged);
        // The task runs up to its first wait as soon as it is called, so the store has been asked
        // once before anything awaits it.
        QCoro::Task<> restoring = controller->restoreCredentials();
        QCOMPARE(store->asked(), 1);
        QVERIFY(!controller->credentialsSettled());
        // Answers the first read, index 0; the controller goes on from there when the task is run.
        store->release(0);
        QVERIFY(run(std::move(restoring)).ok());
        QVERIFY(controller->credentialsSettled());
        // User and password arrive together under one signal, so the form is never filled twice.
        QCOMPARE(filled.size(), 1);
        QCOMPARE(controller->user(), QStringLiteral("ana"));
        QCOMPARE(controller->password(), QStringLiteral("pw"));
        QCOMPARE(controller->errorText(), QString());

        // A keyring that cannot answer says so once it has been asked.
        _secrets->silent = true;
        SecureStore::setInstance(_secrets);
        auto unread = _loaded(false);
        // The store is already silent, but nothing has asked it yet, so there is nothing to
        // report.
        QCOMPARE(unread->errorText(), QString());
        run(unread->restoreCredentials());
        QVERIFY(unread->credentialsSettled());
        QCOMPARE(unread->errorText(),
                 QStringLiteral("O cofre de senhas do sistema não respondeu: o início de sessão não fica memorizado."));
        QVERIFY(unread->canSignIn());
    }

    // What the user typed, or a sign-in pressed, before the saved sign-in
    // arrives wins: nothing of it is overwritten.
    void inputBeforeTheSavedSignInWins_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("whileRead"); // else between the list and the read
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("signedIn");
        // Each input is tried at both moments, before the read starts and while it waits, with the
        // same result expected: 5 inputs x 2 moments = 10 rows.
        for (bool whileRead : {false, true}) {
            const char *when = whileRead ? "while read" : "before the read";
            QTest::addRow("nothing, %s", when) << "" << whileRead << "ana" << "pw" << 0;
            // Typing one field is enough to turn down the whole saved pair: with "rui" typed, the
            // password stays empty instead of taking the "pw" that belongs to "ana".
            QTest::addRow("user typed, %s", when) << "user" << whileRead << "rui" << "" << 0;
            QTest::addRow("password typed, %s", when) << "password" << whileRead << "" << "x" << 0;
            QTest::addRow("signed in, %s", when) << "sign-in" << whileRead << "rui" << "x" << 1;
            // The demonstration leaves both fields empty, and the saved sign-in must not fill them
            // afterwards.
            QTest::addRow("demonstration, %s", when) << "demo" << whileRead << "" << "" << 1;
        }
    }

    void inputBeforeTheSavedSignInWins()
    {
        QFETCH(QString, input);
        QFETCH(bool, whileRead);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, signedIn);
        QVERIFY(run(LoginCredentials::save(_address(), "ana", "pw")).ok());
        std::shared_ptr<GatedSecureStore> store = _gated();
        auto controller = _loaded(false);
        // Empty until the read starts, which is before the input or after it depending on the row.
        std::optional<QCoro::Task<>> restoring;
        if (whileRead)
            restoring.emplace(controller->restoreCredentials());

        if (input == u"user" || input == u"sign-in")
            controller->setUser("rui");
        if (input == u"password" || input == u"sign-in")
            controller->setPassword("x");
        if (input == u"sign-in" || input == u"demo")
            QVERIFY(run(controller->login(input == u"demo")).ok());
        QCOMPARE(_opened.size(), qsizetype(signedIn));
        // The back end sees one request per sign-in and none for typing.
        QCOMPARE(_backend->requests().size(), signedIn);
        QVERIFY(!controller->busy());

        if (!whileRead)
            restoring.emplace(controller->restoreCredentials());
        // Holds for both orders: signing in does not read the store, so the single read is the one
        // from restoreCredentials().
        QCOMPARE(store->asked(), 1);
        store->release(0);
        // A task cannot be copied, so it is moved out of the optional to be run to its end.
        QVERIFY(run(std::move(*restoring)).ok());
        QVERIFY(controller->credentialsSettled());
        // The read has now delivered "ana" and "pw", yet only the row without input may show them.
        QCOMPARE(controller->user(), user);
        QCOMPARE(controller->password(), password);
        QCOMPARE(controller->errorText(), QString());
    }

    // A read that another one replaced (a connection chosen meanwhile) never
    // lands, whichever ends last.
    void onlyTheLastSavedSignInLands()
    {
        _settings({_server(), "b.example"});
        QVERIFY(run(LoginCredentials::save(_address(), "ana", "pw")).ok());
        // The second server is never contacted; it only needs a saved sign-in under its full
        // address, which is "b.example" with the scheme and path added.
        QVERIFY(run(LoginCredentials::save(QStringLiteral("https://b.example/service.asmx"), "rui", "pw2")).ok());
        std::shared_ptr<GatedSecureStore> store = _gated();
        auto controller = _loaded(false);
        // This read belongs to "api_1" and gets index 0; the one started by choosing "api_2" gets
        // index 1.
        QCoro::Task<> first = controller->restoreCredentials();
        QCoro::Task<> chosen = controller->chooseConnection("api_2");
        // Choosing a connection also stores the choice, so its read may not be asked for at once.
        QTRY_COMPARE(store->asked(), 2);
        // The newer read is answered first and fills the form while the older one is still
        // waiting.
        store->release(1);
        QVERIFY(run(std::move(chosen)).ok());
        QCOMPARE(controller->user(), QStringLiteral("rui"));
        QVERIFY(controller->credentialsSettled());

        // Now the older read ends last with "ana". Without a check that it has been replaced, it
        // would overwrite "rui" although "api_2" is active.
        store->release(0);
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(controller->active().id, QStringLiteral("api_2"));
        QCOMPARE(controller->user(), QStringLiteral("rui"));
        QCOMPARE(controller->password(), QStringLiteral("pw2"));
    }

    // A server that cannot be reached says so in the exception's words
    // alone; the next sign-in starts without it.
    void unreachableServerShowsTheMessage()
    {
        // A port nothing listens on.
        QTcpServer closed;
        // Listening without a port number lets the system pick a free one. Closing the socket then
        // leaves an address that refuses connections.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString gone = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        _settings({gone, _server()});
        auto controller = _loaded();
        controller->setUser("ana");
        controller->setPassword("pw");
        run(controller->login());
        QVERIFY(_opened.isEmpty());
        QCOMPARE(controller->errorText(),
                 QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."));

        // Another server set in "Configuração": the next sign-in clears it.
        _settings({gone, _server()}, QStringLiteral("api_2"));
        // The same controller reads the changed list, so the old message has to be cleared by it
        // and is not just absent from a new object.
        run(controller->loadConfiguration());
        controller->setUser("ana");
        controller->setPassword("pw");
        run(controller->login());
        QCOMPARE(controller->errorText(), QString());
        QCOMPARE(_opened.size(), 1);
    }

    void refusedSignInShowsTheMessage()
    {
        // A refusal is an ordinary successful reply that contains no session row, not an error
        // from the server.
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({}, "Session")));
        auto controller = _loaded();
        controller->setUser("ana");
        controller->setPassword("wrong");
        run(controller->login());
        QVERIFY(_opened.isEmpty());
        QCOMPARE(controller->errorText(),
                 QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."));
        QCOMPARE(controller->user(), QStringLiteral("ana")); // inputs kept
    }

    // Each field's message goes as soon as the field is put right, the
    // other's stays; typing into a wrong field adds none.
    void aCorrectedFieldLosesItsMessage()
    {
        auto controller = _loaded();
        // Two spaces count as no user because the name is trimmed, so both fields are wrong here.
        controller->setUser("  ");
        controller->setPassword("");
        run(controller->login());
        QVERIFY(controller->userError() && controller->passwordError());
        // Still blank once trimmed, so the field is not put right and its message stays.
        controller->setUser("   ");
        QVERIFY(controller->userError());
        // Trimmed this is "a", which is enough to clear the user's message and leave the
        // password's alone.
        controller->setUser(" a");
        QVERIFY(!controller->userError());
        QVERIFY(controller->passwordError());
        // Emptying a corrected field brings no message back; fields are found wrong by login(),
        // not by typing.
        controller->setUser("");
        QVERIFY(!controller->userError());
        // One space is a valid password, since passwords are not trimmed.
        controller->setPassword(" ");
        QVERIFY(!controller->passwordError());
        QVERIFY(_backend->requests().isEmpty());
    }

    void validation_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("user of spaces") << "   "
                                        << "pw" << false;
        QTest::newRow("empty password") << "ana"
                                        << "" << false;
        // The counterpart of the first row: spaces alone are no user, but they are a password and
        // are sent as they are.
        QTest::newRow("password of spaces") << "ana"
                                            << "   " << true;
    }

    void validation()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        auto controller = _loaded();
        controller->setUser(user);
        controller->setPassword(password);
        run(controller->login());
        // A rejected field stops the sign-in before anything reaches the network.
        QCOMPARE(_backend->requests().size(), sent ? 1 : 0);
        if (user.trimmed().isEmpty())
            QCOMPARE(controller->userError().value_or(QString()), QStringLiteral("Indique o utilizador."));
        if (password.isEmpty())
            QCOMPARE(controller->passwordError().value_or(QString()), QStringLiteral("Indique a palavra-passe."));
        // Only a row that was sent has a first request to look at.
        if (sent)
            QCOMPARE(_backend->requests().first().elementText("Password"), password);
    }

    void demonstrationSignInIsNeverSaved()
    {
        // The active connection is a different server, so a request reaching the fake back end
        // proves that the demonstration went to its own address.
        _settings({"other.example"});
        auto controller = _loaded();
        // Noted before signing in, to check afterwards that the client was put back on it.
        const QString active = controller->active().uri().toString();
        run(controller->login(true));
        QCOMPARE(_opened.size(), 1);
        QVERIFY(_secrets->values.isEmpty());
        QCOMPARE(_client->api(), active); // back to the active connection
        // The "GB" in the session reply becomes the configured language en-GB.
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("en-GB"));
        // It was the demonstration account that signed in.
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(_backend->requests().first().elementText("Username"), BrevantConfig::demoUser());
        QCOMPARE(_backend->requests().first().elementText("Password"), BrevantConfig::demoPassword());
    }

    void twoConnections()
    {
        // The active connection, "api_1", has no saved sign-in, so the form starts empty; only
        // "api_2" has one.
        _settings({"a.example", _server()});
        QVERIFY(run(LoginCredentials::save(_address(), " Rui ", "pw2")).ok());
        auto controller = _loaded();
        QCOMPARE(controller->connections().connections.size(), 2);
        QCOMPARE(controller->active().id, QStringLiteral("api_1"));
        QCOMPARE(controller->user(), QString());

        run(controller->chooseConnection("api_2"));
        QCOMPARE(controller->user(), QStringLiteral(" Rui "));
        QCOMPARE(controller->password(), QStringLiteral("pw2"));
        QCOMPARE(_client->api(), _address());
        // Read back from the store, which shows that the choice was saved and not only held by the
        // controller.
        QCOMPARE(run(ConnectionConfig::load()).value->activeId, QStringLiteral("api_2"));

        // If the choice cannot be stored it does not take effect: "api_2" stays active, and the
        // user is told.
        _preferences->refuseWrites = true;
        run(controller->chooseConnection("api_1"));
        QCOMPARE(controller->active().id, QStringLiteral("api_2"));
        QCOMPARE(controller->errorText(), QStringLiteral("Não foi possível guardar a configuração."));

        // The chosen connection's saved sign-in cannot be read.
        _preferences->refuseWrites = false;
        // An unfinished JSON text under the first server's key, so the connection can be chosen
        // but its sign-in cannot be read.
        _secrets->values.insert(LoginCredentials::key(QStringLiteral("https://a.example/service.asmx")), "{");
        run(controller->chooseConnection("api_1"));
        QCOMPARE(controller->errorText(), QStringLiteral("Não foi possível guardar a configuração."));
        // The fields are emptied, so " Rui " from the other connection is not left standing beside
        // "api_1".
        QCOMPARE(controller->user(), QString());
    }

    void unreadableConfigurationKeepsSignInDisabled()
    {
        // Set after init() has saved its settings, so a configuration exists but cannot be read.
        _preferences->failReads = true;
        auto controller = _loaded();
        QVERIFY(!controller->loaded());
        QVERIFY(!controller->canSignIn());
        QCOMPARE(controller->errorText(), QStringLiteral("Não foi possível ler a configuração."));
        // Even the demonstration, which has an address and account of its own, sends nothing until
        // a configuration has been loaded.
        run(controller->login(true));
        QVERIFY(_backend->requests().isEmpty());
    }
};

// The controller needs an event loop but no windows, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLoginController)
#include "tst_login_controller.moc"
