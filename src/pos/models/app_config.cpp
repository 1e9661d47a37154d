/*
 * Reads, normalizes and writes the device settings as one JSON document. AppConfig::fromJson()
 * starts from the defaults and replaces them through small lenient readers, while ApiConfiguration
 * reduces each server to a bare host and path. On the way out, _fields() is the single list of
 * keys that both toJson() and toJsonText() follow. Enumerations are stored as names, found by
 * position in the _names tables. The server in use is worked out by activeApi() from the list and
 * the active id; the separate server and useHttps fields count there only when no entry in the
 * list is usable.
 */
#include "pos/models/app_config.h"

#include "texts/pos_locale_catalog.h"
#include "support/json_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// apiUrl() appends this path and normalizeServer() removes it, so a stored server does not carry
// it.
const QString _servicePath = QStringLiteral("/service.asmx");
const QString _firstId = QStringLiteral("api_1");
// Counted in UTF-16 units, as _cut() does.
const int _descriptionLimit = 15;
// Equal to the initial value of AppConfig::scaleBaudRate; the two must change together, or a fresh
// configuration and one read from an empty document would differ.
const int _defaultBaudRate = 9600;

// Each specialization lists its names in the declaration order of the enumeration, because name()
// and fromName() cast between position and value. "restaurante" at position 1 is
// PosTerminal::restaurante. An enumerator inserted in the header without a name at the same
// position would shift the names of those after it.
template<typename E> const QStringList &_names();

template<> const QStringList &_names<PrinterType>()
{
    static const QStringList names{"bluetooth", "ip"};
    return names;
}

template<> const QStringList &_names<PrinterPaperSize>()
{
    static const QStringList names{"mm58", "mm80"};
    return names;
}

template<> const QStringList &_names<PosTerminal>()
{
    static const QStringList names{"mesaZero", "restaurante", "restaurante2", "balcao", "varejo", "stock", "vendedor"};
    return names;
}

template<> const QStringList &_names<AiMode>()
{
    static const QStringList names{"disabled", "tovi7"};
    return names;
}

template<> const QStringList &_names<AiModelProfile>()
{
    static const QStringList names{"rapido", "medio", "lento"};
    return names;
}

template<> const QStringList &_names<AiResource>()
{
    static const QStringList names{"openai", "googleSpeech", "ukz"};
    return names;
}

template<> const QStringList &_names<VoiceInputMode>()
{
    static const QStringList names{"button", "conversation"};
    return names;
}

template<> const QStringList &_names<ResponseMode>()
{
    static const QStringList names{"voiceAndText", "textOnly"};
    return names;
}

template<> const QStringList &_names<TestCountry>()
{
    static const QStringList names{"automatic", "portugal", "brazil"};
    return names;
}

template<> const QStringList &_names<BiometricLoginMode>()
{
    static const QStringList names{"automatic", "button"};
    return names;
}

template<> const QStringList &_names<ScaleParity>()
{
    static const QStringList names{"none", "odd", "even"};
    return names;
}

template<> const QStringList &_names<ScaleProtocol>()
{
    // These names are what stored documents contain, so renaming one makes fromName() miss it and
    // the reader fall back to genericAsciiStable.
    static const QStringList names{"genericAsciiStable",
                                   "genericAsciiRequest",
                                   "toledoPrix",
                                   "urano",
                                   "filizola",
                                   "cas",
                                   "epelsa",
                                   "dibal",
                                   "bizerba",
                                   "mettlerToledo",
                                   "averyBerkel"};
    return names;
}

// A JSON value as text, the way the stored documents were always read:
// none for null or absent, numbers without exponent noise, containers as
// compact JSON.
std::optional<QString> _text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // The variant tells whether Qt holds the number as an integer; such a number is printed
        // from its 64-bit value, since a double would lose digits above 2^53.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        const double d = value.toDouble();
        // Whole numbers too large for 64 bits come here: 1e20 becomes "100000000000000000000.0".
        // From 1e21 on, and for fractions, the shortest form that reads back to the same double is
        // used.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e21)
            return QString::number(d, 'f', 1);
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// Only a real JSON false turns an option off. A missing key, null, a number or even the text
// "false" reads as true, which matches the initial value of the fields read this way.
bool _flag(const QJsonValue &value)
{
    return value.isBool() ? value.toBool() : true;
}

