/*
 * Reads decimal texts under several rules for what a comma and a point mean. The readers bring the
 * text to a form with a point as decimal mark and hand it to _finite, the one place where a double
 * is made. The rewriting steps do not check characters, so bad input is refused by that conversion
 * or by a pattern matched beforehand.
 */
#include "support/number_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

std::optional<double> _finite(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool _blank(QStringView text)
{
    return text.trimmed().isEmpty();
}

QString _commaAsPoint(QStringView text)
{
    QString point = text.trimmed().toString();
    point.replace(u',', u'.');
    return point;
}

} // namespace

namespace NumberText {

QString plainForm(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            plain.append(c);
    }
    if (plain.isEmpty())
        return QStringLiteral("0");
    const qsizetype lastPoint = plain.lastIndexOf(u'.');
    const qsizetype lastComma = plain.lastIndexOf(u',');
    if (lastPoint >= 0 && lastComma >= 0) {
        // The mark that comes last survives: "1.234,50" loses its point and then has its comma
        // replaced, while "1,234.50" loses its comma and leaves nothing to replace.
        plain.remove(lastComma > lastPoint ? u'.' : u',');
        plain.replace(u',', u'.');
    } else if (lastComma >= 0) {
        // Several commas become several points, so "1,234,567" turns into "1.234.567", which
        // _finite refuses.
        plain.replace(u',', u'.');
    }
    return plain;
}

std::optional<double> read(QStringView text)
{
    // Most values come plain: no blank and no comma to rewrite.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c == u',' || c.isSpace(); });
    if (plain)
        return text.isEmpty() ? std::nullopt : _finite(text);
    if (_blank(text))
        return std::nullopt;
    return _finite(plainForm(text));
}

QString commaDecimalForm(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    appendCommaDecimal(text, plain);
    return plain.isEmpty() ? QStringLiteral("0") : plain;
}

std::optional<double> readCommaDecimal(QStringView text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    const QString plain = commaDecimalForm(text);
    if (!shape.match(plain).hasMatch())
        return std::nullopt;
    return _finite(plain);
}

std::optional<double> readCommaAsPoint(QStringView text)
{
    if (_blank(text))
        return std::nullopt;
    return _finite(_commaAsPoint(text));
}

std::optional<QString> pointText(QStringView text)
{
    if (_blank(text))
        return std::nullopt;
    QString point = _commaAsPoint(text);
    if (!_finite(point))
        return std::nullopt;
    // Returns the checked text rather than the number, so the typed digits stay: "12,50" goes out
    // as "12.50".
    return point;
}

std::optional<double> readWithPoint(QStringView text)
{
    return _finite(text.trimmed());
}

std::optional<double> readGrouped(QStringView text)
{
    // Each group needs exactly three digits, so "1.234" reads as 1234 but "1.5" does not match and
    // reads as 1.5.
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})+(,\\d+)?$"));
    const QStringView trimmed = text.trimmed();
    if (!grouped.match(trimmed.toString()).hasMatch())
        return readCommaAsPoint(trimmed);
    QString plain = trimmed.toString();
    plain.remove(u'.');
    return readCommaAsPoint(plain);
}

} // namespace NumberText
