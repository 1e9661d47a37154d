/*
 * Turns amount texts into scaled integers and back without floating point. Reading sends the text
 * through NumberText::plainForm, splits it at the sign and the point, and leaves the digits to
 * scaleDigits, where range and rounding are decided. Writing goes through formatScaled, whose
 * output the other formatters adjust. The two double readers take NumberText::read instead, so
 * their results have a double's precision.
 */
#include "support/money_text.h"

#include "support/number_text.h"

#include <iterator>
#include <limits>

namespace MoneyText {

namespace {

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' gives no
// digit value.
bool _asciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// magnitude * 10 + digit, nothing past `limit`.
std::optional<quint64> _pushDigit(quint64 magnitude, QChar c, quint64 limit)
{
    const unsigned digit = c.unicode() - '0';
    // Divides instead of multiplying, so the test itself cannot overflow. With limit
    // 9223372036854775807 and magnitude 922337203685477580, a 7 still passes and an 8 is refused.
    if (magnitude > (limit - digit) / 10)
        return std::nullopt;
    return magnitude * 10 + digit;
}

} // namespace

std::optional<qint64> scaleDigits(bool negative, QStringView whole, QStringView fraction, int decimals)
{
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // The magnitude is unsigned so that the most negative qint64, one past
    // the largest positive one, fits too.
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    const quint64 limit = negative ? largest + 1 : largest;
    quint64 magnitude = 0;
    for (QChar c : whole) {
        const auto next = _asciiDigit(c) ? _pushDigit(magnitude, c, limit) : std::nullopt;
        if (!next)
            return std::nullopt;
        magnitude = *next;
    }
    // A missing fraction digit counts as zero: "1,5" with two decimals goes 1, 15, 150.
    for (int i = 0; i < decimals; ++i) {
        const QChar c = i < fraction.size() ? fraction[i] : QChar(u'0');
        const auto next = _asciiDigit(c) ? _pushDigit(magnitude, c, limit) : std::nullopt;
        if (!next)
            return std::nullopt;
        magnitude = *next;
    }
    // Half away from zero on the first dropped digit; the rest must be digits.
    for (qsizetype i = decimals; i < fraction.size(); ++i) {
        if (!_asciiDigit(fraction[i]))
            return std::nullopt;
    }
    // The sign is applied only at the end, so rounding up the magnitude moves away from zero:
    // 1.005 with two decimals becomes 101 and -1.005 becomes -101. The loop above has already
    // refused anything but digits here.
    if (fraction.size() > decimals && fraction[decimals].unicode() >= '5') {
        if (magnitude == limit)
            return std::nullopt;
        ++magnitude;
    }
    // Two's complement wraps 2^63 to the most negative value.
    return negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
}

std::optional<qint64> readScaled(QStringView text, int decimals)
{
    // A blank text comes back as "0" and reads as zero, while a lone "-" leaves both parts empty
    // and is refused by scaleDigits. The views below point into this string, so it must outlive
    // them.
    const QString plain = NumberText::plainForm(text);
    QStringView rest(plain);
    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    const qsizetype point = rest.indexOf(u'.');
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    // Repeated marks of one kind are not taken as grouping: "1.234.567" gives nothing.
    if (fraction.contains(u'.'))
        return std::nullopt;
    return scaleDigits(negative, whole, fraction, decimals);
}

std::optional<qint64> readCents(QStringView text)
{
    return readScaled(text, 2);
}

qint64 readCentsOr0(QStringView text)
{
    return readCents(text).value_or(0);
}

std::optional<double> readNumberIfValid(QStringView text)
{
    // Blank reads as zero; long lists hold many blank amounts.
    if (text.trimmed().isEmpty())
        return 0.0;
    // NumberText::read gives nothing for a blank text, so the blank case has to be settled before
    // this call.
    return NumberText::read(text);
}

double readNumber(QStringView text)
{
    return readNumberIfValid(text).value_or(0);
}

QString formatScaled(qint64 value, int decimals, QChar decimalMark)
{
    // Written backwards into one buffer: called per row of long lists.
    Q_ASSERT(decimals >= 0 && decimals <= 18);
    const bool negative = value < 0;
    // Negated as unsigned, because the magnitude of the most negative qint64 fits no qint64.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    // At most 21 characters are used: 19 digits, the mark and the sign.
    char16_t buffer[48];
    qsizetype at = std::size(buffer);
    if (decimals > 0) {
        for (int i = 0; i < decimals; ++i) {
            buffer[--at] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        }
        buffer[--at] = decimalMark.unicode();
    }
    // Runs at least once, so there is a digit before the mark even when nothing is left: 5 cents
    // give "0,05".
    do {
        buffer[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        buffer[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(buffer + at), qsizetype(std::size(buffer)) - at);
}

QString formatCents(qint64 cents)
{
    return formatScaled(cents, 2);
}

QString formatAmount(QStringView text)
{
    return formatCents(readCentsOr0(text));
}

QString formatCentsWithPoint(qint64 cents)
{
    QString text = formatCents(cents);
    text.replace(u',', u'.');
    return text;
}

QString formatCentsGrouped(qint64 cents)
{
    QString text = formatCents(cents);
    const qsizetype first = cents < 0 ? 1 : 0;
    // Starts three digits left of the comma and works leftwards, so an insertion never shifts a
    // position still to come. "-1234,56" has 8 characters and gets its point at 2; "-123,45"
    // starts at 1, which is not past the sign, and stays as it is.
    for (qsizetype at = text.size() - 6; at > first; at -= 3)
        text.insert(at, u'.');
    return text;
}

} // namespace MoneyText
