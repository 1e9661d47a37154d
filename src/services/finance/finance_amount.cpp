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
    // Most amounts need no normalising: read them in place.
    bool plain = true;
    for (QChar c : text)
        plain = plain && !c.isSpace() && c != u',';
    QString compact;
    if (!plain) {
        // QChar::isSpace also takes the no-break space.
        compact = text;
        compact.removeIf([](QChar c) { return c.isSpace(); });
        if (compact.contains(u',')) {
            compact.remove(u'.');
            compact.replace(u',', u'.');
        }
    }
    QStringView rest = plain ? QStringView(text) : QStringView(compact);
    if (rest.isEmpty())
        return 0;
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
