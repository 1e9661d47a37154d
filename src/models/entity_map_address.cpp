/*
 * Turns an address record into one line of text, and such a line into map links and a small page
 * that embeds the map. Both links come from one builder and differ only in the embed item; the
 * page wraps the embed link.
 */
#include "models/entity_map_address.h"

#include "support/brevant_config.h"

#include <QUrlQuery>

namespace {

// Leaves no stray space when a half is missing: "Rua A" and "7" give "Rua A 7", but with an empty
// number just "Rua A".
QString _joined(const QString &first, const QString &second)
{
    const QString a = first.trimmed();
    const QString b = second.trimmed();
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + u' ' + b;
}

// A query value in its encoded form: every byte but the unreserved ones
// escaped, then spaces as "+", as web forms send them.
QString _formValue(const QString &value)
{
    QByteArray encoded = QUrl::toPercentEncoding(value);
    // A plus typed in the address is already "%2B" here, so only real spaces become "+".
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

QUrl _mapUrl(const QString &address, bool embed)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), _formValue(address.trimmed()));
    if (embed)
        query.addQueryItem(QStringLiteral("output"), QStringLiteral("embed"));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(BrevantConfig::mapHost());
    url.setPath(QStringLiteral("/maps"));
    url.setQuery(query);
    return url;
}

} // namespace

QString buildEntityMapAddress(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        const QString text = part.trimmed();
        if (text.isEmpty())
            continue;
        // The first spelling wins: "Braga" followed by "BRAGA" keeps "Braga".
        const bool repeated = std::any_of(kept.cbegin(), kept.cend(), [&text](const QString &other) {
            return other.compare(text, Qt::CaseInsensitive) == 0;
        });
        if (!repeated)
            kept.append(text);
    }
    return kept.join(QStringLiteral(", "));
}

QString buildEntityPostalMapAddress(const QString &street, const QString &doorNumber, const QString &complement,
                                    const QString &locality, const QString &postalCode,
                                    const QString &postalDescription, const QString &municipality, const QString &state,
                                    const QString &country)
{
    // The pairs are joined before repeats are dropped, so door number "7" survives a complement
    // "7": "Rua A 7, 7".
    return buildEntityMapAddress({_joined(street, doorNumber), complement, locality,
                                  _joined(postalCode, postalDescription), municipality, state, country});
}

QUrl entityGoogleMapsUri(const QString &address)
{
    return _mapUrl(address, true);
}

QUrl entityMapSearchUri(const QString &address)
{
    return _mapUrl(address, false);
}

QString entityMapPage(const QString &address)
{
    // The encoded link is plain ASCII, so Latin-1 loses nothing. Escaping turns the "&" before
    // "output" into "&amp;" for the attribute.
    const QString source = QString::fromLatin1(entityGoogleMapsUri(address).toEncoded()).toHtmlEscaped();
    // One arg call fills "%1" without scanning the inserted link; a second, chained call could
    // take an escape such as "%2C" for a placeholder.
    return QStringLiteral("<!DOCTYPE html><html><head>"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                          "</head><body style=\"margin:0\">"
                          "<iframe title=\"Morada da entidade\" src=\"%1\" "
                          "style=\"border:0;width:100%;height:100vh\"></iframe>"
                          "</body></html>")
        .arg(source);
}
