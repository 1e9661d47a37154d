/*
 * Splits an address text into street, postal code and place. Text of several lines is cut at its
 * last line if that starts with a code; a single line is tried as code and place, then as street,
 * Portuguese code and place. Lines that fit no pattern go into the street.
 */
#include "registered_address.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A line that starts with a postal code and names a place after it:
// "4700-100 Braga", "28013 Madrid", "L-1234 Luxembourg".
const QRegularExpression &_postalLine()
{
    // The place must start with a non-digit, so "4700 100" does not match.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4}-\d{3}|\d{4,5}|[A-Z]{1,2}-\d{4,5})\s+(\D.*)$)"));
    return pattern;
}

// On one line only a Portuguese code is unambiguous enough to cut at.
const QRegularExpression &_inlinePostal()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(.*\S)[\s,]+(\d{4}-\d{3})\s+(\D.*)$)"));
    return pattern;
}

// The inline pattern leaves a comma with the street: "Rua A 7, 4700-100 Braga" captures "Rua A
// 7,".
QString _trimmedStreet(QString street)
{
    street = street.trimmed();
    while (street.endsWith(u','))
        street.chop(1);
    return street.trimmed();
}

} // namespace

RegisteredAddress RegisteredAddress::split(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const QString simplified = line.simplified();
        // Dropping blank and "-" lines first lets the last real line be tested for the code.
        if (!simplified.isEmpty() && simplified != u"-")
            lines.append(simplified);
    }
    if (lines.isEmpty())
        return {};
    if (lines.size() > 1) {
        const QRegularExpressionMatch match = _postalLine().match(lines.last());
        if (match.hasMatch()) {
            lines.removeLast();
            return {_trimmedStreet(lines.join(QStringLiteral(", "))), match.captured(1), match.captured(2).trimmed()};
        }
        return {lines.join(QStringLiteral(", ")), {}, {}};
    }
    if (const QRegularExpressionMatch place = _postalLine().match(lines.first()); place.hasMatch())
        return {{}, place.captured(1), place.captured(2).trimmed()};
    const QRegularExpressionMatch match = _inlinePostal().match(lines.first());
    if (match.hasMatch())
        return {_trimmedStreet(match.captured(1)), match.captured(2), match.captured(3).trimmed()};
    return {lines.first(), {}, {}};
}
