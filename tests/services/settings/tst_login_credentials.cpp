// Saved sign-ins, the installation identity, and the real secure store
// against a private Secret Service.
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "services/settings/login_credentials.h"
#include "support/format_exception.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;

// Checks how sign-ins and the installation identity are keyed, stored and read back. Most tests
// run on in-memory stores that init places behind the SecureStore and PreferenceStore singletons,
// so a test can plant or inspect a raw value through the two members while the code under test
// goes through the singletons. The last two tests are a pair: realSecretService starts a private
// bus and keyring, then runs this executable again for secretServiceRoundTrip alone, which swaps
// the memory store for the keychain one.
class TestLoginCredentials : public QObject {
    Q_OBJECT

    // Asks the session bus whether org.freedesktop.secrets has an owner.
    static bool _secretServiceOnBus()
    {
        QProcess ask;
        ask.start("dbus-send",
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        // Output is read only after the process has ended with code 0. A timeout or a dbus-send
        // that cannot start gives false, which the polling caller takes as "not yet".
        return ask.waitForFinished(5000) && ask.exitCode() == 0 && ask.readAllStandardOutput().contains("boolean true");
    }

    // Kept as the concrete memory types, since the tests need their values, counters and failure
    // switches, which they reach while the singletons share the same objects.
    std::shared_ptr<MemorySecureStore> _secrets;
    std::shared_ptr<MemoryPreferenceStore> _preferences;

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so no stored value, counter or
    // failure switch carries over.
    void init()
    {
        _secrets = std::make_shared<MemorySecureStore>();
        _preferences = std::make_shared<MemoryPreferenceStore>();
        SecureStore::setInstance(_secrets);
        PreferenceStore::setInstance(_preferences);
        // The identity must be forgotten along with the stores, or a row could be answered with
        // the one made for the row before.
        LoginDeviceIdentity::resetForTesting();
    }

    void keysHashTheAddressAsGiven()
    {
        const QString key = LoginCredentials::key(QStringLiteral("https://a.example/service.asmx"));
        QVERIFY(QRegularExpression(QStringLiteral("^brevant\\.login\\.v1\\.[0-9a-f]{64}$")).match(key).hasMatch());
        // The digest is worked out again from the address bytes: 32 bytes of SHA-256 become the 64
        // lower-case hex digits the pattern above asks for.
        QCOMPARE(key,
                 QStringLiteral("brevant.login.v1.")
                     + QCryptographicHash::hash("https://a.example/service.asmx", QCryptographicHash::Sha256).toHex());
        // Neither the case of the host nor a final slash is evened out, so each spelling has a
        // sign-in of its own.
        QVERIFY(key != LoginCredentials::key(QStringLiteral("https://A.example/service.asmx")));
        QVERIFY(key != LoginCredentials::key(QStringLiteral("https://a.example/service.asmx/")));
    }

    void savedSignInsRoundTrip()
    {
        const QString address = QStringLiteral("https://a.example/service.asmx");
        // Nothing saved is a success holding an empty optional, not an error.
        QVERIFY(!run(LoginCredentials::load(address)).value->has_value());
        // The blanks around the name and the quote in the password show that nothing is trimmed
        // and that JSON escaping is undone on reading.
        QVERIFY(run(LoginCredentials::save(address, QStringLiteral(" Ana "), QStringLiteral("p\"w"))).ok());
        // Compared as raw text, so the member order and the compact spacing are part of the stored
        // format.
        QCOMPARE(_secrets->values.value(LoginCredentials::key(address)),
                 QStringLiteral("{\"user\":\" Ana \",\"password\":\"p\\\"w\"}"));
        const auto loaded = run(LoginCredentials::load(address));
        QCOMPARE(loaded.value->value().user, QStringLiteral(" Ana "));
        QCOMPARE(loaded.value->value().password, QStringLiteral("p\"w"));
    }

    void unreadableSignIns_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << "plain text";
        QTest::newRow("not an object") << "[\"a\"]";
        // A number is not turned into the text "1"; the whole entry counts as unreadable.
        QTest::newRow("password not a text") << "{\"user\":\"a\",\"password\":1}";
    }

