#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One back-end server of the device settings.
struct ApiConfiguration {
    QString id; // "api_1", "api_2" ...
    QString description; // at most 15 characters once normalized
    QString server; // host and optional path, no scheme, no "/service.asmx"
    bool useHttps = true;
    // Keys of a stored entry this program does not know, written back as read.
    QJsonObject otherKeys;

    // Blanks, a leading scheme, a closing "/service.asmx" (any case) and
    // trailing slashes removed.
    static QString normalizeServer(const QString &text);
    // An entry from a service address or a bare server. An http or https
    // address decides the scheme itself; anything else keeps useHttps.
    static ApiConfiguration fromUrl(const QString &address, const std::optional<QString> &description = std::nullopt,
                                    bool useHttps = true, const std::optional<QString> &id = std::nullopt);
    static ApiConfiguration fromJson(const QJsonObject &json);
    // A key an entry's own fields are read from.
    static bool isKnownKey(const QString &key);

    // Trimmed id (else fallbackId, else "api_1"), trimmed description cut
    // to 15 characters, normalized server.
    ApiConfiguration normalized(const std::optional<QString> &fallbackId = std::nullopt) const;
    // The normalized entry with a server that reads back as itself: reading
    // normalizes again and takes an address with a scheme apart, so a server
    // such as "https:host" or "/service.asmx" would come back as another.
    ApiConfiguration stored() const;
    // "id", "description", "server", "useHttps", from the stored entry, then
    // the other keys it was read with.
    QJsonObject toJson() const;

    // "https://server/service.asmx" (http when useHttps is off).
    QString apiUrl() const;
    // The trimmed description, or "Configuração" when blank.
    QString label() const;

    bool operator==(const ApiConfiguration &other) const = default;
};
