// The settings PIN: one secure-store entry, wrong attempts, the lock and its
// end (also when the clock moves back), switching it off, and the move of
// the older two-entry form.
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "pos/services/device/configuration_pin_service.h"
#include "support/format_exception.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using TestSupport::run;
using namespace std::chrono_literals;

namespace {

// Works the digest out apart from the service: SHA-256 over salt, colon and PIN in UTF-8, as
// lower-case hex. A change of this form in the service would make PINs already stored fail, and
// the tests below would show it.
QString _digest(const QString &salt, const QString &pin)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + u':' + pin).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Only a lock has time remaining; for the other results the default of zero is part of what is
// compared.
ConfigurationPinResult _result(ConfigurationPinStatus status, std::chrono::milliseconds remaining = 0ms)
{
    return ConfigurationPinResult{status, remaining};
}

} // namespace

// Each helper call makes a new service, so whatever must last between attempts, such as the count
// and the lock, has to come from the two stores. This is how the tests show that a restart does
// not reset them.
class TestConfigurationPinService : public QObject {
    Q_OBJECT

    std::shared_ptr<MemoryPreferenceStore> _preferences;
    std::shared_ptr<MemorySecureStore> _secure;
    // Milliseconds, shared with the services through a pointer: a test moves time by changing the
    // value and need not wait.
    std::shared_ptr<qint64> _clock;

    ConfigurationPinService _service() const
    {
        return ConfigurationPinService([clock = _clock] { return *clock; });
    }

    ConfigurationPinResult _verify(const QString &pin)
    {
        auto outcome = run(_service().verify(pin));
        if (!outcome.ok())
            qFatal("verify failed");
        return *outcome.value;
    }

    // A call that fails reads as false here, so the test of store failures asks the service
    // directly.
    bool _enabled()
    {
        auto outcome = run(_service().isEnabled());
        return outcome.ok() && *outcome.value;
    }

    void _setPin(const QString &pin) { QVERIFY(run(_service().setPin(pin)).ok()); }

    // If there is no entry or it is not JSON, the object is empty and its fields read as empty
    // texts.
    QJsonObject _record() const
    {
        return QJsonDocument::fromJson(_secure->values.value(ConfigurationPinService::recordKey).toUtf8()).object();
    }

private Q_SLOTS:
    void init()
    {
        // New, empty stores for each test, installed as the global ones; the handles stay here so
        // that tests can plant entries and make the stores fail.
        _preferences = std::make_shared<MemoryPreferenceStore>();
        _secure = std::make_shared<MemorySecureStore>();
        PreferenceStore::setInstance(_preferences);
        SecureStore::setInstance(_secure);
        _clock = std::make_shared<qint64>(1'700'000'000'000);
    }

