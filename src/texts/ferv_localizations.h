#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <optional>

// Labels that Qt draws itself, for the languages Qt ships no translation of:
// Qt's English labels go through the translation catalogues.
class FervQtTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit FervQtTranslator(QString languageTag, QObject *parent = nullptr);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The English labels that are passed through the catalogues.
    static const QStringList &labels();

private:
    QString _languageTag;
};

// Dates and counted texts drawn in the interface language.
namespace FervLocalizations {

QString monthName(int month, const QString &languageTag); // 1..12
QString weekdayName(int weekday, const QString &languageTag); // 1 (Monday) ..7
QStringList narrowWeekdays(const QString &languageTag); // Sunday first
QString shortDate(const QDate &date, const QString &languageTag); // "5 March 2025"
QString fullDate(const QDate &date, const QString &languageTag); // "Wednesday, 5 March 2025"
QString monthYear(const QDate &date, const QString &languageTag);
QString compactDate(const QDate &date); // "05/03/2025"
// dd/MM/yyyy with no leading zeros needed; refuses dates that do not exist.
std::optional<QDate> parseCompactDate(const std::optional<QString> &text);
QString remainingCharacters(int count);
QString tabLabel(int index, int count);

} // namespace FervLocalizations
