#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The checks and display texts of the document screens: dates, times, line
// numbers, payment inputs and the cancellation reason.
namespace DocumentRules {

// yyyy-MM-dd, a real calendar date, nothing after it; "Obrigatório" for an
// empty required one. Translated.
std::optional<QString> dateError(const QString &text, bool required);
// hh:mm or hh:mm:ss on the 24-hour clock; empty passes. Translated.
std::optional<QString> timeError(const QString &text);

struct NumberRule {
    int integerDigits;
    int decimalDigits;
    bool required = false;
    bool nonZero = false;
    bool percentage = false;
};
// The line fields' rules by key (`Quantidade`, `Preco`, `Desconto`).
const NumberRule &lineRule(const QString &key);
// The first rule a number text breaks, translated; none when it keeps them.
std::optional<QString> decimalError(const QString &text, const NumberRule &rule);

// An amount or quantity text read for display; none when it is not a number.
std::optional<double> displayNumber(const QString &text);
// The absolute value with two decimals in the interface's number format;
// "—" when it is not a number.
QString displayPositive(const QString &text);
// A number cell of the editor's tables: the number in the interface's
// format at `decimals` when the text reads as one, the text as received when
// not, "—" when it is blank.
QString numberCell(const QString &text, int decimals);
// The product column's title and the delete button's tooltip in a language.
QString lineProductTitle(const QString &languageCode);
QString deleteLineTooltip(const QString &languageCode);

// The company header's HTML as plain lines: line-break and block-end tags
// become line breaks, other tags blanks, blank lines dropped.
QStringList plainHeaderLines(const QString &html);

// The payment inputs a payment save needs: a date, a non-zero amount, a
// method, a deposit number of at most 50 characters.
bool paymentInputsValid(const QString &date, const QString &amount, const QString &method, const QString &deposit);

// A cancellation reason takes 5 to 50 characters once trimmed.
constexpr int reasonMinimum = 5;
constexpr int reasonMaximum = 50;
bool reasonAccepted(const QString &reason);

} // namespace DocumentRules
