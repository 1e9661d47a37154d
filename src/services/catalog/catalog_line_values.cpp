/*
 * Reads the flag and number texts of catalog lines, formats them for a cell and compares what was
 * sent with what was read back, where numbers are matched as normalised text and not as doubles,
 * so no rounding takes part.
 */
#include "services/catalog/catalog_line_values.h"

#include "support/number_text.h"
#include "texts/bv_number_format.h"

#include <QRegularExpression>

namespace CatalogLineValue {

bool flag(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim" || value == u"yes";
}

std::optional<double> number(const QString &text)
{
    return NumberText::readCommaAsPoint(text);
}

QString numberText(const QString &text, int decimals)
{
    const std::optional<double> value = number(text);
    return value ? bvFormatNumber(*value, decimals) : text;
}

bool validNumber(const QString &text, int digits, int decimals)
{
    // With 3 digits and 2 decimals, "123,45" passes while "1234", "1.234" and ".5" do not.
    const QRegularExpression pattern(
        QStringLiteral("^[0-9]{1,%1}([.,][0-9]{1,%2})?$").arg(digits).arg(decimals));
    return pattern.match(text.trimmed()).hasMatch();
}

namespace {

// A plain decimal without leading zeros in its whole part or trailing zeros
// in its fraction, or nothing.
std::optional<QString> _plain(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)(?:[.,]([0-9]*))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString whole = match.captured(1);
    QString fraction = match.captured(2);
    // "02.500" becomes whole "2" and fraction "5", giving "2.5"; "000" stops at its last digit and
    // stays "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

} // namespace

bool sameNumber(const QString &sent, const QString &read)
{
    if (sent.trimmed() == read.trimmed())
        return true;
    // A sign keeps a text from being plain, so "-2,5" and "-2,50" differ here.
    const std::optional<QString> a = _plain(sent);
    const std::optional<QString> b = _plain(read);
    return a && b && *a == *b;
}

bool sameFlag(const QString &held, const QString &sent)
{
    return flag(held) == flag(sent);
}

} // namespace CatalogLineValue
