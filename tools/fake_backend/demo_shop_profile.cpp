/*
 * Keeps one profile for each back end, in a map keyed by the back end's address. A data file's
 * object is read over the built-in defaults, the result is stored for a back end, and readers get
 * a copy of it, or the defaults when nothing was stored. Codes from a profile become names through
 * the back end's customer list.
 */
#include "demo_shop_profile.h"

#include "demo_pos_customers.h"
#include "fake_backend.h"

#include <QHash>
#include <QJsonArray>

namespace {

QHash<const FakeBackend *, DemoShopProfile> &_profiles()
{
    static QHash<const FakeBackend *, DemoShopProfile> profiles;
    return profiles;
}

void _read(const QJsonObject &shop, const char *key, QStringList &codes)
{
    const QJsonValue value = shop.value(QLatin1String(key));
    // A missing key keeps the default codes, while an empty array does replace them and leaves
    // none.
    if (!value.isArray())
        return;
    codes.clear();
    for (const QJsonValue &code : value.toArray())
        codes.append(code.toString());
}

void _read(const QJsonObject &shop, const char *key, int &count)
{
    count = shop.value(QLatin1String(key)).toInt(count);
}

} // namespace

DemoShopProfile DemoShopProfile::fromJson(const QJsonObject &shop)
{
    DemoShopProfile profile;
    _read(shop, "documentCustomers", profile.documentCustomers);
    _read(shop, "documents", profile.documents);
    _read(shop, "searchCustomers", profile.searchCustomers);
    _read(shop, "searchDocuments", profile.searchDocuments);
    _read(shop, "accountCustomers", profile.accountCustomers);
    _read(shop, "invoiceCustomers", profile.invoiceCustomers);
    _read(shop, "movementCustomers", profile.movementCustomers);
    profile.repairs = shop.value(QStringLiteral("repairs")).toBool(profile.repairs);
    if (shop.value(QStringLiteral("newCustomers")).isObject()) {
        // The object replaces the default months as a whole: {"2": 3} leaves only customer 2.
        profile.newCustomers.clear();
        const QJsonObject recent = shop.value(QStringLiteral("newCustomers")).toObject();
        for (auto it = recent.begin(); it != recent.end(); ++it)
            profile.newCustomers.insert(it.key(), it.value().toInt());
    }
    return profile;
}

void setDemoShopProfile(FakeBackend &backend, const DemoShopProfile &profile)
{
    // Connected once, however often the profile is set; a later back end could be given the same
    // address.
    if (!_profiles().contains(&backend))
        QObject::connect(&backend, &QObject::destroyed, [key = &backend] { _profiles().remove(key); });
    _profiles().insert(&backend, profile);
}

DemoShopProfile demoShopProfile(const FakeBackend &backend)
{
    return _profiles().value(&backend);
}

QList<std::pair<QString, QString>> demoNamedCustomers(const FakeBackend &backend, const QStringList &codes,
                                                      const QList<std::pair<QString, QString>> &fallback)
{
    if (demoCustomerList(backend).isEmpty())
        return fallback;
    QList<std::pair<QString, QString>> named;
    for (const QString &code : codes) {
        const Row customer = demoCustomer(backend, code);
        // A code the list lacks is dropped, and the fallback does not step in for it.
        if (!customer.isEmpty())
            named.append({code, customer.value(u"Nome")});
    }
    return named;
}
