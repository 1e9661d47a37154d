#pragma once

#include "models/app_config.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/printing/escpos_generator.h"
#include "texts/pos_document_language.h"

#include <QList>
#include <QString>

// Receipts as the builder would fill them, for the golden tickets, the
// layout tests and the benchmark.
namespace SampleReceipts {

// The session of the sample company: code PB, in Portuguese, its
// operator signed in with an e-mail address as user name.
GlobalData session();

// Two items, two VAT rates, paid in cash, with ATCUD and QR code.
PosInvoice simpleSale();
// A discount, a service fee, notes with a euro sign, curly quotes and a
// dash, a table, and a card part and a cash part that leave change.
PosInvoice saleWithDiscountAndChange();
// A credit note with its origin and reason, for a named customer.
PosInvoice creditNote();
// A foreign business customer, an exempt line with its law.
PosInvoice foreignCustomer();

// Café expresso, Galão and Torrada (3,85) closed with a discount, built by
// the receipt builder from the lines and the replies the point of sale
// reads after the close: 10 % with the discount named in the fiscal reply
// (total 3,46), or 1,00 off with a reply that names none (total 2,85).
PosInvoice percentDiscountSale();
PosInvoice amountDiscountSale();

struct Golden {
    QString name; // file name without extension
    PosInvoice invoice;
    PrinterPaperSize paper;
    PosDocumentLanguage language;
    EscPosProfile profile;
};

// The receipts whose exact bytes are kept as golden files.
QList<Golden> goldens();

} // namespace SampleReceipts
