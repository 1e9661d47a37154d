/*
 * Reads the device settings from a JSON document and writes them back, as an object or as text
 * with a fixed key order. Reading settles the server list first, then the active entry, then the
 * single settings, each with its own fallback, and keeps unknown keys aside. Both writers take
 * their keys from one field table, which also decides what counts as unknown, so a new setting
 * needs a line there and one in fromJson. The server, useHttps and activeApiId members repeat the
 * active entry, but lookups go to the list first and use server and useHttps only when no entry in
 * it is usable.
 */
#include "models/app_config.h"

#include "support/json_support.h"
#include "texts/pos_locale_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <utility>

namespace {

const QString _firstId = QStringLiteral("api_1");
const int _defaultBaudRate = 9600;

bool _flag(const QJsonValue &value)
{
    return value.isBool() ? value.toBool() : true;
}

// The callers pass the member's present value as fallback, so a missing or unknown name leaves the
// default of a fresh AppConfig in place.
template<typename E> E _enum(const QJsonValue &value, E fallback)
{
    const auto text = JsonSupport::text(value);
    if (!text)
        return fallback;
    return AppEnums::fromName<E>(*text).value_or(fallback);
}

// A blank text becomes no value, which _nullable later writes as null.
std::optional<QString> _trimmedOrNone(const QJsonValue &value)
{
    const QString text = JsonSupport::text(value).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A JSON integer, or a text holding one; a fraction is not a baud rate.
int _baudRate(const QJsonValue &value)
{
    qint64 number = 0;
    if (value.isDouble()) {
        const QVariant stored = value.toVariant();
        // Qt hands out a LongLong only for a number it holds as an integer, so 9600.5 ends here
        // and gives the default.
        if (stored.typeId() != QMetaType::LongLong)
            return _defaultBaudRate;
        number = stored.toLongLong();
    } else if (value.isString()) {
        bool ok = false;
        // Base 10 only: " 19200 " gives 19200, while "19200.5" and "0x4B00" fail and give the
        // default.
        number = value.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return _defaultBaudRate;
    } else {
        return _defaultBaudRate;
    }
    // Checked before the cast, which would otherwise change the number: 3000000000 does not fit an
    // int and gives 9600.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return _defaultBaudRate;
    return int(number);
}

// Joins the pairs in list order, which a QJsonObject would not keep since it sorts its keys. Keys
// are encoded here, but values must already be JSON text, as they go in unchanged. No pairs give
// "{}".
QByteArray _objectText(const QList<std::pair<QString, QByteArray>> &fields)
{
    QByteArray text = "{";
    for (const auto &[key, value] : fields) {
        // More than the opening brace means a pair has been written, so a comma is due.
        if (text.size() > 1)
            text += ',';
        text += JsonSupport::encode(key) + ':' + value;
    }
    return text + '}';
}

QByteArray _entryText(const ApiConfiguration &entry)
{
    const ApiConfiguration stored = entry.stored();
    QList<std::pair<QString, QByteArray>> fields{
        {"id", JsonSupport::encode(stored.id)},
        {"description", JsonSupport::encode(stored.description)},
        {"server", JsonSupport::encode(stored.server)},
        {"useHttps", JsonSupport::encode(stored.useHttps)},
    };
    for (auto it = stored.otherKeys.begin(); it != stored.otherKeys.end(); ++it) {
        // A QJsonObject replaces a key that is inserted twice, but this list would write it twice,
        // so known names are held back.
        if (!ApiConfiguration::isKnownKey(it.key()))
            fields.append({it.key(), JsonSupport::encode(it.value())});
    }
    return _objectText(fields);
}

QJsonValue _nullable(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The stored document's keys in their fixed order; "apiConfigurations" is
// written apart so that its entries keep their own key order.
QList<std::pair<QString, QJsonValue>> _fields(const AppConfig &config)
{
    // The top-level keys come from the active entry as the list stores it,
    // so that both read back the same.
    AppConfig written = config;
    // Storing can change a server, so the active entry is looked up in a list that has already
    // been through it.
    for (ApiConfiguration &entry : written.apiConfigurations)
        entry = entry.stored();
    // Stored once more because activeApi builds an entry from the server and useHttps members when
    // the list has no usable one. The id written below is that of the entry found, so an
    // activeApiId that names no entry is replaced by the first entry's id.
    const ApiConfiguration active = written.activeApi().stored();
    // This array serves toJson; toJsonText uses only the key's place in the order and writes the
    // entries itself.
    QJsonArray entries;
    for (const ApiConfiguration &entry : config.apiConfigurations)
        entries.append(entry.toJson());
    return {
        {"apiUrl", active.apiUrl()},
        {"server", active.server},
        {"useHttps", active.useHttps},
        {"showUpdates", config.showUpdates},
        {"allowBiometricLogin", config.allowBiometricLogin},
        {"biometricLoginMode", AppEnums::name(config.biometricLoginMode)},
        {"testCountry", AppEnums::name(config.testCountry)},
        {"apiConfigurations", entries},
        {"activeApiId", active.id},
        {"printerType", AppEnums::name(config.printerType)},
        {"printerPaperSize", AppEnums::name(config.printerPaperSize)},
        {"bluetoothPrinterName", _nullable(config.bluetoothPrinterName)},
        {"bluetoothPrinterMac", _nullable(config.bluetoothPrinterMac)},
        {"printerIp", _nullable(config.printerIp)},
        {"terminal", AppEnums::name(config.terminal)},
        {"aiMode", AppEnums::name(config.aiMode)},
        {"aiModelProfile", AppEnums::name(config.aiModelProfile)},
        {"speechLocale", config.hasConfiguredLocale() ? QJsonValue(config.normalizedConfiguredLocale())
                                                      : QJsonValue(QJsonValue::Null)},
        {"aiResource", AppEnums::name(config.aiResource)},
        {"inputMode", AppEnums::name(config.inputMode)},
        {"responseMode", AppEnums::name(config.responseMode)},
        {"ttsVoiceName", _nullable(config.ttsVoiceName)},
        {"ttsVoiceLocale", _nullable(config.ttsVoiceLocale)},
        {"scaleComPort", config.scaleComPort},
        {"scaleBaudRate", config.scaleBaudRate},
        {"scaleParity", AppEnums::name(config.scaleParity)},
        {"scaleProtocol", AppEnums::name(config.scaleProtocol)},
    };
}

bool _modelled(const QString &key)
{
    // Built once from a default configuration. This holds only while _fields returns the same keys
    // for every configuration: a value that is not set must be written as null, not left out, or
    // its key would count as unknown.
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (const auto &[key, value] : _fields(AppConfig()))
            all.insert(key);
        return all;
    }();
    return keys.contains(key);
}

} // namespace

// --- AppConfig

AppConfig AppConfig::fromJson(const QJsonObject &json)
{
    AppConfig config;

    QList<ApiConfiguration> entries;
    const QJsonValue list = json.value(QStringLiteral("apiConfigurations"));
    if (list.isArray()) {
        int position = 0;
        for (const QJsonValue &element : list.toArray()) {
            ++position; // elements that are skipped still count
            if (!element.isObject())
                continue;
            const QJsonObject object = element.toObject();
            ApiConfiguration entry = ApiConfiguration::fromJson(object);
            // ApiConfiguration::fromJson has already put "api_1" in place of a blank id, so the
            // raw value is looked at again. Otherwise several entries without an id would share
            // one. In a list of a number and an object without id, the object becomes "api_2".
            if (JsonSupport::text(object.value(QStringLiteral("id"))).value_or(QString()).trimmed().isEmpty())
                entry.id = QStringLiteral("api_%1").arg(position);
            entry = entry.normalized();
            if (!entry.server.isEmpty())
                entries.append(entry);
        }
    }
    if (entries.isEmpty()) {
        // Documents written before the server list held one address.
        auto address = JsonSupport::text(json.value(QStringLiteral("server")));
        // Tried only when "server" gives no text at all; an empty "server" leads to the default
        // below.
        if (!address)
            address = JsonSupport::text(json.value(QStringLiteral("apiUrl")));
        QString text = address.value_or(QString());
        if (text.isEmpty())
            text = BrevantConfig::defaultServer();
        entries.append(ApiConfiguration::fromUrl(text, QStringLiteral("POS"),
                                                 _flag(json.value(QStringLiteral("useHttps"))), _firstId));
    }
    config.apiConfigurations = entries;

    const auto activeId = JsonSupport::text(json.value(QStringLiteral("activeApiId")));
    // The list has at least one entry by now, so first() is valid. It stays the choice when the
    // stored id is missing or matches none; among equal ids the first entry wins.
    ApiConfiguration active = entries.first();
    for (const ApiConfiguration &entry : entries) {
        if (activeId && entry.id == *activeId) {
            active = entry;
            break;
        }
    }
    // Copied from the entry found, not from the document's top-level keys, so the members agree
    // with the list even where the document did not.
    config.server = active.server;
    config.useHttps = active.useHttps;
    config.activeApiId = active.id;

    config.showUpdates = _flag(json.value(QStringLiteral("showUpdates")));
    config.allowBiometricLogin = _flag(json.value(QStringLiteral("allowBiometricLogin")));
    config.biometricLoginMode = _enum(json.value(QStringLiteral("biometricLoginMode")), config.biometricLoginMode);
    config.testCountry = _enum(json.value(QStringLiteral("testCountry")), config.testCountry);
    config.printerType = _enum(json.value(QStringLiteral("printerType")), config.printerType);
    config.printerPaperSize = _enum(json.value(QStringLiteral("printerPaperSize")), config.printerPaperSize);
    config.bluetoothPrinterName = JsonSupport::text(json.value(QStringLiteral("bluetoothPrinterName")));
    config.bluetoothPrinterMac = JsonSupport::text(json.value(QStringLiteral("bluetoothPrinterMac")));
    config.printerIp = JsonSupport::text(json.value(QStringLiteral("printerIp")));
    config.terminal = _enum(json.value(QStringLiteral("terminal")), config.terminal);
    config.aiMode = _enum(json.value(QStringLiteral("aiMode")), config.aiMode);
    config.aiModelProfile = _enum(json.value(QStringLiteral("aiModelProfile")), config.aiModelProfile);
    // A null language: none was chosen on this device, so the user's rules.
    const QJsonValue locale = json.value(QStringLiteral("speechLocale"));
    // A missing key is undefined, not null, so it does not clear the language: the default of a
    // fresh AppConfig is kept and normalized below.
    if (locale.isNull())
        config.speechLocale.clear();
    else
        config.speechLocale =
            PosLocaleCatalog::normalizeConfiguredCode(JsonSupport::text(locale).value_or(config.speechLocale));
    config.aiResource = _enum(json.value(QStringLiteral("aiResource")), config.aiResource);
    config.inputMode = _enum(json.value(QStringLiteral("inputMode")), config.inputMode);
    config.responseMode = _enum(json.value(QStringLiteral("responseMode")), config.responseMode);
    config.ttsVoiceName = _trimmedOrNone(json.value(QStringLiteral("ttsVoiceName")));
    config.ttsVoiceLocale = _trimmedOrNone(json.value(QStringLiteral("ttsVoiceLocale")));
    config.scaleComPort = JsonSupport::text(json.value(QStringLiteral("scaleComPort"))).value_or(QString());
    config.scaleBaudRate = _baudRate(json.value(QStringLiteral("scaleBaudRate")));
    config.scaleParity = _enum(json.value(QStringLiteral("scaleParity")), config.scaleParity);
    config.scaleProtocol = _enum(json.value(QStringLiteral("scaleProtocol")), config.scaleProtocol);
    // Keeps what this program does not model, so that saving does not drop it.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!_modelled(it.key()))
            config.otherKeys.insert(it.key(), it.value());
    }
    return config;
}

