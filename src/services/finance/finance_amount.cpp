/*
 * Reads typed or received amounts into scaled integers and adds or subtracts them without
 * overflow. A text is normalised to point form when needed, split into sign, whole part and
 * fraction, checked digit by digit, and then scaled by MoneyText. An empty optional means failure,
 * so callers must tell it apart from a zero.
 */
#include "services/finance/finance_amount.h"

#include "support/money_text.h"
#include "support/number_text.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {

bool _digit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool _allDigits(QStringView text)
{
    for (QChar c : text) {
        if (!_digit(c))
            return false;
    }
    return !text.isEmpty();
}

} // namespace

std::optional<qint64> readFinanceAmount(QStringView text, int decimals, int maxFraction)
{
    // Most amounts need no normalising: read them in place. The others are
    // normalised on the stack, as lists read one or two per row.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c == u','; });
    QVarLengthArray<QChar, 64> compact;
    if (!plain)
        NumberText::appendCommaDecimal(text, compact);
    QStringView rest = plain ? text : QStringView(compact.constData(), compact.size());
    // A text with nothing left after normalising counts as zero, not as a failure; a lone sign is
    // refused further down because its whole part has no digits.
    if (rest.isEmpty())
        return 0;
    const bool negative = rest.startsWith(u'-');
    if (rest.startsWith(u'-') || rest.startsWith(u'+'))
        rest = rest.mid(1);
    const qsizetype point = rest.indexOf(u'.');
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    // Too many fraction digits refuse the text instead of being rounded away: with maxFraction 2,
    // "1.234" gives nothing, while "1.23" with decimals 2 gives 123.
    const bool fractionFits = point < 0 || (_allDigits(fraction) && (maxFraction <= 0 || fraction.size() <= maxFraction));
    if (!_allDigits(whole) || !fractionFits)
        return std::nullopt;
    return MoneyText::scaleDigits(negative, whole, fraction, decimals);
}

std::optional<qint64> addAmounts(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<qint64> subtractAmounts(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return std::nullopt;
    return difference;
}
