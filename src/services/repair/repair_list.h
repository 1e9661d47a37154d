#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringList>

// The repair list's columns and order: each column reads a row through its
// keys (the first present and not empty), and the same table drives cells
// and sorting.
namespace RepairList {

struct Column {
    QString heading;
    QStringList keys;
};

inline constexpr int columnCount = 9;
inline constexpr int rowCap = 100;

const QList<Column> &columns();
QString value(const Row &row, int column);
// The first ten characters of a text that starts with a year-month-day
// date; any other text whole.
QString calendarDay(const QString &text);
// What a cell shows: the value, the dates as their calendar day written
// day/month/year (sorted still by the calendar day).
QString cell(const Row &row, int column);

// Negative, zero or positive. Column 0 compares whole numbers of any size
// when both read as integers; dates their days; the rest lower-cased text.
// Rows equal in a column other than 0 fall back to column 0, higher first,
// whatever the direction.
int compare(const Row &a, const Row &b, int column, bool ascending);
void sort(RowList &rows, int column, bool ascending);
// The rows of a query reply as the list shows them: the `rowCap` highest
// repair numbers, then in the chosen order.
RowList capped(RowList rows, int column, bool ascending);

} // namespace RepairList
