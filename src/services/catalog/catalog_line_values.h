#pragma once

#include "models/row.h"

#include <QString>
#include <QStringList>
#include <optional>

// The values of an article's component, compatible and industrialisation
// lines, read the same way by the list, the line editor and the check of a
// write against the list read again.
namespace CatalogLineValue {

// Set when the text, trimmed and in any case, is "1", "true", "sim" or
// "yes"; a missing flag is not set.
bool flag(const QString &text);
// NumberText::readCommaAsPoint: every comma a point, so "1.234,5" is none.
std::optional<double> number(const QString &text);
// A number cell: the number with `decimals` decimals in the current number
// format, any other text unchanged.
QString numberText(const QString &text, int decimals);
// What the line editor takes: 1 to `digits` digits, then optionally a comma
// or a point and 1 to `decimals` digits; nothing else.
bool validNumber(const QString &text, int digits, int decimals);
// Whether two numbers are the same decimal (2.5, 2,50 and 02.500 are), or,
// when either is no plain decimal, the same trimmed text.
bool sameNumber(const QString &sent, const QString &read);
// Whether a flag read back says what was sent, both read through flag().
bool sameFlag(const QString &held, const QString &sent);

} // namespace CatalogLineValue