QJsonObject AppConfig::toJson() const
{
    QJsonObject json;
    for (const auto &[key, value] : _fields(*this))
        json.insert(key, value);
    for (auto it = otherKeys.begin(); it != otherKeys.end(); ++it) {
        // Without this check an unknown-key entry with a modelled name would replace the value
        // written just above.
        if (!_modelled(it.key()))
            json.insert(it.key(), it.value());
    }
    return json;
}

QByteArray AppConfig::toJsonText() const
{
    QList<std::pair<QString, QByteArray>> fields;
    for (const auto &[key, value] : _fields(*this)) {
        // The entries are written by _entryText instead of from the table's array, whose objects
        // would come out with sorted keys.
        if (key == u"apiConfigurations") {
            QByteArray entries = "[";
            for (const ApiConfiguration &entry : apiConfigurations) {
                if (entries.size() > 1)
                    entries += ',';
                entries += _entryText(entry);
            }
            fields.append({key, entries + ']'});
        } else {
            fields.append({key, JsonSupport::encode(value)});
        }
    }
    for (auto it = otherKeys.begin(); it != otherKeys.end(); ++it) {
        // Keeps a modelled key from appearing twice in the text; the remaining keys follow the
        // fixed ones.
        if (!_modelled(it.key()))
            fields.append({it.key(), JsonSupport::encode(it.value())});
    }
    return _objectText(fields);
}

