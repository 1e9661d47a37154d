#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// One line of text for a map search: the parts trimmed, empty ones and
// repeats (ignoring case) left out, joined by ", ".
QString buildEntityMapAddress(const QStringList &parts);

// The same line from an address record: "street number", complement,
// locality, "postal-code postal-description", municipality, state, country.
QString buildEntityPostalMapAddress(const QString &street, const QString &doorNumber, const QString &complement,
                                    const QString &locality, const QString &postalCode,
                                    const QString &postalDescription, const QString &municipality, const QString &state,
                                    const QString &country);

// The map service's page for an address: https on the configured host,
// path "/maps", query "q" (the trimmed address) then "output" "embed", in
// UTF-8 percent escapes with a space as "+".
QUrl entityGoogleMapsUri(const QString &address);

// The same search as a full page of the map service, for the browser: the
// query "q" alone.
QUrl entityMapSearchUri(const QString &address);

// The page that shows an address's map, with no other markup: the HTML5
// doctype, a head with only the viewport, and a body with no margin holding
// only an iframe titled "Morada da entidade" on entityGoogleMapsUri of the
// address (HTML-escaped) that fills it.
QString entityMapPage(const QString &address);
