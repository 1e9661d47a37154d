#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The date of a "yyyy-MM-dd" text, trimmed: four, two and two digits that
// make a real calendar day (2024-02-30 is none), nothing before or after.
std::optional<QDate> strictIsoDate(const QString &text);