// The fallback covers a missing or null value as well as a name the enumeration does not have.
// fromJson() passes the field's own initial value, so the defaults are written once, in the
// header.
template<typename E> E _enum(const QJsonValue &value, E fallback)
{
    const auto text = _text(value);
    if (!text)
        return fallback;
    return AppEnums::fromName<E>(*text).value_or(fallback);
}

// Blank text counts as none here, whereas the printer fields go through _text() alone and keep a
// blank as it was stored.
std::optional<QString> _trimmedOrNone(const QJsonValue &value)
{
    const QString text = _text(value).value_or(QString()).trimmed();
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
        // A rate such as 9600.5 is not held as an integer and gives the default instead of being
        // rounded.
        if (stored.typeId() != QMetaType::LongLong)
            return _defaultBaudRate;
        number = stored.toLongLong();
    } else if (value.isString()) {
        bool ok = false;
        // Text is read in base 10 with outer blanks allowed, so " 19200 " gives 19200 and "19200
        // baud" gives the default.
        number = value.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return _defaultBaudRate;
    } else {
        return _defaultBaudRate;
    }
    // Checked before the narrowing cast below: 3000000000 fits in 64 bits but not in an int, and
    // gives 9600 rather than a wrapped number.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return _defaultBaudRate;
    return int(number);
}

