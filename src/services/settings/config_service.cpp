/*
 * Keeps the whole AppConfig as one JSON text in the preference store. load turns a store
 * exception, a blank text, malformed JSON and a non-object alike into an empty optional, while
 * save throws, so a caller learns of a failed write but not of a failed read.
 */
#include "services/settings/config_service.h"

#include "platform/preference_store.h"

#include <QJsonDocument>
#include <QJsonParseError>

const QString ConfigService::preferenceKey = QStringLiteral("app_config");

QCoro::Task<std::optional<AppConfig>> ConfigService::load()
{
    std::optional<QString> text;
    try {
        auto store = PreferenceStore::instance();
        text = co_await store->getString(preferenceKey);
    } catch (const std::exception &) {
        // Unreadable settings are no settings; callers start from defaults.
        co_return std::nullopt;
    }
    if (!text || text->trimmed().isEmpty())
        co_return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    co_return AppConfig::fromJson(document.object());
}

// Replaces the entire stored text, so a caller that changes a few settings must load and merge
// first.
QCoro::Task<> ConfigService::save(AppConfig config)
{
    auto store = PreferenceStore::instance();
    const bool written = co_await store->setString(preferenceKey, QString::fromUtf8(config.toJsonText()));
    if (!written)
        throw PreferenceStoreException("the settings were not written");
}
