#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Numbers and amounts in the number style of the interface language: its
// separators, grouping and digits, from the platform's locale number data.
// Each call reads the current language, so a language change shows at once.

// The number-data locale for a language code ("pt_PT", "zh_Hans", "nb_NO",
// "en"); without a code, the configured language, else the device's.
QString bvNumberLocale(const std::optional<QString> &code = std::nullopt);

// The value in the locale's decimal pattern with exactly `decimals` decimals,
// rounded by the platform's formatter.
QString bvFormatNumber(double value, int decimals = 2);

// A quantity with grouping and at most `maxDecimals` decimals, trailing
// zeros dropped (the pattern "#,##0.###" for 3): 1234.5 gives "1,234.5" in
// English and "1.234,5" in Portuguese.
QString bvFormatQuantity(double value, int maxDecimals = 3);

// An amount of cents with two decimals, exact at any size: it never passes
// through floating point.
QString bvFormatCents(qint64 cents);
// The same for a decimal integer text: an optional leading "-" and one or more
// ASCII digits, of any length. Any other text gives an empty result and a
// warning: a wrong amount must not show as a plausible one.
QString bvFormatCents(QStringView decimalCents);

namespace BvNumberFormatDetail {

// What exact formatting takes from a locale's decimal pattern.
struct NumberStyle {
    QString pattern; // in pattern syntax: "#,##,##0.###"
    QString decimalSeparator;
    QString groupSeparator;
    char32_t zeroDigit = U'0';
    QString positivePrefix;
    QString positiveSuffix;
    QString negativePrefix;
    QString negativeSuffix;
};

// The style of a locale the number data knows ("en_IN", "pt_PT").
NumberStyle numberStyle(const QString &localeName);
QString formatCents(QStringView decimalCents, const NumberStyle &style);

} // namespace BvNumberFormatDetail
