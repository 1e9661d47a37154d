#pragma once

#include "models/app_config.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// A back-end server offered on the sign-in screen. Always reached over https.
struct ApiConnection {
    QString id;
    QString description;
    QString server;

    // Like the settings' normalization, but also drops "/service.asmx/" and
    // does not trim after removing trailing slashes.
    static QString normalizeServer(const QString &text);
    // One connection of the older stored list; none when "id",
    // "description" or "server" is not a text.
    static std::optional<ApiConnection> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // "https://<server>/service.asmx".
    QUrl uri() const;

    bool operator==(const ApiConnection &other) const = default;
};

// The servers of the device settings as the sign-in screen offers them.
struct ConnectionConfig {
    QList<ApiConnection> connections;
    QString activeId;
    TestCountry testCountry = TestCountry::automatic;

    // The built-in server alone.
    static ConnectionConfig defaults();
    // The usable server entries of the settings, with their labels.
    static ConnectionConfig fromSettings(const AppConfig &settings);

    // From the device settings; without them, from the older stored list
    // (moved into the settings on that first read), else the defaults.
    // Throws when the store fails while reading the older list or moving it.
    static QCoro::Task<ConnectionConfig> load();
    // Merges the list into the stored device settings; every server entry
    // becomes https. Throws PreferenceStoreException when the store fails.
    QCoro::Task<> save() const;

    // The connection named by activeId, else the first.
    ApiConnection active() const;

    bool operator==(const ConnectionConfig &other) const = default;

    static const QString legacyPreferenceKey; // "brevant_connections"
};