// The first n UTF-16 units, never ending inside a surrogate pair.
QString _cut(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    int size = limit;
    // With a limit of 15, a pair that starts at the 15th unit is dropped whole and 14 units
    // remain. The limit must be at least 1, because the unit before it is read.
    if (text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

// Removes one scheme at most, and only at the very start, so the caller trims the text first.
QString _withoutScheme(const QString &text)
{
    for (const QString &scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return text.mid(scheme.size());
    }
    return text;
}

// A text made only of slashes ends up empty, which the callers treat as having no server.
QString _withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Joins the fields in the order given, which a QJsonObject would not keep. The values must already
// be encoded JSON, as only the keys are encoded here.
QByteArray _objectText(const QList<std::pair<QString, QByteArray>> &fields)
{
    QByteArray text = "{";
    for (const auto &[key, value] : fields) {
        // A size above 1 means that a field already follows the opening brace, so a comma is due.
        if (text.size() > 1)
            text += ',';
        text += JsonSupport::encode(key) + ':' + value;
    }
    return text + '}';
}

// Writes the same four keys as ApiConfiguration::toJson(), but with "id" first. A key added to one
// must be added to the other, or the two forms of the document would differ.
QByteArray _entryText(const ApiConfiguration &entry)
{
    const ApiConfiguration normalized = entry.normalized();
    return _objectText({
        {"id", JsonSupport::encode(normalized.id)},
        {"description", JsonSupport::encode(normalized.description)},
        {"server", JsonSupport::encode(normalized.server)},
        {"useHttps", JsonSupport::encode(normalized.useHttps)},
    });
}

// Absent text is written as null, so the key stays in the document; _text() turns that null back
// into none.
QJsonValue _nullable(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The stored document's keys in their fixed order; "apiConfigurations" is
// written apart so that its entries keep their own key order.
QList<std::pair<QString, QJsonValue>> _fields(const AppConfig &config)
{
    // "apiUrl", "server", "useHttps" and "activeApiId" all come from this one entry, not from the
    // fields of the same names, so they agree with each other even when the configuration was
    // changed field by field.
    const ApiConfiguration active = config.activeApi();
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
        {"speechLocale", config.normalizedConfiguredLocale()},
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

} // namespace

namespace AppEnums {

template<typename E> QList<E> values()
{
    QList<E> all;
    // Relies on the enumerators starting at 0 without gaps, as the plain declarations in the
    // header do.
    for (int i = 0; i < _names<E>().size(); ++i)
        all.append(static_cast<E>(i));
    return all;
}

template<typename E> QString name(E value)
{
    // QList::value() gives an empty text for a number outside the table, where at() would assert.
    return _names<E>().value(static_cast<int>(value));
}

template<typename E> std::optional<E> fromName(const QString &text)
{
    int index = -1;
    // So " OpenAI " gives AiResource::openai, while "MM80" matches no paper size and gives none.
    if constexpr (std::is_same_v<E, AiResource>) {
        const QString wanted = text.trimmed();
        for (int i = 0; i < _names<E>().size() && index < 0; ++i) {
            if (_names<E>().at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                index = i;
        }
    } else {
        index = _names<E>().indexOf(text);
    }
    if (index < 0)
        return std::nullopt;
    return static_cast<E>(index);
}

// The template bodies are visible only here, so other source files can link to them only for the
// enumerations instantiated below. A further enumeration needs a _names specialization and a line
// in this list.
#define APP_ENUM_HELPERS(E)                                                                                            \
    template QList<E> values<E>();                                                                                     \
    template QString name<E>(E);                                                                                       \
    template std::optional<E> fromName<E>(const QString &);

APP_ENUM_HELPERS(PrinterType)
APP_ENUM_HELPERS(PrinterPaperSize)
APP_ENUM_HELPERS(PosTerminal)
APP_ENUM_HELPERS(AiMode)
APP_ENUM_HELPERS(AiModelProfile)
APP_ENUM_HELPERS(AiResource)
APP_ENUM_HELPERS(VoiceInputMode)
APP_ENUM_HELPERS(ResponseMode)
APP_ENUM_HELPERS(TestCountry)
APP_ENUM_HELPERS(BiometricLoginMode)
APP_ENUM_HELPERS(ScaleParity)
APP_ENUM_HELPERS(ScaleProtocol)

#undef APP_ENUM_HELPERS

} // namespace AppEnums

// --- ApiConfiguration

QString ApiConfiguration::normalizeServer(const QString &text)
{
    QString server = _withoutScheme(text.trimmed());
    if (server.endsWith(_servicePath, Qt::CaseInsensitive))
        server.chop(_servicePath.size());
    // The last trim removes blanks that stood before the slashes: "host /" becomes "host".
    return _withoutTrailingSlashes(server).trimmed();
}

ApiConfiguration ApiConfiguration::fromUrl(const QString &address, const std::optional<QString> &description,
                                           bool useHttps, const std::optional<QString> &id)
{
    QString server = address.trimmed();
    bool secure = useHttps;
    const QUrl url(server, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // A bare "host:8080" can parse with "host" as its scheme, so validity alone does not show that
    // the text is a web address. Anything but http and https stays as typed and keeps the caller's
    // useHttps.
    if (url.isValid() && (scheme == u"http" || scheme == u"https")) {
        secure = scheme == u"https";
        server = url.host() + url.path(QUrl::FullyEncoded);
    }

    ApiConfiguration entry;
    entry.id = id ? id->trimmed() : QString();
    if (entry.id.isEmpty())
        entry.id = _firstId;
    entry.description = description ? description->trimmed() : QString();
    // Filled in here because normalized() leaves a blank description blank; that is also why
    // label() has a text of its own to fall back on.
    if (entry.description.isEmpty())
        entry.description = QStringLiteral("POS");
    entry.server = normalizeServer(server);
    if (entry.server.isEmpty())
        entry.server = BrevantConfig::defaultServer();
    entry.useHttps = secure;
    return entry.normalized();
}

ApiConfiguration ApiConfiguration::fromJson(const QJsonObject &json)
{
    QJsonValue address = json.value(QStringLiteral("server"));
    // "apiUrl" is used only when "server" is null or missing. An empty "server" text is kept, and
    // fromUrl() then fills in the default server.
    if (address.isNull() || address.isUndefined())
        address = json.value(QStringLiteral("apiUrl"));
    return fromUrl(_text(address).value_or(QString()), _text(json.value(QStringLiteral("description"))),
                   _flag(json.value(QStringLiteral("useHttps"))), _text(json.value(QStringLiteral("id"))));
}

ApiConfiguration ApiConfiguration::normalized(const std::optional<QString> &fallbackId) const
{
    ApiConfiguration entry;
    entry.id = id.trimmed();
    // The fallback id is taken as given, without trimming.
    if (entry.id.isEmpty())
        entry.id = fallbackId.value_or(_firstId);
    entry.description = _cut(description.trimmed(), _descriptionLimit);
    entry.server = normalizeServer(server);
    entry.useHttps = useHttps;
    return entry;
}

QJsonObject ApiConfiguration::toJson() const
{
    const ApiConfiguration entry = normalized();
    return QJsonObject{
        {"id", entry.id},
        {"description", entry.description},
        {"server", entry.server},
        {"useHttps", entry.useHttps},
    };
}

QString ApiConfiguration::apiUrl() const
{
    return (useHttps ? QStringLiteral("https") : QStringLiteral("http")) + QStringLiteral("://")
        + normalizeServer(server) + _servicePath;
}

QString ApiConfiguration::label() const
{
    const QString text = description.trimmed();
    return text.isEmpty() ? QStringLiteral("Configuração") : text;
}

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
            // Looks at the stored id, because ApiConfiguration::fromJson() has already replaced a
            // missing one with "api_1" and several entries would share it. If the first element is
            // a number and the second an object without an id, the second becomes "api_2".
            if (_text(object.value(QStringLiteral("id"))).value_or(QString()).trimmed().isEmpty())
                entry.id = QStringLiteral("api_%1").arg(position);
            entry = entry.normalized();
            if (!entry.server.isEmpty())
                entries.append(entry);
        }
    }
    if (entries.isEmpty()) {
        // Documents written before the server list held one address.
        auto address = _text(json.value(QStringLiteral("server")));
        // Only a null or missing "server" leads to "apiUrl"; an empty text goes on to the default
        // server below.
        if (!address)
            address = _text(json.value(QStringLiteral("apiUrl")));
        QString text = address.value_or(QString());
        if (text.isEmpty())
            text = BrevantConfig::defaultServer();
        entries.append(ApiConfiguration::fromUrl(text, QStringLiteral("POS"),
                                                 _flag(json.value(QStringLiteral("useHttps"))), _firstId));
    }
    config.apiConfigurations = entries;

    const auto activeId = _text(json.value(QStringLiteral("activeApiId")));
    // The first entry stands when the stored id is missing or matches none. When two entries share
    // the id, the earlier one wins.
    ApiConfiguration active = entries.first();
    for (const ApiConfiguration &entry : entries) {
        if (activeId && entry.id == *activeId) {
            active = entry;
            break;
        }
    }
    // The plain fields copy the chosen entry, and the id becomes that entry's own, so an unknown
    // stored id is replaced by one from the list.
    config.server = active.server;
    config.useHttps = active.useHttps;
    config.activeApiId = active.id;

    config.showUpdates = _flag(json.value(QStringLiteral("showUpdates")));
    config.allowBiometricLogin = _flag(json.value(QStringLiteral("allowBiometricLogin")));
    config.biometricLoginMode = _enum(json.value(QStringLiteral("biometricLoginMode")), config.biometricLoginMode);
    config.testCountry = _enum(json.value(QStringLiteral("testCountry")), config.testCountry);
    config.printerType = _enum(json.value(QStringLiteral("printerType")), config.printerType);
    config.printerPaperSize = _enum(json.value(QStringLiteral("printerPaperSize")), config.printerPaperSize);
    config.bluetoothPrinterName = _text(json.value(QStringLiteral("bluetoothPrinterName")));
    config.bluetoothPrinterMac = _text(json.value(QStringLiteral("bluetoothPrinterMac")));
    config.printerIp = _text(json.value(QStringLiteral("printerIp")));
    config.terminal = _enum(json.value(QStringLiteral("terminal")), config.terminal);
    config.aiMode = _enum(json.value(QStringLiteral("aiMode")), config.aiMode);
    config.aiModelProfile = _enum(json.value(QStringLiteral("aiModelProfile")), config.aiModelProfile);
    // A missing locale takes the initial "pt-PT" before the catalog normalizes it, so both cases
    // follow the same path.
    config.speechLocale = PosLocaleCatalog::normalizeConfiguredCode(
        _text(json.value(QStringLiteral("speechLocale"))).value_or(config.speechLocale));
    config.aiResource = _enum(json.value(QStringLiteral("aiResource")), config.aiResource);
    config.inputMode = _enum(json.value(QStringLiteral("inputMode")), config.inputMode);
    config.responseMode = _enum(json.value(QStringLiteral("responseMode")), config.responseMode);
    config.ttsVoiceName = _trimmedOrNone(json.value(QStringLiteral("ttsVoiceName")));
    config.ttsVoiceLocale = _trimmedOrNone(json.value(QStringLiteral("ttsVoiceLocale")));
    config.scaleComPort = _text(json.value(QStringLiteral("scaleComPort"))).value_or(QString());
    config.scaleBaudRate = _baudRate(json.value(QStringLiteral("scaleBaudRate")));
    config.scaleParity = _enum(json.value(QStringLiteral("scaleParity")), config.scaleParity);
    config.scaleProtocol = _enum(json.value(QStringLiteral("scaleProtocol")), config.scaleProtocol);
    return config;
}

QJsonObject AppConfig::toJson() const
{
    QJsonObject json;
    for (const auto &[key, value] : _fields(*this))
        json.insert(key, value);
    return json;
}

QByteArray AppConfig::toJsonText() const
{
    QList<std::pair<QString, QByteArray>> fields;
    for (const auto &[key, value] : _fields(*this)) {
        // The array built by _fields() is passed over and the entries are written again from the
        // list, because encoding their QJsonObject form would sort "description" before "id".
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
    return _objectText(fields);
}

AppConfig AppConfig::copyWith(const ApiChanges &changes) const
{
    // Each change is applied on its own: a new activeApiId does not alter server or useHttps, and
    // an id missing from the list is accepted, with activeApi() then falling back to the first
    // entry.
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
    // Done even when no change was given, so a copy can differ from its source if the source held
    // a locale that was not normalized.
    copy.speechLocale = normalizedConfiguredLocale();
    return copy;
}

QList<ApiConfiguration> AppConfig::normalizedApiConfigurations() const
{
    QList<ApiConfiguration> usable;
    for (const ApiConfiguration &entry : apiConfigurations) {
        if (!ApiConfiguration::normalizeServer(entry.server).isEmpty())
            usable.append(entry.normalized());
    }
    // The entry made here from the plain fields keeps the list from being empty, which activeApi()
    // needs for its first(). Its server may itself be empty, and isComplete() detects that.
    if (usable.isEmpty())
        usable.append(ApiConfiguration{_firstId, QStringLiteral("POS"), server, useHttps}.normalized());
    return usable;
}

ApiConfiguration AppConfig::activeApi() const
{
    const QList<ApiConfiguration> usable = normalizedApiConfigurations();
    // A blank or unknown id gives the first usable entry: with "api_1" and "api_2" in the list,
    // "api_3" leads to "api_1". Entry ids are already trimmed, so the wanted one is trimmed to
    // match.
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
    // False only when no entry in the list has a server and the plain server field normalizes to
    // nothing too.
    return !activeApi().server.trimmed().isEmpty();
}

bool AppConfig::isPrinterConfigured() const
{
    // Only the address for the selected printer type counts: with type ip, a stored Bluetooth
    // address does not make the printer configured. Blank text counts as no address, and the
    // format is not checked.
    const auto &address = printerType == PrinterType::bluetooth ? bluetoothPrinterMac : printerIp;
    return !address.value_or(QString()).trimmed().isEmpty();
}
