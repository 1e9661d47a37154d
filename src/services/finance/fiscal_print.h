#pragma once

#include "services/print/document_print.h"
#include "models/row.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>

// Printing and e-mailing e-invoice submissions.

// The report address of a print row of "Fiscal.Document.Print.Query" or
// "Fiscal.Print.Prepare". A row with `Relatorio_Documento` prints that
// single document's report; otherwise the fiscal report ("fiscal", or
// "fiscal-document" with `d` when the row names a `Documento`). The path is
// the server's own, or "/login.aspx". Throws FormatException as the
// document address does.
QUrl fiscalPrintUri(const Row &row);

// The addresses offered for the documents of a print (`Documentos`, else
// `Documento`): each document's entity and user address read one after the
// other with "Fiscal.Document.Print.Query", each entity's own addresses once.
QCoro::Task<QStringList> loadFiscalEmailRecipients(Row row, PrintQuery query);
