#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The month and weekday names a date picker shows in the interface language.
// Where Qt ships labels of its own for the language they are the locale's,
// as Qt draws them; where it does not, they are Qt's English names through
// the translation catalogues (FervLocalizations), as Qt's other labels are
// for such a language.
class CalendarNames {
public:
    // For the interface language now, Qt's labels looked for in its
    // translations folder (or in `qtFolder`).
    static CalendarNames current();
    static CalendarNames current(const QString &qtFolder);

    // `ours`: the catalogues' names in `languageTag`; else the locale's.
    CalendarNames(bool ours, QString languageTag, QLocale locale);

    bool ours() const { return _ours; }
    QString month(int month) const; // 1..12
    // A column head: the first letter of ours, else the locale's short name.
    QString weekdayHead(int weekday) const; // 1 (Monday)..7
    QString weekday(int weekday) const;
    // A day written out: ours "5 March 2025"; else the locale's long date
    // without its weekday ("March 5, 2025", "5 de março de 2025").
    QString shortDate(QDate date) const;

private:
    bool _ours;
    QString _languageTag;
    QLocale _locale;
};
