#include "services/finance/finance_amount.h"

#include "support/money_text.h"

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

std::optional<qint64> readFinanceAmount(const QString &text, int decimals, int maxFraction)
{
    // QChar::isSpace also takes the no-break space.
    QString compact = text;
    compact.removeIf([](QChar c) { return c.isSpace(); });
    if (compact.isEmpty())
        return 0;
    if (compact.contains(u',')) {
        compact.remove(u'.');
        compact.replace(u',', u'.');
    }
    QStringView rest(compact);
    const bool negative = rest.startsWith(u'-');
    if (rest.startsWith(u'-') || rest.startsWith(u'+'))
        rest = rest.mid(1);
    const qsizetype point = rest.indexOf(u'.');
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    const bool fractionFits = point < 0 || (_allDigits(fraction) && (maxFraction <= 0 || fraction.size() <= maxFraction));
    if (!_allDigits(whole) || !fractionFits)
        return std::nullopt;
    return MoneyText::scaleDigits(negative, whole, fraction, decimals);
}