    void validPins_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << "1234" << true;
        QTest::newRow("four zeros") << "0000" << true;
        QTest::newRow("three") << "123" << false;
        QTest::newRow("five") << "12345" << false;
        // Blanks are not trimmed away: this one has four digits and is still refused.
        QTest::newRow("leading blank") << " 1234" << false;
        QTest::newRow("trailing blank") << "123 " << false;
        QTest::newRow("letter") << "12a4" << false;
        // These are digits to Unicode, so a check by character class alone would let them in; only
        // 0 to 9 count.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤") << false;
        QTest::newRow("empty") << "" << false;
    }

    void validPins()
    {
        QFETCH(QString, pin);
        QFETCH(bool, valid);
        QCOMPARE(ConfigurationPinService::isValidPin(pin), valid);
    }

    void setStoresOneSaltedEntry()
    {
        QVERIFY(!_enabled());
        // A count left from before. Setting a PIN must remove it, or the new PIN would start with
        // three of its five attempts used up.
        _preferences->values.insert(ConfigurationPinService::failedKey, "3");
        _setPin("4321");
        QVERIFY(_enabled());
        QCOMPARE(_secure->values.keys(), QStringList{ConfigurationPinService::recordKey});
        const QString salt = _record().value("salt").toString();
        QCOMPARE(salt.size(), 16);
        // The salt uses only letters, digits, hyphen and underscore, so it cannot contain the
        // colon that separates it from the PIN in the digest.
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{16}$").match(salt).hasMatch());
        QCOMPARE(_record().value("hash").toString(), _digest(salt, "4321"));
        QVERIFY(!_secure->values.value(ConfigurationPinService::recordKey).contains("4321"));
        QVERIFY(!_preferences->values.contains(ConfigurationPinService::failedKey));
        QCOMPARE(_verify("4321"), _result(ConfigurationPinStatus::valid));

        // A new PIN, even the same one, gets a new salt; only the newest counts.
        const QJsonObject first = _record();
        _setPin("4321");
        QVERIFY(_record().value("salt") != first.value("salt"));
        QVERIFY(_record().value("hash") != first.value("hash"));
        _setPin("1111");
        QCOMPARE(_verify("4321"), _result(ConfigurationPinStatus::invalid));
        QCOMPARE(_verify("1111"), _result(ConfigurationPinStatus::valid));
    }

    void malformedPinChangesNothing()
    {
        _setPin("1234");
        // Taken before the call, so that the comparison shows the old PIN still in place, not
        // merely that no new one was written.
        const auto before = _secure->values;
        const auto error = TestSupport::failure<FormatException>(_service().setPin("12a4"));
        QCOMPARE(error.message(), QStringLiteral("O PIN deve ter exatamente 4 dígitos."));
        QCOMPARE(_secure->values, before);
    }

    void fiveWrongAttemptsLockForThirtySeconds()
    {
        _setPin("2468");
        // The first four wrong attempts are reported as invalid, and each is written to the
        // preferences at once as 1, 2, 3 and 4.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QCOMPARE(_verify("0000"), _result(ConfigurationPinStatus::invalid));
            QCOMPARE(_preferences->values.value(ConfigurationPinService::failedKey), QString::number(attempt));
        }
        // The fifth wrong attempt already answers with the lock and its full time, not with
        // `invalid`. The count goes back to 0 at that moment, and the end is stored as a point in
        // time, 30000 ms from now.
        QCOMPARE(_verify("0000"), _result(ConfigurationPinStatus::locked, 30s));
        QCOMPARE(_preferences->values.value(ConfigurationPinService::failedKey), QStringLiteral("0"));
        QCOMPARE(_preferences->values.value(ConfigurationPinService::lockUntilKey), QString::number(*_clock + 30000));

        // During the lock even the right PIN is not examined.
        *_clock += 10'400;
        // 30000 less the 10400 ms gone by leaves 19600. The attempt is not counted either, so
        // trying during a lock does not lengthen it.
        QCOMPARE(_verify("2468"), _result(ConfigurationPinStatus::locked, 19'600ms));
        QCOMPARE(_preferences->values.value(ConfigurationPinService::failedKey), QStringLiteral("0"));

        // Once it has run out the right PIN opens, and the lock is forgotten.
        *_clock += 19'600;
        // 10400 and 19600 make exactly 30000 ms: at the stored end itself the lock is already
        // over.
        QCOMPARE(_verify("2468"), _result(ConfigurationPinStatus::valid));
        QVERIFY(!_preferences->values.contains(ConfigurationPinService::failedKey));
        QVERIFY(!_preferences->values.contains(ConfigurationPinService::lockUntilKey));
    }

    void anExpiredLockGivesFiveNewAttempts()
    {
        _setPin("2468");
        for (int attempt = 0; attempt < 5; ++attempt)
            _verify("0000");
        *_clock += 31'000;
        // Four more wrong attempts pass without a lock and the fifth brings it back, so the count
        // starts from 0 after a lock and one mistake does not lock again.
        for (int attempt = 0; attempt < 4; ++attempt)
            QCOMPARE(_verify("0000"), _result(ConfigurationPinStatus::invalid));
        QCOMPARE(_verify("0000").status, ConfigurationPinStatus::locked);
    }

    void rightPinResetsTheCount()
    {
        _setPin("2468");
        QCOMPARE(_verify("1111"), _result(ConfigurationPinStatus::invalid));
        QCOMPARE(_verify("2468"), _result(ConfigurationPinStatus::valid));
        // With the one before the right PIN this makes five wrong attempts in all, but only four
        // in a row, so there is no lock.
        for (int attempt = 0; attempt < 4; ++attempt)
            QCOMPARE(_verify("1111"), _result(ConfigurationPinStatus::invalid));
        QVERIFY(!_preferences->values.contains(ConfigurationPinService::lockUntilKey));
    }

    void movingTheClockBackDoesNotExtendTheLock()
    {
        _setPin("2468");
        for (int attempt = 0; attempt < 5; ++attempt)
            _verify("0000");
        *_clock -= 3'600'000; // an hour back
        // The stored end is now an hour and 30 seconds ahead. Taken literally it would mean a wait
        // of 3630 seconds; instead the wait is cut to 30 seconds and the new end is stored, so it
        // runs down normally from here.
        QCOMPARE(_verify("2468"), _result(ConfigurationPinStatus::locked, 30s));
        QCOMPARE(_preferences->values.value(ConfigurationPinService::lockUntilKey), QString::number(*_clock + 30000));
        *_clock += 30'000;
        QCOMPARE(_verify("2468"), _result(ConfigurationPinStatus::valid));
    }

    void disableRemovesEverything()
    {
        _setPin("2468");
        // Leaves a count of wrong attempts, and the next line leaves half of the older form, so
        // that disable has more to remove than the PIN entry.
        _verify("0000");
        _secure->values.insert(ConfigurationPinService::legacySaltKey, "left-over");
        QVERIFY(run(_service().disable()).ok());
        QVERIFY(_secure->values.isEmpty());
        QVERIFY(!_preferences->values.contains(ConfigurationPinService::failedKey));
        QVERIFY(!_enabled());
        // With no PIN the answer is `notConfigured`, not `invalid`, so the caller can tell a
        // switched-off PIN from a wrong one.
        QCOMPARE(_verify("2468"), _result(ConfigurationPinStatus::notConfigured));
    }

    void olderTwoEntriesAreMovedIntoOne()
    {
        const QString salt = QStringLiteral("c2FsdHNhbHRzYWx0");
        _secure->values.insert(ConfigurationPinService::legacySaltKey, salt);
        _secure->values.insert(ConfigurationPinService::legacyHashKey, _digest(salt, "9753"));
        // Asking whether a PIN is set is enough to make the move; nobody has to enter it. Salt and
        // digest are taken over unchanged, since the PIN itself is not known and a new salt would
        // need it.
        QVERIFY(_enabled());
        QCOMPARE(_secure->values.keys(), QStringList{ConfigurationPinService::recordKey});
        QCOMPARE(_record().value("salt").toString(), salt);
        QCOMPARE(_verify("9753"), _result(ConfigurationPinStatus::valid));
    }

    void halfWrittenOlderPinIsDropped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("salt alone") << ConfigurationPinService::legacySaltKey;
        QTest::newRow("digest alone") << ConfigurationPinService::legacyHashKey;
    }

    void halfWrittenOlderPinIsDropped()
    {
        // A write that stopped between the two entries: it can never be
        // checked, so it must not keep the settings locked.
        QFETCH(QString, key);
        _secure->values.insert(key, QStringLiteral("c2FsdHNhbHRzYWx0"));
        // The question itself clears the half away, whichever of the two it is, and the store is
        // empty afterwards.
        QVERIFY(!_enabled());
        QVERIFY(_secure->values.isEmpty());
        QCOMPARE(_verify("1234"), _result(ConfigurationPinStatus::notConfigured));
    }

    void storeFailuresReachTheCaller()
    {
        _setPin("2468");
        _secure->unavailable = true;
        // The failure is raised and not turned into `notConfigured` or false, because a store that
        // cannot be read would otherwise look like one without a PIN.
        TestSupport::failure<SecureStoreException>(_service().verify("2468"));
        TestSupport::failure<SecureStoreException>(_service().isEnabled());
        _secure->unavailable = false;

        _preferences->refuseWrites = true;
        // A wrong attempt has to be written down. If that fails the caller gets the error, so
        // attempts cannot go uncounted behind a plain `invalid`.
        TestSupport::failure<PreferenceStoreException>(_service().verify("0000"));
        _preferences->refuseWrites = false;
        _preferences->failReads = true;
        // Even the right PIN does not pass when the preferences cannot be read, because the lock
        // is kept there and could not be checked.
        TestSupport::failure<PreferenceStoreException>(_service().verify("2468"));
    }
};

QTEST_GUILESS_MAIN(TestConfigurationPinService)
#include "tst_configuration_pin_service.moc"
