#pragma once

#include <QString>

// What the repair screens write in their lists' cells. The server writes
// dates year-month-day, with or without a time, and numbers with a point;
// the screens show dates day/month/year and numbers in the interface
// language. A text that is neither is shown as it came.
namespace RepairCells {

// The day alone: "2024-05-02T10:00:00" gives "02/05/2024".
QString day(const QString &text);
// The day and, when the text carries a time other than midnight, its hour
// and minute: "2024-05-02T10:20:30.123" gives "02/05/2024 10:20".
QString dayAndTime(const QString &text);
// A cell of the editor's record tables, by the first reply name of its
// column: amounts (`money`) with two decimals, a quantity with three, the
// dates and times of "Data", "Inicio" and "Fim" by dayAndTime.
QString tableCell(const QString &name, const QString &text, bool money);

} // namespace RepairCells
