#pragma once

#include "models/row.h"
#include "services/values/lookup_values.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// The checks and display texts of the document screens: dates, times, line
// numbers, payment inputs and the cancellation reason.
namespace DocumentRules {

// yyyy-MM-dd, a real calendar date, nothing after it; "Obrigatório" for an
// empty required one. Translated.
std::optional<QString> dateError(const QString &text, bool required);
// hh:mm or hh:mm:ss on the 24-hour clock; empty passes. Translated.
std::optional<QString> timeError(const QString &text);

// Where the editor's pickers open. A date field's trimmed text read as
// yyyy-MM-dd, dd/MM/yyyy or "dd / MM / yyyy", else `today`; the range the
// date picker offers. A time field's hour and minute, the parts split at
// colons, each missing or unreadable one taken from `now`.
QDate pickerStartDate(const QString &text, const QDate &today);
inline const QDate pickerFirstDate{2000, 1, 1};
inline const QDate pickerLastDate{2100, 1, 1};
QTime pickerStartTime(const QString &text, const QTime &now);
// How a picked date and time are written.
QString pickedDateText(const QDate &date);
QString pickedTimeText(const QTime &time);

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
// Every text decimalError may give under the rule, translated: a screen
// keeps room for the longest before any shows.
QStringList decimalErrors(const NumberRule &rule);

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

// The read-only loading and delivery summary. An address: the description
// of the first entry whose code matches the value (both trimmed, any case),
// else the value lower-cased; a date and a time: joined by a blank and
// trimmed. "—" when the text is empty.
QString deliveryAddress(const QList<LookupEntry> &entries, const QString &code);
QString deliveryMoment(const QString &date, const QString &time);

// The first header number sent with a point (the general discounts, the
// weights and the volumes) whose text is neither blank nor a number, as a
// message naming its field; none when every one reads.
std::optional<QString> headerNumberError(const Row &record);
// The same for the inputs of the final discount command ("Percentagem",
// "Valor"), which go out with a point too.
std::optional<QString> discountNumberError(const Row &record);

// The payment inputs a payment save needs: a date, a non-zero amount (every
// comma a point, so "1.234,50" is none), a method, a deposit number of at
// most 50 characters.
bool paymentInputsValid(const QString &date, const QString &amount, const QString &method, const QString &deposit);

// A cancellation reason takes 5 to 50 characters once trimmed.
constexpr int reasonMinimum = 5;
constexpr int reasonMaximum = 50;
bool reasonAccepted(const QString &reason);

} // namespace DocumentRules
