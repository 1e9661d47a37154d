/*
 * Checks the shape of the digits first and the calendar second: 2023-2-29 fails on its shape,
 * 2023-02-29 has the shape but no such day.
 */
#include "services/values/iso_date.h"

#include <QRegularExpression>

std::optional<QDate> strictIsoDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}
