/*
 * Keeps a four-digit PIN as a salted digest in the secure store and counts wrong tries in the
 * preferences. verify first deals with a running or spent lock, then loads the record through
 * _read, compares digests, and either clears the counter or raises it until a lock begins. Setting
 * or disabling the PIN changes the record first and clears the counter and lock last. Both are
 * read from the preferences on each check rather than held in the object.
 */
#include "pos/services/device/configuration_pin_service.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "support/format_exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

// Salt and digest share this one record, so they are replaced together. The two legacy keys are
// read only when it is absent.
const QString ConfigurationPinService::recordKey = QStringLiteral("pos.config.pin.v2");
const QString ConfigurationPinService::legacySaltKey = QStringLiteral("pos.config.pin.salt.v1");
const QString ConfigurationPinService::legacyHashKey = QStringLiteral("pos.config.pin.hash.v1");
const QString ConfigurationPinService::failedKey = QStringLiteral("pos.config.pin.failed.v1");
const QString ConfigurationPinService::lockUntilKey = QStringLiteral("pos.config.pin.lock_until.v1");

namespace {

// Missing, blank or non-numeric text counts as 0, which verify takes to mean no lock or no wrong
// tries.
QCoro::Task<qint64> _readNumber(QString key)
{
    auto preferences = PreferenceStore::instance();
    const std::optional<QString> text = co_await preferences->getString(key);
    bool ok = false;
    const qint64 value = text ? text->trimmed().toLongLong(&ok) : 0;
    co_return ok ? value : 0;
}

// Equal texts take as long to compare as unequal ones of the same length.
bool _sameText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    // XOR leaves bits set where two characters differ and OR keeps them: 'a' (0x61) against 'b'
    // (0x62) leaves 0x03, and no later match can clear it.
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= a.at(i).unicode() ^ b.at(i).unicode();
    return difference == 0;
}

