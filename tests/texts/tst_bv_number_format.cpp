// Numbers and cents in the number style of the interface language.
#include "texts/bv_number_format.h"
#include "texts/pos_locale_controller.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>
#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

namespace {

// ICU and Qt both hold text as UTF-16, so the units can be taken as they are. The length is passed
// because ICU's buffer need not end in a zero, and QString copies the units, so the result
// outlives a temporary argument.
QString _fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Asks ICU for the separator so that an expected text follows the installed locale data instead of
// a character fixed in the test.
QString _icuGroupSeparator(const char *locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols{icu::Locale(locale), status};
    return _fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

// Looks for an exact match among the locales ICU lists, whose names use underscores, as in
// zh_Hans. Some ICU builds carry less data than others, and the rows that depend on this choose
// their expected value by it.
bool _icuKnows(const char *name)
{
    int32_t count = 0;
    const icu::Locale *locales = icu::NumberFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        if (qstrcmp(locales[i].getName(), name) == 0)
            return true;
    }
    return false;
}

// ICU's own rendering of an amount small enough for a double to hold exactly
// to the cent.
QString _icuFormat(const QString &locale, double value)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(locale.toLatin1().constData()), status));
    // Setting the least and the most to two gives exactly two decimals, so that 0 is written with
    // both zeros and matches the cents form.
    format->setMinimumFractionDigits(2);
    format->setMaximumFractionDigits(2);
    icu::UnicodeString text;
    format->format(value, text);
    return _fromIcu(text);
}

// Only the pattern varies between callers. The fields not set here keep the defaults of
// NumberStyle, and the marks differ from each other so that a swapped one would show in the
// result.
BvNumberFormatDetail::NumberStyle _englishWithPattern(const QString &pattern)
{
    BvNumberFormatDetail::NumberStyle style;
    style.pattern = pattern;
    style.decimalSeparator = QStringLiteral(".");
    style.groupSeparator = QStringLiteral(",");
    style.negativePrefix = QStringLiteral("-");
    return style;
}

} // namespace

