/*
 * Turns typed addresses and stored JSON into server entries, and entries back into JSON and the
 * address to call. Reading runs from fromJson through fromUrl to normalized; writing runs from
 * toJson through stored, which repeats the reading until the server stays the same. The server
 * field is meant to hold neither scheme nor service path, because apiUrl puts both around it. The
 * member functions that clean an entry return a new one and leave their own object as it was.
 */
#include "models/api_configuration.h"

#include "support/brevant_config.h"
#include "support/json_support.h"

#include <QJsonValue>
#include <QUrl>

namespace {

const QString _servicePath = QStringLiteral("/service.asmx");
const QString _firstId = QStringLiteral("api_1");
const int _descriptionLimit = 15;

// The first n UTF-16 units, never ending inside a surrogate pair.
QString _cut(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    int size = limit;
    // With 14 letters and an emoji (16 units), unit 15 is the first half of the pair, so 14 units
    // are kept.
    if (text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

QString _withoutScheme(const QString &text)
{
    for (const QString &scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return text.mid(scheme.size());
    }
    return text;
}

QString _withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Only a stored false switches a flag off; a missing key, null or a text counts as true.
bool _flag(const QJsonValue &value)
{
    return value.isBool() ? value.toBool() : true;
}

} // namespace

QString ApiConfiguration::normalizeServer(const QString &text)
{
    QString server = _withoutScheme(text.trimmed());
    if (server.endsWith(_servicePath, Qt::CaseInsensitive))
        server.chop(_servicePath.size());
    return _withoutTrailingSlashes(server).trimmed();
}

ApiConfiguration ApiConfiguration::fromUrl(const QString &address, const std::optional<QString> &description,
                                           bool useHttps, const std::optional<QString> &id)
{
    QString server = address.trimmed();
    bool secure = useHttps;
    const QUrl url(server, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // A bare "shop:8080" parses with "shop" as its scheme, so only http and https are taken apart;
    // other text goes on whole.
    if (url.isValid() && (scheme == u"http" || scheme == u"https")) {
        secure = scheme == u"https";
        server = url.host() + url.path(QUrl::FullyEncoded);
    }

    ApiConfiguration entry;
    entry.id = id ? id->trimmed() : QString();
    if (entry.id.isEmpty())
        entry.id = _firstId;
    entry.description = description ? description->trimmed() : QString();
    if (entry.description.isEmpty())
        entry.description = QStringLiteral("POS");
    entry.server = normalizeServer(server);
    // Only reading fills in the default server; normalized leaves an empty one empty, which lets
    // callers notice it.
    if (entry.server.isEmpty())
        entry.server = BrevantConfig::defaultServer();
    entry.useHttps = secure;
    return entry.normalized();
}

ApiConfiguration ApiConfiguration::fromJson(const QJsonObject &json)
{
    QJsonValue address = json.value(QStringLiteral("server"));
    if (address.isNull() || address.isUndefined())
        address = json.value(QStringLiteral("apiUrl"));
    ApiConfiguration entry =
        fromUrl(JsonSupport::text(address).value_or(QString()),
                JsonSupport::text(json.value(QStringLiteral("description"))),
                _flag(json.value(QStringLiteral("useHttps"))), JsonSupport::text(json.value(QStringLiteral("id"))));
    for (auto it = json.begin(); it != json.end(); ++it) {
        // "apiUrl" counts as known though toJson does not write it: kept here, the old address
        // would be written back beside a changed server.
        if (!isKnownKey(it.key()))
            entry.otherKeys.insert(it.key(), it.value());
    }
    return entry;
}

bool ApiConfiguration::isKnownKey(const QString &key)
{
    return key == u"id" || key == u"description" || key == u"server" || key == u"useHttps" || key == u"apiUrl";
}

ApiConfiguration ApiConfiguration::normalized(const std::optional<QString> &fallbackId) const
{
    // Built field by field, so a new member must be copied here too or it is lost on reading and
    // writing.
    ApiConfiguration entry;
    entry.id = id.trimmed();
    if (entry.id.isEmpty())
        entry.id = fallbackId.value_or(_firstId);
    entry.description = _cut(description.trimmed(), _descriptionLimit);
    entry.server = normalizeServer(server);
    entry.useHttps = useHttps;
    entry.otherKeys = otherKeys;
    return entry;
}

ApiConfiguration ApiConfiguration::stored() const
{
    ApiConfiguration entry = normalized();
    // Each pass shortens the server or leaves it, so this ends quickly.
    for (int pass = 0; pass < 8; ++pass) {
        const ApiConfiguration read = fromUrl(entry.server, entry.description, entry.useHttps, entry.id).normalized();
        if (read.server == entry.server && read.useHttps == entry.useHttps)
            break;
        // Only these two are taken over, since fromUrl would turn a blank description into "POS".
        // "http:shop" with useHttps on becomes "shop" with it off, and the next pass finds no
        // change.
        entry.server = read.server;
        entry.useHttps = read.useHttps;
    }
    return entry;
}

QJsonObject ApiConfiguration::toJson() const
{
    const ApiConfiguration entry = stored();
    QJsonObject json = entry.otherKeys;
    json.insert(QStringLiteral("id"), entry.id);
    json.insert(QStringLiteral("description"), entry.description);
    json.insert(QStringLiteral("server"), entry.server);
    json.insert(QStringLiteral("useHttps"), entry.useHttps);
    return json;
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