QString _newSalt()
{
    QByteArray bytes(12, Qt::Uninitialized);
    // Three 32-bit numbers fill exactly the 12 bytes, so the size and this count must change
    // together. The bytes encode to 16 Base64 characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 3);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// An empty Clock falls back to the system time. A supplied one must also give milliseconds since
// the epoch, in step with the stored lock end.
ConfigurationPinService::ConfigurationPinService(Clock now)
    : _now(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{ }

bool ConfigurationPinService::isValidPin(const QString &pin)
{
    // The range test accepts ASCII digits only; QChar::isDigit would also let through digits of
    // other scripts.
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString ConfigurationPinService::_digest(const QString &salt, const QString &pin)
{
    // The colon and the order of the parts belong to the stored format: changing either would make
    // every digest already saved fail to match.
    const QByteArray input = (salt + u':' + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<> ConfigurationPinService::_setPreference(QString key, QString value)
{
    auto preferences = PreferenceStore::instance();
    // Throwing on a failed write keeps verify from answering `invalid` or `locked` when the count
    // or the lock was not stored.
    const bool written = co_await preferences->setString(key, value);
    if (!written)
        throw PreferenceStoreException("the preferences cannot be written");
}

QCoro::Task<> ConfigurationPinService::_clearFailures()
{
    auto preferences = PreferenceStore::instance();
    co_await preferences->remove(failedKey);
    co_await preferences->remove(lockUntilKey);
}

QCoro::Task<> ConfigurationPinService::_removeLegacy()
{
    auto secure = SecureStore::instance();
    co_await secure->remove(legacySaltKey);
    co_await secure->remove(legacyHashKey);
}

QCoro::Task<std::optional<ConfigurationPinService::Stored>> ConfigurationPinService::_read()
{
    auto secure = SecureStore::instance();
    const std::optional<QString> record = co_await secure->read(recordKey);
    if (record) {
        const QJsonObject object = QJsonDocument::fromJson(record->toUtf8()).object();
        Stored stored{object.value(QStringLiteral("salt")).toString(), object.value(QStringLiteral("hash")).toString()};
        if (stored.salt.isEmpty() || stored.hash.isEmpty())
            co_return std::nullopt;
        co_return stored;
    }

    // The older form kept salt and digest apart; move it once.
    const std::optional<QString> salt = co_await secure->read(legacySaltKey);
    const std::optional<QString> hash = co_await secure->read(legacyHashKey);
    // One half is enough to carry on, so that a lone salt or digest reaches the removal below.
    if (!salt && !hash)
        co_return std::nullopt;
    std::optional<Stored> stored;
    if (salt && hash && !salt->isEmpty() && !hash->isEmpty()) {
        stored = Stored{*salt, *hash};
        const QJsonObject object{{QStringLiteral("salt"), *salt}, {QStringLiteral("hash"), *hash}};
        // The new record is written before the old keys are removed: if the write throws, the pair
        // is still there for the next read to move.
        co_await secure->write(recordKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    // Half of a PIN can never be checked: keeping it would lock the
    // settings for good, so it goes.
    co_await _removeLegacy();
    co_return stored;
}

QCoro::Task<bool> ConfigurationPinService::isEnabled()
{
    // Even this query can change the store, because _read moves or removes an older pair when it
    // finds one.
    const std::optional<Stored> stored = co_await _read();
    co_return stored.has_value();
}

QCoro::Task<> ConfigurationPinService::setPin(QString pin)
{
    if (!isValidPin(pin))
        throw FormatException(QStringLiteral("O PIN deve ter exatamente 4 dígitos."));
    // A fresh salt each time means that setting the same PIN again gives a different digest.
    const QString salt = _newSalt();
    const QJsonObject object{{QStringLiteral("salt"), salt}, {QStringLiteral("hash"), _digest(salt, pin)}};
    auto secure = SecureStore::instance();
    // The failures are cleared last, once the new record is in place; this also ends a lock that
    // is still running.
    co_await secure->write(recordKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    co_await _removeLegacy();
    co_await _clearFailures();
}

QCoro::Task<ConfigurationPinResult> ConfigurationPinService::verify(QString pin)
{
    // The lock is examined before the PIN, so even the right PIN is answered with `locked` until
    // the lock ends.
    const qint64 lockEnd = co_await _readNumber(lockUntilKey);
    const qint64 now = _now();
    if (lockEnd > now) {
        qint64 remaining = lockEnd - now;
        // A lock never outlasts its own length: an end further away means
        // the clock went back, and the lock restarts from now.
        if (remaining > lockLength.count()) {
            remaining = lockLength.count();
            // Storing the shortened end lets the lock run down; otherwise later calls would keep
            // finding the distant end and report the full length again.
            co_await _setPreference(lockUntilKey, QString::number(now + remaining));
        }
        co_return ConfigurationPinResult{ConfigurationPinStatus::locked, std::chrono::milliseconds(remaining)};
    }
    // A positive end that is no longer ahead is a spent lock and is removed; zero needs no
    // clearing.
    if (lockEnd > 0)
        co_await _clearFailures();

    const std::optional<Stored> stored = co_await _read();
    if (!stored)
        co_return ConfigurationPinResult{ConfigurationPinStatus::notConfigured};

    if (_sameText(_digest(stored->salt, pin), stored->hash)) {
        co_await _clearFailures();
        co_return ConfigurationPinResult{ConfigurationPinStatus::valid};
    }

    const qint64 failed = co_await _readNumber(failedKey);
    // If maxAttempts were 5, stored counts of 0 to 3 would answer `invalid` and be raised by one,
    // and a stored 4 would start the lock.
    if (failed + 1 < maxAttempts) {
        co_await _setPreference(failedKey, QString::number(failed + 1));
        co_return ConfigurationPinResult{ConfigurationPinStatus::invalid};
    }
    // The count goes back to zero as the lock begins, so a full set of tries is available once it
    // ends.
    co_await _setPreference(failedKey, QStringLiteral("0"));
    co_await _setPreference(lockUntilKey, QString::number(now + lockLength.count()));
    co_return ConfigurationPinResult{ConfigurationPinStatus::locked, lockLength};
}

QCoro::Task<> ConfigurationPinService::disable()
{
    auto secure = SecureStore::instance();
    co_await secure->remove(recordKey);
    // The older pair has to go too: if it stayed, _read would find no record, move the pair into a
    // new one and bring the PIN back.
    co_await _removeLegacy();
    co_await _clearFailures();
}
