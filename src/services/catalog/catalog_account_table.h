#pragma once

#include "models/row.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The stock movements of one article as a table: the columns of a movement
// view and of the reply, their heads and kinds, the cell texts, the sort
// and the pages. The texts here are Portuguese sources.
namespace CatalogAccount {

struct View {
    QString key;   // Movimento
    QString label; // in the view list
    QString title; // above the table
    QStringList base;
};
// "conta", "todos", "aberto", "final_mes", "imerla", in that order.
const QList<View> &views();
// The view of a key, "conta" for any other.
const View &view(const QString &key);

enum class Kind { text, number, date };
Kind kind(const QString &wire);
bool hidden(const QString &wire);
// The head's Portuguese text: the known ones, else the wire name with its
// underscores as blanks.
QString head(const QString &wire);

// The view's base columns, then every other key of the rows in the order
// met, without the hidden ones.
QStringList columns(const QString &viewKey, const RowList &rows);
// NumberText::readCommaDecimal: blanks dropped; with a comma, the comma is
// the decimal mark and every point goes ("1.234,56" is 1234.56, "1,234.5"
// is 1.2345); a blank text is none.
std::optional<double> number(const QString &text);
// A number as "#,##0.###" in the interface's number format; a date, with a
// time to the second when there is one; anything else as received.
QString display(const QString &value, Kind kind);
// The rows' positions in sorted order: by number (absent or unreadable as
// 0) or by text in character-code order; equal keys keep the reply order.
QList<int> sortedOrder(const RowList &rows, const QString &column, bool ascending);

// What the table shows: the columns and the cells of the page shown, with
// the position of each shown row in the whole sorted result.
struct Page {
    QStringList columns;
    QList<Kind> kinds;
    QList<QStringList> cells;
    QList<int> positions;
    int count = 1; // pages
};
// `perPage` -1: all rows on one page.
Page page(const QString &viewKey, const RowList &rows, const std::optional<QString> &sortColumn, bool ascending,
          int pageIndex, int perPage);
int pageCount(qsizetype rows, int perPage);

} // namespace CatalogAccount

// Three calendar months back on the same day, or the month's last day when
// it is shorter: 2025-03-31 gives 2024-12-31, 2024-05-31 gives 2024-02-29.
QDate catalogAccountStart(const QDate &day);
