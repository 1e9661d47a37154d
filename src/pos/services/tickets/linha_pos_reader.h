#pragma once

#include "pos/models/linha_pos.h"
#include "models/row.h"

#include <QList>

// Ticket lines from reply rows (element name to text). Each reply names the
// line's values in its own way, so there is one reader per reply.
namespace LinhaPosReader {

// A ticket's lines as the table's ticket read returns them: the first key
// present gives the value as sent; a missing description is the reference,
// missing amounts and quantity are "0".
LinhaPos fromTicketRow(const Row &row);
// A temporary entry's lines: one key per field; missing amounts and quantity
// are "0".
LinhaPos fromEntryRow(const Row &row);
// A closed document's lines, read back for a reprint: each value picked by
// alias as the fiscal reader does (trimmed, loosely named); missing values
// are empty.
LinhaPos fromDocumentRow(const Row &row);

QList<LinhaPos> fromTicketRows(const RowList &rows);
QList<LinhaPos> fromEntryRows(const RowList &rows);
QList<LinhaPos> fromDocumentRows(const RowList &rows);

} // namespace LinhaPosReader