    void unreadableSignIns()
    {
        QFETCH(QString, stored);
        const QString address = QStringLiteral("https://a.example/service.asmx");
        // Planted directly under the key, because save would write only well-formed entries.
        _secrets->values.insert(LoginCredentials::key(address), stored);
        const auto error = run(LoginCredentials::load(address)).errorAs<FormatException>();
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Não foi possível ler a configuração."));
    }

    void unreachableStoreIsSaidPlainly()
    {
        _secrets->unavailable = true;
        const auto error = run(LoginCredentials::save("https://a", "ana", "pw")).errorAs<SecureStoreException>();
        QVERIFY(error);
        QVERIFY(error->message().contains(QStringLiteral("não está disponível")));
        QVERIFY(_preferences->values.isEmpty()); // nothing went to a plain file instead
    }

    void identityIsMadeOnceAndKept_data()
    {
        QTest::addColumn<QString>("stored"); // empty: none
        QTest::addColumn<bool>("kept");
        QTest::newRow("none") << "" << false;
        QTest::newRow("valid") << "0123456789abcdef0123456789abcdef" << true;
        QTest::newRow("upper case") << "0123456789ABCDEF0123456789ABCDEF" << false;
        QTest::newRow("31 characters") << "0123456789abcdef0123456789abcde" << false;
        // In a regular expression "$" also matches before a final line break, so this 33-character
        // value would slip past a check that relies on it.
        QTest::newRow("final line break") << "0123456789abcdef0123456789abcdef\n" << false;
    }

    void identityIsMadeOnceAndKept()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        if (!stored.isEmpty())
            _preferences->values.insert("brevant.login.installation.v1", stored);
        const QString identity = *run(LoginDeviceIdentity::value()).value;
        QVERIFY(QRegularExpression(QStringLiteral("^linux:[a-f0-9]{32}$")).match(identity).hasMatch());
        if (kept)
            QCOMPARE(identity, "linux:" + stored);
        // The prefix "linux:" is six characters long; what is stored is the 32 digits after it.
        QCOMPARE(_preferences->values.value("brevant.login.installation.v1"), identity.mid(6));
        // Planting a value above bypasses the write counter, so 0 means the valid one was kept and
        // 1 that a new one replaced a missing or malformed one.
        QCOMPARE(_preferences->writes, kept ? 0 : 1);

