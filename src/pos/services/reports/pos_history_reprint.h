#pragma once

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/reports/pos_history_document.h"
#include "models/row.h"

#include <QCoroTask>
#include <QList>

// A past document rebuilt from the server's data into an invoice for a
// second print: its lines and fiscal data (POS.Get 2.0), its VAT summary
// (Pos.IVA, else the rows the document reply carries) and the amounts of
// its history row.
namespace PosHistoryReprint {

// Throws FormatException "Sem resposta ao buscar o talao N" when the
// document reply is missing or blank, and the readers' errors for a reply
// that cannot be read. The document must have a ticket number.
QCoro::Task<PosInvoice> rebuild(GlobalData session, PosHistoryDocument document);

// The document's lines: the reply rows with a reference, a description or
// a quantity.
QList<LinhaPos> lines(const RowList &rows);

} // namespace PosHistoryReprint
