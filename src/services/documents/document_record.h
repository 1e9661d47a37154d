#pragma once

#include "models/row.h"

#include <QString>
#include <QStringList>

// The header record of a commercial document as the editor holds it: 107
// texts in a fixed order (the order a save sends them), read from server rows
// through alias names, with its lines and the totals derived from them. Plain
// data and rules, no requests.
namespace DocumentRecord {

// The 107 header keys, in order.
const QStringList &headerKeys();
// The 13 keys a line embedded in a header row may carry.
const QStringList &lineKeys();
// The 18 keys of a line read with the line query.
const QStringList &serverLineKeys();

// A header value in a server row: the key's alias names first, then the key;
// the first present and not blank, trimmed; "" when none.
QString serverValue(const Row &row, const QString &key);
// The names a server row may give a header key: its aliases, then the key.
QStringList serverNames(const QString &key);
// The names a line of the line query may give a line key, first present
// read; the key alone when it has none of its own.
QStringList serverLineNames(const QString &key);
// The starting text of a key for an editor opened on `row`.
QString startValue(const Row &row, const QString &key, bool isNew, const QString &today);
// Every header key with its starting text.
Row startRecord(const Row &row, bool isNew, const QString &today);

// An amount text as a number (0 when it is not one). Grouped amounts read
// whole: "1.234,50" is 1234.5.
double number(const QString &text);
// A worked-out amount in whole cents, halves away from zero; 0 when it is not
// finite. Records hold it as MoneyText::formatCents writes it.
qint64 wholeCents(double value);

// The lines a header row carries: numbered keys ("Referencia_2"), else one
// line from its plain line keys, else none.
RowList extractLines(const Row &row);
// The lines of the line query in the editor's 18 keys.
RowList normaliseServerLines(const RowList &lines);

// Line totals and the header's `Sub_Total`, `IVA_Total` and `Total` from the
// lines.
void recalculateTotals(Row &record, RowList &lines);
// `Duplicata_Valor` from `Total`.
void fillDuplicateValue(Row &record);
// Lays a server header (and its lines) over the record: blanks never clear a
// text; server totals that are all zero give way to the lines' sums.
void applyServerValues(Row &record, RowList &lines, const Row &header, const RowList &serverLines, bool isNew);

// The request body of the header: every key trimmed, then the wire's twin
// names; the typed numbers that go out with a point have it.
Row headerBody(const Row &record);
// The save body: the header, `Total_Linhas` and each line's fields numbered
// from 1.
Row saveBody(const Row &record, const RowList &lines);
// The body of a document action, with the document's number and, for a
// cancellation, its reason.
Row actionBody(const Row &record, const QString &document, const QString *reason = nullptr);

// The same row with a re-read header laid over it; the name the row had
// stays when the header brings none.
Row mergeHeader(const Row &row, const Row &header);

} // namespace DocumentRecord
