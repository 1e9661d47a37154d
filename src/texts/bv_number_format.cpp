/*
 * Writes numbers, quantities and cent amounts in the number style of the interface language. A
 * call settles the ICU locale name, then takes that locale's formatter from a cache. Doubles go to
 * an ICU clone set to the wanted decimals; cents are put together as text from the NumberStyle
 * read off the same formatter. The formatter cache has no lock and hands out references, so
 * formatting belongs on one thread, while the cached locale name has its own mutex.
 */
#include "texts/bv_number_format.h"

#include "support/icu_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QtDebug>

#include <memory>
#include <utility>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

using BvNumberFormatDetail::NumberStyle;

namespace {

const QSet<QString> &_knownLocales()
{
    static const QSet<QString> names = [] {
        QSet<QString> result;
        int32_t count = 0;
        const icu::Locale *locales = icu::NumberFormat::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i)
            result.insert(QString::fromLatin1(locales[i].getName()));
        return result;
    }();
    return names;
}

// Null when ICU reports an error or hands back something other than a DecimalFormat, whose pattern
// and symbols the rest of the code needs. _formatter() then tries its next choice.
std::unique_ptr<icu::DecimalFormat> _createDecimalFormat(const char *localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale(localeName), status));
    if (U_FAILURE(status) || !format)
        return nullptr;
    auto *decimal = dynamic_cast<icu::DecimalFormat *>(format.get());
    if (!decimal)
        return nullptr;
    // The cast made a second pointer to the same object. The first owner must let go before the
    // new one takes over, or the object would be deleted twice.
    format.release();
    return std::unique_ptr<icu::DecimalFormat>(decimal);
}

void _setDecimals(icu::DecimalFormat &format, int fewest, int most)
{
    // Every setter rebuilds ICU's internal formatter; skip it when nothing changes.
    if (format.getMinimumFractionDigits() == fewest && format.getMaximumFractionDigits() == most)
        return;
    // A maximum below the minimum lowers the minimum: set it first.
    format.setMaximumFractionDigits(most);
    format.setMinimumFractionDigits(fewest);
}

void _setDecimals(icu::DecimalFormat &format, int decimals)
{
    _setDecimals(format, decimals, decimals);
}

// `format` is the master for its locale: _styleOf() leaves it at two decimals, and later requests
// change clones of it, so `style` keeps describing it.
struct LocaleFormatter {
    std::unique_ptr<icu::DecimalFormat> format;
    NumberStyle style;
    // Copies of `format` by their fewest and most decimals: setting the
    // decimals rebuilds ICU's formatter, and a table's columns alternate
    // between them cell after cell.
    QHash<quint32, std::shared_ptr<icu::DecimalFormat>> byDecimals;
};

