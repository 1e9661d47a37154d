/*
 * Presents the back-end servers of the device settings as a list with one active entry, and writes
 * changes back. Data passes from AppConfig to ConnectionConfig through fromSettings and back
 * through _save, with ConfigService doing the storage. load tries the settings, then the older
 * JSON list, which it copies into the settings through _save, and at last the built-in server.
 */
#include "services/settings/connection_config.h"

#include "support/brevant_config.h"
#include "platform/preference_store.h"
#include "services/settings/config_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace {

ApiConnection _defaultConnection()
{
    return {QStringLiteral("api_1"), QStringLiteral("POS"), BrevantConfig::defaultServer()};
}

// The older list, or none when any part of it has the wrong shape.
std::optional<ConnectionConfig> _fromLegacy(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    const QJsonValue list = json.value(QStringLiteral("connections"));
    const QJsonValue activeId = json.value(QStringLiteral("activeId"));
    if (!list.isArray() || !activeId.isString())
        return std::nullopt;

    ConnectionConfig config;
    for (const QJsonValue &element : list.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const auto connection = ApiConnection::fromJson(element.toObject());
        if (!connection)
            return std::nullopt;
        config.connections.append(*connection);
    }
    config.activeId = activeId.toString();
    // The country is the lenient member: a name that is not recognised gives automatic, whereas
    // one malformed connection or a missing activeId rejects the whole list.
    config.testCountry = AppEnums::fromName<TestCountry>(json.value(QStringLiteral("testCountry")).toString())
                             .value_or(TestCountry::automatic);
    return config;
}

// Loads the stored settings and merges into them, because ConfigService::save replaces everything
// at once. The config is taken by value so that the coroutine owns it across its awaits and the
// caller's object may go away meanwhile.
QCoro::Task<> _save(ConnectionConfig config)
{
    ConfigService service;
    std::optional<AppConfig> stored = co_await service.load();
    const AppConfig settings = stored.value_or(AppConfig());

    QList<ApiConfiguration> entries;
    for (const ApiConnection &connection : config.connections)
        entries.append({connection.id, connection.description, connection.server, true});
    // server repeats the address of the active entry. active() falls back to the first entry or
    // the built-in one, so there is a connection to take it from even when activeId matches
    // nothing.
    const AppConfig merged = settings.copyWith({
        .activeApiId = config.activeId,
        .apiConfigurations = entries,
        .server = config.active().server,
        .useHttps = true,
        .testCountry = config.testCountry,
    });
    co_await service.save(merged);
}

} // namespace

const QString ConnectionConfig::legacyPreferenceKey = QStringLiteral("brevant_connections");

// --- ApiConnection

QString ApiConnection::normalizeServer(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression servicePath(QStringLiteral("/service\\.asmx/?$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString server = text.trimmed();
    server.remove(scheme);
    server.remove(servicePath);
    while (server.endsWith(u'/'))
        server.chop(1);
    return server;
}

std::optional<ApiConnection> ApiConnection::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value(QStringLiteral("id"));
    const QJsonValue description = json.value(QStringLiteral("description"));
    const QJsonValue server = json.value(QStringLiteral("server"));
    if (!id.isString() || !description.isString() || !server.isString())
        return std::nullopt;
    return ApiConnection{id.toString(), description.toString(), server.toString()};
}

QJsonObject ApiConnection::toJson() const
{
    return QJsonObject{
        {"id", id},
        {"description", description},
        {"server", normalizeServer(server)},
    };
}

QUrl ApiConnection::uri() const
{
    // Normalizing here lets server hold a full pasted address without doubling the scheme or the
    // path.
    return QUrl(QStringLiteral("https://") + normalizeServer(server) + QStringLiteral("/service.asmx"));
}

// --- ConnectionConfig

ConnectionConfig ConnectionConfig::defaults()
{
    ConnectionConfig config;
    config.connections = {_defaultConnection()};
    config.activeId = QStringLiteral("api_1");
    return config;
}

ConnectionConfig ConnectionConfig::fromSettings(const AppConfig &settings)
{
    ConnectionConfig config;
    for (const ApiConfiguration &entry : settings.normalizedApiConfigurations())
        config.connections.append({entry.id, entry.label(), entry.server});
    config.activeId = settings.activeApi().id;
    config.testCountry = settings.testCountry;
    return config;
}

QCoro::Task<ConnectionConfig> ConnectionConfig::load()
{
    ConfigService service;
    const std::optional<AppConfig> settings = co_await service.load();
    if (settings)
        co_return fromSettings(*settings);

    auto store = PreferenceStore::instance();
    const std::optional<QString> legacy = co_await store->getString(legacyPreferenceKey);
    if (!legacy)
        co_return defaults();
    std::optional<ConnectionConfig> config = _fromLegacy(*legacy);
    // A malformed or empty older list gives the defaults without writing anything, so the settings
    // stay absent and the next load looks at the older list again.
    if (!config || config->connections.isEmpty())
        co_return defaults();
    // Moved into the settings once; the older preference stays but is no
    // longer read, because the settings now exist.
    co_await _save(*config);
    co_return ConnectionConfig(*config);
}

QCoro::Task<> ConnectionConfig::save() const
{
    return _save(*this);
}

// With ids api_1 and api_2 and activeId "api_9" this gives api_1. If an id occurs twice, the
// earlier entry wins.
ApiConnection ConnectionConfig::active() const
{
    for (const ApiConnection &connection : connections) {
        if (connection.id == activeId)
            return connection;
    }
    return connections.isEmpty() ? _defaultConnection() : connections.first();
}
