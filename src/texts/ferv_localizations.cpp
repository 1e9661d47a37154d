/*
 * Gives Qt's own widgets translated labels and builds the date, weekday and counter texts. The
 * words are English source texts passed to FervText, with a language tag where the caller has one;
 * the order of a date's parts and its punctuation are fixed here and do not follow the language.
 * compactDate() and parseCompactDate() are a pair that uses no language at all.
 */
#include "texts/ferv_localizations.h"

#include "texts/ferv_text.h"

namespace {

// Qt marks mnemonics with "&" and may add a shortcut after a tab.
QString _plainLabel(const QString &source)
{
    // "Cu&t\tCtrl+X" becomes "Cut", the form in which labels() lists it. Without a tab the first
    // section is the whole text.
    QString label = source.section(u'\t', 0, 0);
    label.remove(u'&');
    return label;
}

} // namespace

FervQtTranslator::FervQtTranslator(QString languageTag, QObject *parent)
    : QTranslator(parent), _languageTag(std::move(languageTag))
{ }

// The labels that translate() passes on to FervText. The comparison is exact and case-sensitive,
// which is why "Select all" and "Select All" both stand here.
const QStringList &FervQtTranslator::labels()
{
    static const QStringList labels{
        "Refresh",
        "Expand for more details",
        "Collapse",
        "Dismiss menu",
        "Select minutes",
        "Select hours",
        "Share",
        "Search Web",
        "Look Up",
        "Select all",
        "Select All",
        "Paste",
        "Scan text",
        "Cut",
        "Copy",
        "Selected",
        "Alert",
        "Dialog",
        "Navigation menu",
        "More",
        "Delete",
        "Switch to text input mode",
        "Switch to dial picker mode",
        "Enter a valid time",
        "Switch to input",
        "Switch to calendar",
        "Out of range.",
        "Invalid format.",
        "Enter Date",
        "Select year",
        "OK",
        "Popup menu",
        "Previous month",
        "Next month",
        "Minute",
        "Hour",
        "Enter time",
        "Select time",
        "Select date",
        "Expanded",
        "Collapsed",
        "Today",
        "Close",
        "Dismiss",
        "PM",
        "AM",
        "Back",
        "Open navigation menu",
        "Cancel",
        "Share...",
    };
    return labels;
}

// Called by Qt for each text it looks up. A null string means "no translation here", and Qt goes
// on to other translators or the source text. The context is ignored, so a label reads the same in
// every widget.
QString FervQtTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                    int n) const
{
    Q_UNUSED(context)
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    const QString source = QString::fromUtf8(sourceText);
    const QString label = _plainLabel(source);
    if (!labels().contains(label))
        return {};
    const QString translated = FervText::tr(label, _languageTag);
    // When the translation equals the label, null lets Qt keep its source text with mnemonic and
    // shortcut; a translated label comes back without them.
    return translated == label ? QString() : translated;
}

namespace FervLocalizations {

// Months count from 1. Values outside the range are clamped so that the array index stays valid:
// month 0, which an invalid QDate reports, gives January.
QString monthName(int month, const QString &languageTag)
{
    static const char *names[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    return FervText::tr(QString::fromLatin1(names[qBound(1, month, 12) - 1]), languageTag);
}

// Numbered as in QDate::dayOfWeek(), from 1 for Monday to 7 for Sunday, and clamped in the same
// way as the months.
QString weekdayName(int weekday, const QString &languageTag)
{
    static const char *names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return FervText::tr(QString::fromLatin1(names[qBound(1, weekday, 7) - 1]), languageTag);
}

QStringList narrowWeekdays(const QString &languageTag)
{
    QStringList out;
    // Sunday comes first, so a calendar using these headings must start its weeks on Sunday.
    // English gives S, M, T, W, T, F, S.
    for (int weekday : {7, 1, 2, 3, 4, 5, 6}) {
        const QString name = weekdayName(weekday, languageTag);
        // The first grapheme: a base character with its combining marks.
        qsizetype end = name.isEmpty() ? 0 : (name.at(0).isHighSurrogate() ? 2 : 1);
        while (end < name.size() && name.at(end).isMark())
            ++end;
        out.append(name.left(end));
    }
    return out;
}

// 5 March 2024 reads "5 March 2024" in English, with no leading zero.
QString shortDate(const QDate &date, const QString &languageTag)
{
    return QString::number(date.day()) + u' ' + monthName(date.month(), languageTag) + u' '
        + QString::number(date.year());
}

QString fullDate(const QDate &date, const QString &languageTag)
{
    return weekdayName(date.dayOfWeek(), languageTag) + QStringLiteral(", ") + shortDate(date, languageTag);
}

QString monthYear(const QDate &date, const QString &languageTag)
{
    return monthName(date.month(), languageTag) + u' ' + QString::number(date.year());
}

// Day and month are padded to two digits: 5 March 2024 gives "05/03/2024".
QString compactDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// Accepts unpadded numbers and spaces around them, so "5 / 3 / 2024" works. A missing text, a
// number of parts other than three, or a part that is not a whole number gives nothing.
std::optional<QDate> parseCompactDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // QDate takes year, month, day, the reverse of the text. It does not roll over impossible
    // days, so "31/02/2024" is invalid and gives nothing. The year is taken as written: "24" means
    // the year 24.
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid() || date.day() != numbers[0] || date.month() != numbers[1] || date.year() != numbers[2])
        return std::nullopt;
    return date;
}

// Zero and one have sentences of their own, because the general one is worded in the plural.
QString remainingCharacters(int count)
{
    if (count == 0)
        return FervText::tr(QStringLiteral("No characters remaining"));
    if (count == 1)
        return FervText::tr(QStringLiteral("1 character remaining"));
    return FervText::format(QStringLiteral("{p0} characters remaining"), {QString::number(count)});
}

// Both numbers appear as given, so the caller passes an index that already counts from one: 2 and
// 5 for "Tab 2 of 5".
QString tabLabel(int index, int count)
{
    return FervText::format(QStringLiteral("Tab {p0} of {p1}"), {QString::number(index), QString::number(count)});
}

} // namespace FervLocalizations
