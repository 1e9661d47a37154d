#pragma once

#include "services/print/document_print.h"
#include "models/row.h"

#include <QCoroTask>
#include <optional>

class QWidget;

// The print entry points of the screens: each builds the report address
// from the print query's first row (its failures are thrown before any
// dialog opens, for the caller to show) and completes when the preview
// closes.

// A document; with `query`, the preview offers the document's e-mail
// recipients read through it.
QCoro::Task<> openDocumentPrint(QWidget *context, Row row, std::optional<PrintQuery> query = std::nullopt);
// Statements: no recipients.
QCoro::Task<> openDebtPrint(QWidget *context, Row row);
QCoro::Task<> openCurrentAccountPrint(QWidget *context, Row row);
// An e-invoice print; the recipients of its documents through `query`.
QCoro::Task<> openFiscalPrint(QWidget *context, Row row, PrintQuery query);