// Covers the way from a language code to an ICU locale, from there to a NumberStyle, and from the
// style to text. The bvFormat functions take the language from PosLocaleController, which is
// shared by the whole process, so tests set it first. The BvNumberFormatDetail functions are given
// their style or locale directly and need no such setup.
class TestBvNumberFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function and each data row, passed or failed. Without it a
    // configured code or a pretended device language would carry over into the next test.
    void cleanup()
    {
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt);
    }

    void numberLocale_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // A known language without a region stays as it is; pt_PT is the answer for codes that are
        // not known, further down.
        QTest::newRow("bare pt is the language alone") << "pt"
                                                       << "pt";
        QTest::newRow("pt-PT") << "pt-PT"
                               << "pt_PT";
        QTest::newRow("odd case and underscore") << "PT_pt"
                                                 << "pt_PT";
        QTest::newRow("no is Bokmal of Norway") << "no"
                                                << "nb_NO";
        // 419 is the region number for Latin America. Both this tag and the older alias end at the
        // Mexican locale.
        QTest::newRow("Latin America is Mexico") << "es-419"
                                                 << "es_MX";
        QTest::newRow("older alias") << "es-latam"
                                     << "es_MX";
        // The expected value depends on the ICU data at hand: the script form where ICU lists it,
        // otherwise the bare language.
        QTest::newRow("simplified Chinese")
            << "zh-Hans" << (_icuKnows("zh_Hans") ? QStringLiteral("zh_Hans") : QStringLiteral("zh"));
        QTest::newRow("Latin, without number data of its own")
            << "la" << (_icuKnows("la") ? QStringLiteral("la") : QStringLiteral("en"));
        QTest::newRow("unknown code falls back to pt-PT") << "xx"
                                                          << "pt_PT";
        QTest::newRow("empty code falls back to pt-PT") << ""
                                                        << "pt_PT";
    }
    void numberLocale()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(bvNumberLocale(code), expected);
    }

    void numberLocaleFollowsInterfaceLanguage()
    {
        // Walks through the order of precedence: the device language counts until a code is
        // configured, and a code passed as an argument beats both.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("fr-CH"));
        QCOMPARE(bvNumberLocale(), QStringLiteral("fr_CH"));
        PosLocaleController::useConfiguredCode(QStringLiteral("de-AT"));
        QCOMPARE(bvNumberLocale(), QStringLiteral("de_AT"));
        // A given code wins over the configured one.
        QCOMPARE(bvNumberLocale(QStringLiteral("en-US")), QStringLiteral("en_US"));
        PosLocaleController::followDevice();
        // Following the device again drops de-AT, and since this tag has no number locale of its
        // own the answer is the pt_PT fallback.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("tlh"));
        QCOMPARE(bvNumberLocale(), QStringLiteral("pt_PT"));
    }

    // A listener of the language change, whichever runs first, already
    // formats in the new language.
    void languageListenersFormatInTheNewLanguage()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // Formatting once in English beforehand matters: a style still kept from it would make the
        // listener hear 1,234.50 instead of the German form.
        const QString english = bvFormatNumber(1234.5);
        QCOMPARE(english, QStringLiteral("1,234.50"));
        QString heard;
        QObject listener;
        // Sender and listener live in one thread, so the lambda runs inside the call that changes
        // the language and heard is filled when that call returns. Tying the connection to
        // listener ends it with the test, before heard goes out of scope.
        connect(PosLocaleController::instance(), &PosLocaleController::languageChanged, &listener,
                [&heard] { heard = bvFormatNumber(1234.5); });
        PosLocaleController::useConfiguredCode(QStringLiteral("de-DE"));
        QCOMPARE(heard, QStringLiteral("1.234,50"));
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("en-US"));
        // A change of the device language must reach listeners as well, not just a configured
        // code.
        QCOMPARE(heard, english);
    }

    void formatCents_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("expected");

        const QString ptGroup = _icuGroupSeparator("pt_PT");
        // A failure here leaves the function before any row is added. With an empty separator the
        // negative row would expect 1234,56 without grouping.
        QVERIFY(!ptGroup.isEmpty());
        QTest::newRow("pt-PT five cents") << "pt-PT"
                                          << "5"
                                          << "0,05";
        QTest::newRow("pt-PT zero") << "pt-PT"
                                    << "0"
                                    << "0,00";
        // Four integer digits are grouped here, which ICU's own minimum grouping can leave undone;
        // centsAgreeWithIcu avoids such amounts for that reason.
        QTest::newRow("pt-PT negative, four integer digits grouped")
            << "pt-PT"
            << "-123456" << QStringLiteral("-1") + ptGroup + QStringLiteral("234,56");
        QTest::newRow("en millions") << "en"
                                     << "123456789"
                                     << "1,234,567.89";
        QTest::newRow("en exactly one unit") << "en"
                                             << "100"
                                             << "1.00";
        QTest::newRow("en three integer digits stay ungrouped") << "en"
                                                                << "99999"
                                                                << "999.99";
        QTest::newRow("en first group") << "en"
                                        << "100000"
                                        << "1,000.00";
        QTest::newRow("en leading zeros dropped") << "en"
                                                  << "000123"
                                                  << "1.23";
        // The sign is judged by the value, not by the text: once the zeros are dropped nothing
        // negative is left.
        QTest::newRow("en negative zero has no sign") << "en"
                                                      << "-000"
                                                      << "0.00";
        // Twenty-seven digits fit no 64-bit integer, and a double would lose the last ones, so the
        // digits have to be handled as text.
        QTest::newRow("en beyond 64 bits") << "en"
                                           << "-123456789012345678901234567"
                                           << "-1,234,567,890,123,456,789,012,345.67";
        QTest::newRow("de") << "de"
                            << "-123456"
                            << "-1.234,56";
        QTest::newRow("de-CH apostrophe") << "de-CH"
                                          << "123456789" << QStringLiteral("1\u2019234\u2019567.89");
        // Arabic uses its own digits and separators, and marks the minus for
        // right-to-left text.
        QTest::newRow("ar digits") << "ar"
                                   << "123456789"
                                   << QStringLiteral(
                                          "\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667\u066B\u0668\u0669");
        // U+061C, the Arabic letter mark, comes before the minus and belongs to the negative
        // prefix, which is therefore longer than one character.
        QTest::newRow("ar negative") << "ar"
                                     << "-5" << QStringLiteral("\u061C-\u0660\u066B\u0660\u0665");
    }
    void formatCents()
    {
        QFETCH(QString, language);
        QFETCH(QString, cents);
        QFETCH(QString, expected);
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(bvFormatCents(cents), expected);
    }

    void formatCents64Bits()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // The magnitude of the smallest value is one more than the largest qint64, so negating it
        // in that type would overflow.
        QCOMPARE(bvFormatCents(std::numeric_limits<qint64>::min()), QStringLiteral("-92,233,720,368,547,758.08"));
        QCOMPARE(bvFormatCents(std::numeric_limits<qint64>::max()), QStringLiteral("92,233,720,368,547,758.07"));
        QCOMPARE(bvFormatCents(qint64(-7)), QStringLiteral("-0.07"));
    }

    // Where a double holds the amount exactly and ICU's minimum grouping does
    // not apply (no four-digit integer parts), the exact path must agree with
    // ICU's own formatter in every locale.
    void centsAgreeWithIcu_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("cents");
        const QStringList languages{"pt-PT",   "pt-BR", "en-US", "de-CH", "fr-CH", "es", "es-419", "ar", "yi",
                                    "zh-Hans", "no",    "ru",    "sv",    "hy",    "ka", "mk",     "be", "bg"};
        // In units these have one, three, or five and more integer digits: -99 is -0.99, 12345 is
        // 123.45, -1234567 is -12345.67. A new amount must keep clear of four. The longest has
        // fifteen significant digits, which a double still carries.
        const QList<qint64> amounts{0, 5, -99, 12345, -1234567, 123456789, -1234567890, 100000000000, 123456789012345};
        for (const QString &language : languages) {
            for (const qint64 amount : amounts)
                QTest::addRow("%s %lld", qPrintable(language), static_cast<long long>(amount)) << language << amount;
        }
    }
    void centsAgreeWithIcu()
    {
        QFETCH(QString, language);
        QFETCH(qint64, cents);
        PosLocaleController::useConfiguredCode(language);
        // bvNumberLocale() supplies the locale that the configured language led to, so both sides
        // write by the same data.
        QCOMPARE(bvFormatCents(cents), _icuFormat(bvNumberLocale(), static_cast<double>(cents) / 100.0));
    }

    void grouping_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("expected");
        // The last group has three digits and those before it two, repeated as far as needed:
        // 1234567 is cut into 567, then 34, then 12.
        const QString indian = QStringLiteral("#,##,##0.###");
        QTest::newRow("3 then 2") << indian << "123456789"
                                  << "12,34,567.89";
        QTest::newRow("3 then 2, one secondary group") << indian << "12345678"
                                                       << "1,23,456.78";
        QTest::newRow("3 then 2, primary only") << indian << "123456"
                                                << "1,234.56";
        QTest::newRow("3 then 2, too short") << indian << "12345"
                                             << "123.45";
        QTest::newRow("3 then 2, negative") << indian << "-123456789"
                                            << "-12,34,567.89";
        // The last piece gives the first group three digits, and the piece before it gives the
        // further ones four: 123456789 becomes 789, 3456 and 12.
        QTest::newRow("secondary from the piece before the last") << "#,####,##0"
                                                                  << "12345678901"
                                                                  << "12,3456,789.01";
        // A semicolon separates the positive pattern from the negative one. Reading past it would
        // bring in the groups of two and give 12,34,567.89.
        QTest::newRow("negative pattern ignored") << "#,##0.###;(#,##,##0.###)"
                                                  << "123456789"
                                                  << "1,234,567.89";
        QTest::newRow("no comma, no grouping") << "#0.###"
                                               << "123456789"
                                               << "1234567.89";
        // The comma stands right before the point, so the last group has no size. Cutting off zero
        // digits at a time would make no progress; the expected text shows such a pattern counted
        // as ungrouped.
        QTest::newRow("empty primary group never loops") << "#,.##"
                                                         << "123456789"
                                                         << "1234567.89";
    }
    void grouping()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, cents);
        QFETCH(QString, expected);
        QCOMPARE(BvNumberFormatDetail::formatCents(cents, _englishWithPattern(pattern)), expected);
    }

    void groupingFromIcuPattern()
    {
        // No language of ours groups by 3 then 2; the number data of en_IN does.
        const BvNumberFormatDetail::NumberStyle style = BvNumberFormatDetail::numberStyle(QStringLiteral("en_IN"));
        // Only the part before the point is compared, as that is what decides the grouping.
        QCOMPARE(style.pattern.section(u'.', 0, 0), QStringLiteral("#,##,##0"));
        QCOMPARE(BvNumberFormatDetail::formatCents(u"123456789", style), QStringLiteral("12,34,567.89"));
        QCOMPARE(BvNumberFormatDetail::formatCents(u"-123456789", style), QStringLiteral("-12,34,567.89"));
    }

    // These digits lie above U+FFFF and take two QChars each, so groups must be counted in digits,
    // not in units of the finished text. 123450 has to come out as 1,234.50 in Chakma digits.
    void digitsOutsideTheBasicPlane()
    {
        BvNumberFormatDetail::NumberStyle style = _englishWithPattern(QStringLiteral("#,##0.00"));
        style.zeroDigit = U'\U00011136'; // Chakma digit zero
        const auto digit = [](char32_t value) {
            const char32_t units[] = {U'\U00011136' + value};
            return QString::fromUcs4(units, 1);
        };
        const QString expected = digit(1) + u',' + digit(2) + digit(3) + digit(4) + u'.' + digit(5) + digit(0);
        QCOMPARE(BvNumberFormatDetail::formatCents(u"123450", style), expected);
    }

    void rejectsTextThatIsNotAnInteger_data()
    {
        QTest::addColumn<QString>("cents");
        QTest::newRow("empty") << "";
        QTest::newRow("sign alone") << "-";
        QTest::newRow("plus sign") << "+5";
        QTest::newRow("double minus") << "--5";
        QTest::newRow("blank") << " 5";
        QTest::newRow("decimal point") << "1.50";
        QTest::newRow("letter") << "12a";
        // This is the Arabic-Indic five: a digit by Unicode's reckoning and part of what
        // bvFormatCents writes for Arabic, yet not accepted as input.
        QTest::newRow("non-ASCII digit") << QStringLiteral("\u0665");
    }
    void rejectsTextThatIsNotAnInteger()
    {
        QFETCH(QString, cents);
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // The expectation has to be set before the call that warns. If no such warning comes,
        // QtTest fails the row, so the message is checked as well as the empty result.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a decimal integer")));
        QCOMPARE(bvFormatCents(cents), QString());
    }

    void formatNumber_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de three decimals") << "de" << 1234.5 << 3 << "1.234,500";
        // Comes right after the row with three decimals in the same language, so a digit count
        // left over from that one would show as 1.234,500.
        QTest::newRow("de two decimals after three") << "de" << 1234.5 << 2 << "1.234,50";
        // 2.5 lies exactly halfway and goes to the even neighbour, 2. MoneyText differs: it moves
        // a half away from zero.
        QTest::newRow("en no decimals, half to even") << "en" << 2.5 << 0 << "2";
        QTest::newRow("en rounds up past half") << "en" << 1234.5678 << 3 << "1,234.568";
        QTest::newRow("en negative") << "en" << -0.5 << 2 << "-0.50";
        QTest::newRow("en negative decimals count as none") << "en" << 7.0 << -1 << "7";
        QTest::newRow("ar own digits") << "ar" << 1234.5 << 2
                                       << QStringLiteral("\u0661\u066C\u0662\u0663\u0664\u066B\u0665\u0660");
    }
    void formatNumber()
    {
        QFETCH(QString, language);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(bvFormatNumber(value, decimals), expected);
    }

    // A table's columns ask for other decimals cell after cell; each keeps
    // its own.
    void numbersAndQuantitiesInterleaved()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        // The later rounds ask again for shapes already used, in the same order, so a formatter
        // changed by a neighbouring call would be caught.
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(bvFormatNumber(1234.5, 3), QStringLiteral("1.234,500"));
            // For a quantity the 3 is an upper limit: zeros at the end are left out, and 2.0 loses
            // its decimal mark too.
            QCOMPARE(bvFormatQuantity(2.5, 3), QStringLiteral("2,5"));
            QCOMPARE(bvFormatNumber(1234.5, 2), QStringLiteral("1.234,50"));
            QCOMPARE(bvFormatQuantity(2.0, 3), QStringLiteral("2"));
            QCOMPARE(bvFormatNumber(1234.5, 0), QStringLiteral("1.234"));
        }
        // More shapes than are kept still format right.
        for (int decimals = 0; decimals < 40; ++decimals)
            QCOMPARE(bvFormatNumber(1.0, decimals).size(), decimals == 0 ? 1 : 2 + decimals);
        // Asks again after forty different shapes, with a count of decimals that was among them.
        QCOMPARE(bvFormatNumber(1234.5, 1), QStringLiteral("1.234,5"));
    }

    // The event loop gets no turn between a change of language and the next call, so the new style
    // must apply as soon as useConfiguredCode returns.
    void languageChangeShowsAtOnce()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        QCOMPARE(bvFormatCents(qint64(123456)), QStringLiteral("1.234,56"));
        QCOMPARE(bvFormatNumber(1234.5), QStringLiteral("1.234,50"));
        PosLocaleController::useConfiguredCode(QStringLiteral("en-US"));
        QCOMPARE(bvFormatCents(qint64(123456)), QStringLiteral("1,234.56"));
        QCOMPARE(bvFormatNumber(1234.5), QStringLiteral("1,234.50"));
    }
};

QTEST_GUILESS_MAIN(TestBvNumberFormat)
#include "tst_bv_number_format.moc"
