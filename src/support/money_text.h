#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// The client's one reader and writer of money and quantity texts. Amounts
// travel as text with a comma or a point as decimal mark; with both present,
// the last one is the decimal mark and the other groups thousands
// ("1.234,50" and "1,234.50" are both 1234.50). Reading is exact: digits are
// never passed through a floating-point number.
namespace MoneyText {

// The amount in whole cents, rounded half away from zero; nothing when the
// text is not a number. Spaces are ignored; an empty text is 0.
std::optional<qint64> readCents(QStringView text);
// As readCents, with 0 for a text that is not a number (the point of sale's
// tolerant reading).
qint64 readCentsOr0(QStringView text);
// The value scaled by 10^decimals (quantities in thousandths with 3).
std::optional<qint64> readScaled(QStringView text, int decimals);
// The exact integer core of every reader: ASCII digits of the whole part and
// of the fraction, scaled by 10^decimals and rounded half away from zero on
// the first dropped digit (later digits are only checked to be digits).
// Nothing when a character is not an ASCII digit, when both parts are empty
// or when the value does not fit a qint64.
std::optional<qint64> scaleDigits(bool negative, QStringView whole, QStringView fraction, int decimals);
// The value as a double, 0 when it is not a number.
double readNumber(QStringView text);
// As readNumber, with nothing when the text is not a number (an empty text
// is still 0).
std::optional<double> readNumberIfValid(QStringView text);

// "12,50", "0,00", "-3,10": two decimals, a comma, no grouping. The form of
// money on paper (receipts, tickets, reports) and in records.
QString formatCents(qint64 cents);
// An amount text in that form: "1.234,5" and "1 234,5" give "1234,50", a
// text that is no number "0,00".
QString formatAmount(QStringView text);
// "12.50": the same with a point, as requests send amounts.
QString formatCentsWithPoint(qint64 cents);
// "-1.234,56": a comma, thousands grouped with points, whatever the
// language; the form the finance screens write into their amount inputs.
QString formatCentsGrouped(qint64 cents);
// A value scaled by 10^decimals, written with exactly that many decimals
// and the given mark, no grouping ("1,500" for 1500 thousandths).
QString formatScaled(qint64 value, int decimals, QChar decimalMark = u',');

} // namespace MoneyText
