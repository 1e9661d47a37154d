/*
 * Supplies a date picker with month names, weekday names and written-out days from one of two
 * sources, the translation catalogues or QLocale. current() makes the choice by whether Qt has
 * translation files for the locale, and the object keeps it, so a change of language needs a new
 * object. The name and date methods then branch on that stored flag.
 */
#include "widgets/calendar_names.h"

#include "texts/ferv_localizations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/app_language.h"

#include <QLibraryInfo>
#include <QRegularExpression>

CalendarNames CalendarNames::current()
{
    return current(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

CalendarNames CalendarNames::current(const QString &qtFolder)
{
    const PosLocaleDefinition definition = PosLocaleController::effectiveDefinition();
    const QLocale locale = definition.locale.toQLocale();
    const bool ours = AppLanguage::qtTranslationFiles(locale, qtFolder).isEmpty();
    return CalendarNames(ours, definition.locale.tag(), locale);
}

CalendarNames::CalendarNames(bool ours, QString languageTag, QLocale locale)
    : _ours(ours), _languageTag(std::move(languageTag)), _locale(std::move(locale))
{ }

QString CalendarNames::month(int month) const
{
    return _ours ? FervLocalizations::monthName(month, _languageTag)
                 : _locale.standaloneMonthName(month, QLocale::LongFormat);
}

// Weekdays count from Monday 1 to Sunday 7, so Sunday gives 7 % 7 = 0 and Monday stays 1.
QString CalendarNames::weekdayHead(int weekday) const
{
    // Ours come Sunday first.
    return _ours ? FervLocalizations::narrowWeekdays(_languageTag).value(weekday % 7)
                 : _locale.standaloneDayName(weekday, QLocale::ShortFormat);
}

QString CalendarNames::weekday(int weekday) const
{
    return _ours ? FervLocalizations::weekdayName(weekday, _languageTag)
                 : _locale.standaloneDayName(weekday, QLocale::LongFormat);
}

QString CalendarNames::shortDate(QDate date) const
{
    if (_ours)
        return FervLocalizations::shortDate(date, _languageTag);
    // The weekday ("dddd") with the comma (Latin or Arabic) and blanks that
    // join it to the rest.
    static const QRegularExpression weekday(
        QStringLiteral("[,\\x{060C}]?\\s*d{4,}$|d{4,}[,\\x{060C}]?\\s*"));
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy"; a weekday at the end goes with the comma before
    // it.
    QString format = _locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    return _locale.toString(date, format.trimmed());
}
