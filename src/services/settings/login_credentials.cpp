/*
 * Stores one sign-in per server address in the secure store, and keeps an identity for this
 * installation in the ordinary preferences. The sign-in is a small JSON object under a key derived
 * from the address. The identity is loaded through one SharedTask held for the process, which
 * value() creates on first use and resetForTesting drops.
 */
#include "services/settings/login_credentials.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "support/format_exception.h"
#include "support/json_support.h"
#include "support/shared_task.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const QString _identityKey = QStringLiteral("brevant.login.installation.v1");
const QString _unknownIdentity = QStringLiteral("linux:unknown");

QCoro::Task<QString> _loadIdentity()
{
    static const QRegularExpression valid(QRegularExpression::anchoredPattern(u"[a-f0-9]{32}"));
    try {
        auto store = PreferenceStore::instance();
        const std::optional<QString> stored = co_await store->getString(_identityKey);
        // The pattern must match the whole text, so a stored value of another length or with
        // capitals is not used and a fresh identity overwrites it.
        if (stored && valid.match(*stored).hasMatch())
            co_return QStringLiteral("linux:") + *stored;
        QByteArray bytes(16, Qt::Uninitialized);
        // fillRange counts in 32-bit words: four of them fill the 16 bytes, which become 32 hex
        // digits.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
        const QString made = QString::fromLatin1(bytes.toHex());
        const bool written = co_await store->setString(_identityKey, made);
        co_return written ? QStringLiteral("linux:") + made : _unknownIdentity;
    } catch (...) {
        // A store failure ends here as the unknown identity, so a sign-in is not stopped by it.
        co_return _unknownIdentity;
    }
}

std::optional<SharedTask<QString>> &_identity()
{
    static std::optional<SharedTask<QString>> identity;
    return identity;
}

} // namespace

namespace LoginCredentials {

// The address is hashed without normalizing, so "host" and "host/" have different keys; load and
// save must be given the same spelling.
QString key(const QString &address)
{
    return QStringLiteral("brevant.login.v1.")
        + QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::optional<SavedLogin>> load(QString address)
{
    auto store = SecureStore::instance();
    const std::optional<QString> stored = co_await store->read(key(address));
    if (!stored)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    const QJsonObject object = document.object();
    if (!document.isObject() || !object.value(QStringLiteral("user")).isString()
        || !object.value(QStringLiteral("password")).isString())
        throw FormatException(QStringLiteral("Não foi possível ler a configuração."));
    co_return SavedLogin{object.value(QStringLiteral("user")).toString(),
                         object.value(QStringLiteral("password")).toString()};
}

QCoro::Task<> save(QString address, QString user, QString password)
{
    // "user" before "password", as the stored form has always been written.
    const QString value = QString::fromUtf8("{\"user\":" + JsonSupport::encode(user)
                                            + ",\"password\":" + JsonSupport::encode(password) + '}');
    auto store = SecureStore::instance();
    co_await store->write(key(address), value);
}

} // namespace LoginCredentials

namespace LoginDeviceIdentity {

QCoro::Task<QString> value()
{
    if (!_identity())
        _identity().emplace([] { return _loadIdentity(); });
    // Awaits a local copy, so a reset during the wait does not destroy the object in use. Callers
    // that arrive before the load ends find the slot filled and do not start a second one, which
    // could make a different identity.
    const SharedTask<QString> identity = *_identity();
    const QString result = co_await identity.result();
    co_return result;
}

void resetForTesting()
{
    _identity().reset();
}

} // namespace LoginDeviceIdentity

// " br " gives Brazil, as the code is trimmed and upper-cased before the comparison; an empty
// optional is never dereferenced.
TestCountry resolveTestCountry(const std::optional<QString> &code)
{
    return code && code->trimmed().toUpper() == u"BR" ? TestCountry::brazil : TestCountry::portugal;
}
