#pragma once

#include "models/row.h"

#include <QString>
#include <QStringList>
#include <optional>

// Numbers typed in an article, and the checks an article's values pass
// before a save. Messages are Portuguese source texts; callers translate them
// when they show them. Nothing here throws.

// A number typed in Portuguese (1.234,56) or English (1234.56) form, read by
// NumberText::readCommaDecimal: blanks anywhere are ignored, a blank text is
// 0, anything else that is not exactly a number is none. With a comma every
// point groups, so 1,2.3 is 1.23; without one a point is the decimal mark,
// so 1.500 is 1.5.
std::optional<double> catalogNumber(const QString &text);

namespace CatalogKeys {

// The 40 keys of the article's Extended section; every other key is Base.
const QStringList &extended();
bool isExtended(QStringView key);
// The Extended keys without the flags Mono and Estoque: the text fields a
// service article leaves out.
const QStringList &extendedTexts();
// The 23 numbers of the Extended section.
const QStringList &extendedNumbers();
// Keys that catalogFieldError checks.
bool isValidatedNumber(QStringView key);
// Keys whose changes compare as numbers.
bool comparesAsNumber(QStringView key);

} // namespace CatalogKeys

// The message one field's text deserves, or none (also for keys that are
// not validated numbers).
std::optional<QString> catalogFieldError(const QString &key, const QString &text);

// The stock limits: Mínimo <= Ponto de Encomenda < Máximo, or all three 0.
std::optional<QString> catalogStockError(const Row &values);

// The first message of the values, in their order; a service article skips
// its Extended numbers and the stock limits.
std::optional<QString> catalogSaveError(const Row &values, bool service);
