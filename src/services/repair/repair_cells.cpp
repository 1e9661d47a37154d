#include "services/repair/repair_cells.h"

#include "services/repair/service_order_rules.h"
#include "support/number_text.h"
#include "texts/bv_number_format.h"

#include <QRegularExpression>

namespace {

// Year, month, day, then optionally a "T" or a blank and hours and minutes.
const QRegularExpression &_pattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2}))?"));
    return pattern;
}

} // namespace

namespace RepairCells {

QString day(const QString &text)
{
    return ServiceOrderRules::displayDate(text);
}

QString dayAndTime(const QString &text)
{
    const QRegularExpressionMatch match = _pattern().match(text);
    if (!match.hasMatch())
        return text;
    const QString shown = day(text);
    const QString hour = match.captured(4);
    const QString minute = match.captured(5);
    if (hour.isEmpty() || (hour == u"00" && minute == u"00"))
        return shown;
    return shown + u' ' + hour + u':' + minute;
}

QString tableCell(const QString &name, const QString &text, bool money)
{
    if (name == u"Data" || name == u"Inicio" || name == u"Fim")
        return dayAndTime(text);
    // The server's point form only: a text in any other form shows as it
    // came, so "12,50" is never taken for something it is not.
    const bool quantity = name == u"Quantidade";
    if (!money && !quantity)
        return text;
    const std::optional<double> number = NumberText::readWithPoint(text);
    return number ? bvFormatNumber(*number, quantity ? 3 : 2) : text;
}

} // namespace RepairCells