// A change without a value leaves its member alone. Nothing is matched up between members: a new
// server alone does not touch the list, and activeApi and apiUrl follow it only when no list entry
// is usable. To move to another server, change the list or the active id.
AppConfig AppConfig::copyWith(const ApiChanges &changes) const
{
    AppConfig copy = *this;
    if (changes.activeApiId)
        copy.activeApiId = *changes.activeApiId;
    if (changes.apiConfigurations)
        copy.apiConfigurations = *changes.apiConfigurations;
    if (changes.server)
        copy.server = *changes.server;
    if (changes.useHttps)
        copy.useHttps = *changes.useHttps;
    if (changes.testCountry)
        copy.testCountry = *changes.testCountry;
    // Done on every copy, even with no changes given. An unset language stays empty, so it is
    // still written as null.
    copy.speechLocale = hasConfiguredLocale() ? normalizedConfiguredLocale() : QString();
    return copy;
}

// Returns at least one entry, which activeApi relies on when it takes the first.
QList<ApiConfiguration> AppConfig::normalizedApiConfigurations() const
{
    QList<ApiConfiguration> usable;
    for (const ApiConfiguration &entry : apiConfigurations) {
        if (!ApiConfiguration::normalizeServer(entry.server).isEmpty())
            usable.append(entry.normalized());
    }
    // This entry's server may be empty too, when the server member is; isComplete then gives
    // false.
    if (usable.isEmpty())
        usable.append(ApiConfiguration{_firstId, QStringLiteral("POS"), server, useHttps}.normalized());
    return usable;
}

