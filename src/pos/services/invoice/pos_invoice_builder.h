#pragma once

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_iva_summary.h"
#include "pos/models/pos_fiscal_data.h"

#include <QList>
#include <QString>
#include <optional>

// Turns what the point of sale knows about a closed document into one
// invoice. The sources disagree and are often incomplete: the fiscal data
// read back after the close wins where it has a usable value, then the VAT
// rows, then the caller's own amounts; the figures at the foot are settled
// from the total so they add up to the cent, placeholder customer names are skipped and
// the issuer's tax number and address are found in the company header when
// the reply lacks them. Fiscal statements (submission to the tax authority,
// the document date) are printed only as the server sent them. No state;
// nothing is read from or sent to the back end.
class PosInvoiceBuilder {
public:
    // What the caller adds to the fiscal data. Amounts are texts as the
    // caller has them, read with a comma or a point.
    struct Pedido {
        QString customerVat; // used when the fiscal data has no customer tax number
        QString discount = QStringLiteral("0"); // used when the fiscal data has no discount
        QString documentType; // used when the fiscal data has no type
        QString vat; // used when the fiscal tax amount is not positive
        QList<PosIvaSummary> ivaRows;
        QList<LinhaPos> lines; // the ticket lines to print
        std::optional<QString> table;
        QString paidAmount; // the payment when there are no parts
        QString paymentType; // its payment type code
        QString net; // used when the VAT rows give no net amount
        std::optional<QString> documentId; // the caller's internal id of the document
        QString serviceFee = QStringLiteral("0");
        QString total; // used when the fiscal total is not positive
        QString clienteNome = QStringLiteral("CONSUMIDOR FINAL");
        std::optional<QString> creditReason;
        std::optional<QString> creditReference;
        QList<PosInvoicePaymentPart> paymentParts; // the split payment as entered
    };

    // The invoice in its printable form (PosInvoice::forPrinting). Never
    // fails: unreadable amounts read 0 and every field has a fallback.
    static PosInvoice fromPedido(const GlobalData &session, const PosFiscalData &fiscal, const Pedido &pedido);

    // The rules below are the builder's own; public for their tests.

    // What the lines come to before a discount, in cents: the printed line
    // totals of the lines with a quantity above zero. A ticket's discount is
    // this less its total.
    static qint64 linesGrossCents(const QList<LinhaPos> &lines);
    // The line total to print: quantity times unit value, unless the
    // server's total agrees with it within a cent (then the server's text).
    static QString lineTotal(const LinhaPos &line);
    // "23" or "13.50": the rate with a point, decimals only when needed.
    static QString displayVat(const QString &rate);
    static QString documentTitle(const QString &documentType);
    static QString paymentMethod(const QString &code);
    // The name trimmed, or empty for a placeholder ("Consumidor Final",
    // "CONSUMIDOR-FINAL", "none", "null" ...).
    static QString meaningfulCustomerName(const QString &name);
    static QString companyNifFromHeader(const QString &header);
    static QString addressFromHeader(const QString &header, const QString &companyName, const QString &taxNumber);
};