NumberStyle _styleOf(icu::DecimalFormat &format)
{
    // Changes the format it reads, so this must run before clones are taken. Fixed decimals also
    // give each locale's pattern the same fraction part.
    _setDecimals(format, 2);
    NumberStyle style;
    icu::UnicodeString text;
    style.pattern = icuText(format.toPattern(text));
    const icu::DecimalFormatSymbols *symbols = format.getDecimalFormatSymbols();
    style.decimalSeparator = icuText(symbols->getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    style.groupSeparator = icuText(symbols->getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    // Read as a whole code point: some scripts have their digits above U+FFFF, where one QChar
    // would hold half a digit. An empty symbol leaves the default '0'.
    const icu::UnicodeString zero = symbols->getSymbol(icu::DecimalFormatSymbols::kZeroDigitSymbol);
    if (!zero.isEmpty())
        style.zeroDigit = static_cast<char32_t>(zero.char32At(0));
    text.remove();
    style.positivePrefix = icuText(format.getPositivePrefix(text));
    text.remove();
    style.positiveSuffix = icuText(format.getPositiveSuffix(text));
    text.remove();
    style.negativePrefix = icuText(format.getNegativePrefix(text));
    text.remove();
    style.negativeSuffix = icuText(format.getNegativeSuffix(text));
    return style;
}

// One formatter per locale, made on first use and kept; all calls come from
// the interface thread.
LocaleFormatter &_formatter(const QString &localeName)
{
    // Keyed by the name asked for, even when a fallback format was used, so a failed lookup is not
    // repeated. The shared pointer keeps each LocaleFormatter in place when the hash grows, which
    // keeps returned references valid.
    static QHash<QString, std::shared_ptr<LocaleFormatter>> cache;
    std::shared_ptr<LocaleFormatter> &entry = cache[localeName];
    if (!entry) {
        entry = std::make_shared<LocaleFormatter>();
        entry->format = _createDecimalFormat(localeName.toLatin1().constData());
        if (!entry->format)
            entry->format = _createDecimalFormat("en");
        if (!entry->format) {
            // Last resort after the asked locale and English: a format from ICU's default locale,
            // so that _styleOf() has an object to read.
            UErrorCode status = U_ZERO_ERROR;
            entry->format = std::make_unique<icu::DecimalFormat>(status);
        }
        entry->style = _styleOf(*entry->format);
    }
    return *entry;
}

icu::DecimalFormat &_withDecimals(LocaleFormatter &formatter, int fewest, int most)
{
    // The fewest decimals fill the upper 16 bits and the most the lower 16: (2, 2) gives
    // 0x00020002 and (0, 3) gives 0x00000003. Clamping to 0xffff keeps one half from spilling into
    // the other.
    const quint32 key = quint32(qBound(0, fewest, 0xffff)) << 16 | quint32(qBound(0, most, 0xffff));
    std::shared_ptr<icu::DecimalFormat> &format = formatter.byDecimals[key];
    if (!format) {
        // Callers ask for a handful of shapes; anything past that is not kept for long.
        if (formatter.byDecimals.size() > 32) {
            // The lookup above has already added an empty slot, so this happens on the 33rd shape.
            // Clearing destroys that slot too, hence the fresh call, which then finds an empty
            // table. References from earlier calls die here: use a returned format before asking
            // for another.
            formatter.byDecimals.clear();
            return _withDecimals(formatter, fewest, most);
        }
        format.reset(formatter.format->clone());
        _setDecimals(*format, fewest, most);
    }
    return *format;
}

int _countDigitPlaces(QStringView piece)
{
    int count = 0;
    for (const QChar c : piece) {
        if (c == u'#' || c == u'0')
            ++count;
    }
    return count;
}

// The primary and secondary group sizes of a pattern; none when it does not group.
std::optional<std::pair<int, int>> _groupSizes(QStringView pattern)
{
    // For "#,##,##0.00" the integer part splits into "#", "##" and "##0": primary 3, secondary 2.
    // "#,##0.00" has two pieces, so its one size, 3, serves for both. What follows a semicolon is
    // the negative pattern and is cut off first.
    QStringView integerPart = pattern;
    if (const qsizetype semicolon = integerPart.indexOf(u';'); semicolon >= 0)
        integerPart = integerPart.left(semicolon);
    if (const qsizetype point = integerPart.indexOf(u'.'); point >= 0)
        integerPart = integerPart.left(point);
    const QList<QStringView> pieces = integerPart.split(u',');
    if (pieces.size() < 2)
        return std::nullopt;
    const int primary = _countDigitPlaces(pieces.last());
    const int secondary = pieces.size() >= 3 ? _countDigitPlaces(pieces.at(pieces.size() - 2)) : primary;
    return std::pair{primary, secondary};
}

// Cuts groups from the right, the primary size once and then the secondary. With sizes 3 and 2,
// "1234567" gives "567", "34" and the rest "12", joined as "12,34,567". The strict comparison in
// the loop leaves "123" whole, with no separator in front.
QString _group(const QString &integerDigits, QStringView pattern, const QString &separator)
{
    const auto sizes = _groupSizes(pattern);
    if (!sizes)
        return integerDigits;
    QStringList groups;
    QStringView rest = integerDigits;
    int size = sizes->first;
    // A size of 0 comes only from a malformed pattern; it would never end.
    while (size > 0 && rest.size() > size) {
        groups.prepend(rest.right(size).toString());
        rest.chop(size);
        size = sizes->second;
    }
    groups.prepend(rest.toString());
    return groups.join(separator);
}

// Unicode keeps a script's ten decimal digits in a row, so the offset from '0' carries over: with
// zero U+0660, '7' becomes U+0667. Characters other than ASCII digits, such as group separators,
// pass unchanged.
QString _localDigits(const QString &text, char32_t zero)
{
    if (zero == U'0')
        return text;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            const char32_t digit = zero + static_cast<char32_t>(c.unicode() - u'0');
            const char32_t units[] = {digit};
            // A digit above U+FFFF becomes two QChars, so the result can be longer than the input.
            result += QString::fromUcs4(units, 1);
        } else {
            result += c;
        }
    }
    return result;
}