ApiConfiguration AppConfig::activeApi() const
{
    const QList<ApiConfiguration> usable = normalizedApiConfigurations();
    // Trimmed because the ids in the normalized list are. With entries "api_1" and "api_3", a
    // wanted "api_2" matches none and gives "api_1".
    const QString wanted = activeApiId.value_or(QString()).trimmed();
    if (!wanted.isEmpty()) {
        for (const ApiConfiguration &entry : usable) {
            if (entry.id == wanted)
                return entry;
        }
    }
    return usable.first();
}

QString AppConfig::apiUrl() const
{
    return activeApi().apiUrl();
}

QString AppConfig::normalizedConfiguredLocale() const
{
    return PosLocaleCatalog::normalizeConfiguredCode(speechLocale);
}

bool AppConfig::isComplete() const
{
    // False only when no list entry has a server and the server member is blank as well.
    return !activeApi().server.trimmed().isEmpty();
}

bool AppConfig::isPrinterConfigured() const
{
    // Bluetooth is judged by its hardware address, every other printer type by its IP; a Bluetooth
    // name alone is not enough, nor is a blank address.
    const auto &address = printerType == PrinterType::bluetooth ? bluetoothPrinterMac : printerIp;
    return !address.value_or(QString()).trimmed().isEmpty();
}
