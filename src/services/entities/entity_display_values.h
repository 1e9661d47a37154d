#pragma once

#include "models/entity_color.h"
#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// What the entity display controls read from an entity row. Missing keys
// count as empty; every value is trimmed.
namespace EntityDisplayValues {

// The first value among the keys that is not blank, trimmed; else empty.
QString value(const Row &row, std::initializer_list<QStringView> keys);
// The parts that are not empty, joined by the separator.
QString joinNonEmpty(std::initializer_list<QString> parts, QStringView separator);

QString code(const Row &row); // "Codigo", "Entidade"
QString name(const Row &row); // "Descricao", "Nome"
std::optional<EntityColor> color(const Row &row); // "Cor", any case
// "Morada1"/"Morada"/"Endereco", "Numero", "Morada2", joined by ", ".
QString addressLine(const Row &row);
// "Codigo_Postal" and "Localidade"/"Descricao_Postal"/"Municipio_Descricao",
// joined by a space.
QString locality(const Row &row);
// The same two written onto the end of `out`, for lists that put a text
// together for each of many rows without the joined texts between.
void appendAddressLine(const Row &row, QString &out);
void appendLocality(const Row &row, QString &out);
QString countryCode(const Row &row); // "Pais", upper case
QString countryName(const Row &row); // "Pais_Descricao", "Pais"
QString taxNumber(const Row &row); // "Contribuinte"

// The names the values above are read from, each in the order tried; the
// address line and the locality by their parts, each part the first of
// its names that is not blank.
const QStringList &codeNames();
const QStringList &nameNames();
const QStringList &taxNumberNames();
const QList<QStringList> &addressLineNames();
const QList<QStringList> &localityNames();

// The same values read in place, for lists that read many rows: valid while
// the row lives unchanged.
QStringView valueView(const Row &row, std::initializer_list<QStringView> keys);
QStringView valueView(const Row &row, const QStringList &keys);
QStringView codeView(const Row &row);
QStringView nameView(const Row &row);
QStringView taxNumberView(const Row &row);

// The country codes that have a flag image: ISO 3166-1 alpha-2 but for BQ,
// CW, SS and SX, with the withdrawn AN and CS.
const QStringList &flagCodes();
// The flag image of a country code (upper case), or empty when it has none
// (then the code shows as text, "EL" too).
QString flagAsset(const QString &countryCode);

// A status column: "1"/"true" true, "0"/"false" false (trimmed, any case),
// anything else, or nothing, none.
std::optional<bool> statusFlag(const QString &text);

struct StatusIcon {
    QString asset; // ":/assets/entity_status/..."
    QString text; // tooltip and accessible name, in the interface language
};

// The eight status texts in the interface language: the catalogue's
// translations of the Portuguese texts when it knows them, else a built-in
// table for pt, en, es, fr, de, it and nl (English for other languages).
QStringList statusTexts();
// The icons for open documents, unpaid or overdue documents, and the time
// without invoicing, in that order; each only when its columns say.
QList<StatusIcon> statusIcons(const Row &row);

} // namespace EntityDisplayValues