// Compares with ASCII '0' to '9' because QChar::isDigit() also accepts other scripts' digits, on
// which the offset in _localDigits() would not work. Empty text fails, and so does a lone "-" once
// its sign is taken off.
bool _isDecimalInteger(QStringView digits)
{
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

namespace BvNumberFormatDetail {

NumberStyle numberStyle(const QString &localeName)
{
    return _formatter(localeName).style;
}

// Works on the text alone, so length is no limit. In English style "-123456" loses its sign,
// splits into "1234" and "56", and comes back as "-1,234.56".
QString formatCents(QStringView decimalCents, const NumberStyle &style)
{
    QStringView digits = decimalCents;
    bool negative = false;
    if (digits.startsWith(u'-')) {
        negative = true;
        digits = digits.mid(1);
    }
    if (!_isDecimalInteger(digits)) {
        qWarning() << "bvFormatCents: not a decimal integer:" << decimalCents;
        return {};
    }
    // Leading zeros would be grouped like real digits, and "-000" would keep its sign. One digit
    // stays, so "000" becomes "0".
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits == u"0")
        negative = false; // "-0" is no debt

    // Padded to three digits so that the integer part is not empty: "5" becomes "005", then "0"
    // and "05", shown as 0.05 in English.
    QString absolute = digits.toString();
    if (absolute.size() < 3)
        absolute = QString(3 - absolute.size(), u'0') + absolute;
    const QString integerPart = absolute.left(absolute.size() - 2);
    const QString fraction = absolute.right(2);

    // Grouping comes before the change of digits because _group() counts QChars, and a local digit
    // may take two.
    const QString body = _localDigits(_group(integerPart, style.pattern, style.groupSeparator), style.zeroDigit)
        + style.decimalSeparator + _localDigits(fraction, style.zeroDigit);
    // The sign comes from the locale's negative prefix and suffix, so a style may put it on either
    // side of the number.
    return negative ? style.negativePrefix + body + style.negativeSuffix
                    : style.positivePrefix + body + style.positiveSuffix;
}

} // namespace BvNumberFormatDetail

namespace {

// Tries the full locale key before the bare language, so a region's own conventions win where ICU
// has them. A code with neither ends at English.
QString _resolveNumberLocale(const QString &code)
{
    const PosLocaleDefinition definition = PosLocaleCatalog::resolve(code);
    const QSet<QString> &known = _knownLocales();
    for (const QString &candidate : {definition.localeKey(), definition.locale.language}) {
        if (known.contains(candidate))
            return candidate;
    }
    return QStringLiteral("en");
}

} // namespace

// A given code is resolved afresh and leaves the cache alone; the cache holds the name for the
// language in force.
QString bvNumberLocale(const std::optional<QString> &code)
{
    if (code)
        return _resolveNumberLocale(*code);
    // Resolving the language in force costs more than the number it formats:
    // it is kept until the language changes.
    struct Cached {
        QMutex mutex;
        quint64 generation = 0;
        std::optional<QString> name;
    };
    static Cached cached;
    const quint64 generation = PosLocaleController::languageGeneration();
    {
        QMutexLocker lock(&cached.mutex);
        if (cached.name && cached.generation == generation)
            return *cached.name;
    }
    // Read before resolving: a change meanwhile leaves a stale generation
    // behind, and the next call resolves again.
    const QString name = _resolveNumberLocale(PosLocaleController::effectiveCode());
    // The lock is not held while resolving, so two threads may both do the work. If the one with
    // the older generation writes last, the next call sees the mismatch and resolves again.
    QMutexLocker lock(&cached.mutex);
    cached.generation = generation;
    cached.name = name;
    return name;
}

// Negative `decimals` count as 0. ICU rounds halves to the even digit by default, so 0.125 with
// two decimals reads 0.12 in English.
QString bvFormatNumber(double value, int decimals)
{
    icu::DecimalFormat &format = _withDecimals(_formatter(bvNumberLocale()), qMax(0, decimals), qMax(0, decimals));
    icu::UnicodeString text;
    format.format(value, text);
    return icuText(text);
}

QString bvFormatQuantity(double value, int maxDecimals)
{
    icu::DecimalFormat &format = _withDecimals(_formatter(bvNumberLocale()), 0, qMax(0, maxDecimals));
    icu::UnicodeString text;
    format.format(value, text);
    return icuText(text);
}

// Going through text also covers the smallest qint64, whose absolute value does not fit the type.
QString bvFormatCents(qint64 cents)
{
    return bvFormatCents(QString::number(cents));
}

QString bvFormatCents(QStringView decimalCents)
{
    return BvNumberFormatDetail::formatCents(decimalCents, _formatter(bvNumberLocale()).style);
}