        // Later calls, and a later start, give the same identity.
        QCOMPARE(*run(LoginDeviceIdentity::value()).value, identity);
        LoginDeviceIdentity::resetForTesting();
        QCOMPARE(*run(LoginDeviceIdentity::value()).value, identity);
        QCOMPARE(_preferences->writes, kept ? 0 : 1);
    }

    void identityWithoutAStore()
    {
        _preferences->refuseWrites = true;
        // An identity that could not be stored would change at the next start, so the fixed
        // fallback is given instead.
        QCOMPARE(*run(LoginDeviceIdentity::value()).value, QStringLiteral("linux:unknown"));
        // Makes the second half ask the store again instead of repeating the answer just given.
        LoginDeviceIdentity::resetForTesting();
        _preferences->refuseWrites = false;
        _preferences->failReads = true;
        QCOMPARE(*run(LoginDeviceIdentity::value()).value, QStringLiteral("linux:unknown"));
    }

    void demonstrationCountry_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("brazil");
        QTest::newRow("BR") << "BR" << true;
        // Blanks and case are ignored, so " br " counts as BR; any other code tested, or none at
        // all, falls back to Portugal.
        QTest::newRow("br with spaces") << " br " << true;
        QTest::newRow("PT") << "PT" << false;
        QTest::newRow("empty") << "" << false;
    }

    void demonstrationCountry()
    {
        QFETCH(QString, code);
        QFETCH(bool, brazil);
        QCOMPARE(resolveTestCountry(code), brazil ? TestCountry::brazil : TestCountry::portugal);
        QCOMPARE(resolveTestCountry(std::nullopt), TestCountry::portugal);
    }

    // The real store: QtKeychain over a Secret Service that this test starts
    // on a private session bus. The store is driven from a process of its
    // own that ends before the bus does: the keychain's thread keeps the bus
    // connection served, and GLib ends a process whose session bus goes away.
    void realSecretService()
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()
            || QStandardPaths::findExecutable("dbus-send").isEmpty()
            || QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
            QSKIP("dbus-daemon, dbus-send or gnome-keyring-daemon is not installed (scripts/deps.sh installs them)");
        // Declared before the processes, so when a check fails and the function returns early the
        // directory is removed after they are gone.
        QTemporaryDir runtime;
        QProcess bus;
        // Staying in the foreground keeps the bus a child that can be killed below; its address
        // comes out on standard output.
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForReadyRead(5000));
        const QByteArray address = bus.readLine().trimmed();
        // Set before the environment is copied for the keyring and the child, and inherited by
        // dbus-send, so all of them meet on the private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QProcess keyring;
        // A keyring of its own, made with this password.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", runtime.path() + "/data");
        keyring.setProcessEnvironment(environment);
        keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets", "--foreground"});
        QVERIFY(keyring.waitForStarted(5000));
        keyring.write("test-password");
        // The daemon reads the password up to the end of its input, so the channel has to be
        // closed.
        keyring.closeWriteChannel();
        // Ready once the Secret Service owns its name on the bus.
        QTRY_VERIFY_WITH_TIMEOUT(_secretServiceOnBus(), TestSupport::waitLimitMs);

        QProcess child;
        QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
        childEnvironment.insert("BREVANT_SECRET_SERVICE_CHILD", "1");
        child.setProcessEnvironment(childEnvironment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The test name as argument makes Qt Test run that one function.
        child.start(QCoreApplication::applicationFilePath(), {"secretServiceRoundTrip"});
        const bool ended = child.waitForFinished(60000);
        const QByteArray said = child.readAll();
        QVERIFY2(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
        // A skipped test also ends with code 0, so the PASS line is what proves the round trip
        // ran.
        QVERIFY2(said.contains("PASS   : TestLoginCredentials::secretServiceRoundTrip()"), said.constData());

        keyring.kill();
        keyring.waitForFinished();
        bus.kill();
        bus.waitForFinished();
    }

    // The child of realSecretService: a sign-in saved, read back and removed.
    void secretServiceRoundTrip()
    {
        if (!qEnvironmentVariableIsSet("BREVANT_SECRET_SERVICE_CHILD"))
            QSKIP("run by realSecretService in a process of its own");
        SecureStore::setInstance(std::make_shared<KeychainSecureStore>(QStringLiteral("BrevantTest")));
        const QString address = QStringLiteral("https://real.example/service.asmx");
        const auto saved = run(LoginCredentials::save(address, QStringLiteral("ana"), QStringLiteral(" pw ")));
        // The store's own detail is logged before the check fails; the parent prints it with the
        // rest of the child's output.
        if (const auto error = saved.errorAs<SecureStoreException>())
            qWarning() << "secure store:" << error->detail();
        QVERIFY2(saved.ok(), "the Secret Service did not take the sign-in");
        const auto loaded = run(LoginCredentials::load(address));
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value->value().password, QStringLiteral(" pw "));
        QVERIFY(run(SecureStore::instance()->remove(LoginCredentials::key(address))).ok());
        QVERIFY(!run(LoginCredentials::load(address)).value->has_value());
        // A key that was never written reads as nothing.
        const auto missing = run(SecureStore::instance()->read(QStringLiteral("never-written")));
        QVERIFY(missing.ok());
        QVERIFY(!missing.value->has_value());
    }
};

// The application object this main creates is what applicationFilePath relies on, and it needs no
// display.
QTEST_GUILESS_MAIN(TestLoginCredentials)
#include "tst_login_credentials.moc"
