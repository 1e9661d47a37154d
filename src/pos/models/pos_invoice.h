#pragma once

#include "pos/models/pos_invoice_customer.h"
#include "pos/models/pos_invoice_payment_part.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A closed point-of-sale document ready for every output: the 32-column
// text, the thermal tickets, the on-screen paper, the PDF and the e-mail.
// Everything is already chosen and formatted; layouts read these texts and
// compute nothing but the change. A money text has two decimals, a comma and
// no grouping ("12,50", "0,00", "-3,10").
//
// Plain values, filled field by field by the invoice builder (or a test)
// and not changed afterwards.

// One printed line.
struct PosInvoiceItem {
    QString reference;
    QString description;
    QString quantity; // as the ticket has it, "0" when blank
    QString unitPrice; // money text
    QString vatRate; // "23", "13.50" or empty
    QString lineTotal; // money text
    QString details; // flavours and other extras, possibly empty
    QString law; // VAT exemption law, possibly empty

    bool operator==(const PosInvoiceItem &other) const = default;
};

// One VAT row.
struct PosInvoiceTaxSummary {
    QString rate; // money text such as "23,00", or empty
    QString law;
    QString base; // taxable base, money text or empty
    QString amount; // VAT amount, money text or empty

    bool operator==(const PosInvoiceTaxSummary &other) const = default;
};

struct PosInvoicePayment {
    QString code; // payment type code, "X" for several parts
    QString method; // label, "Multiplos" for several parts
    QString paidAmount; // money text
    QString status; // "Totalmente pago" or "Pagamento parcial"
    QList<PosInvoicePaymentPart> parts; // empty when the fiscal data alone named the payment

    bool operator==(const PosInvoicePayment &other) const = default;
};

struct PosInvoiceCompany {
    QString name;
    QString address;
    QString nif;
    QString header; // short HTML as the back end stores it, possibly empty

    // The company block at the top of every layout: the header's lines when
    // it has any (trusted to carry the tax number), else name and address
    // with "NIF: ..." added when no line holds it.
    QStringList displayHeaderLines() const;
    // Lines of a short HTML text: <br> and </p> break, other tags become
    // spaces, a few entities are decoded, blanks collapse.
    static QStringList htmlToLines(const QString &html);

    bool operator==(const PosInvoiceCompany &other) const = default;
};

struct PosInvoice {
    PosInvoiceCompany company;
    PosInvoiceCustomer customer;
    QList<PosInvoiceItem> items; // in ticket order
    QList<PosInvoiceTaxSummary> taxSummary; // empty for a delivery note
    QString title; // "FATURA SIMPLIFICADA", "FACTURA RECIBO", "DEVOLUCAO BALCAO" ...
    std::optional<QString> internalId;
    QString documentType; // FS, FR, VR, DB, NC, TL, VM ...
    std::optional<QString> documentNumber;
    std::optional<QString> hash;
    QString uniqueId; // possibly empty
    QString creditReference; // credit notes: the origin document
    QString creditReason;
    std::optional<QString> table;
    QDateTime date; // local time
    QString notes;
    QString grossSubtotal; // money texts from here
    QString subtotal;
    QString discount;
    QString serviceFee;
    QString vat;
    QString total;
    std::optional<QString> atcud;
    std::optional<QString> qrText; // absent for a table view
    std::optional<PosInvoicePayment> payment;
    QString thanks = thanksText();
    QString certification;
    QString atSubmission; // possibly empty
    // A document printed again from the history: every layout says so under
    // its title (secondCopyText), so a copy never passes for the original.
    bool secondCopy = false;

    // What every layout prints. A delivery note (type TL or title "TALAO DE
    // ENTREGA") shows goods without values: every amount "0,00", no tax rows,
    // no payment, and a QR code whose amounts read zero. Any other document
    // is returned unchanged; applying it twice changes nothing more.
    PosInvoice forPrinting() const;
    // The change to hand back, only ever out of cash and never more than the
    // cash tendered; computed in whole cents.
    std::optional<QString> cashChange() const;

    bool isDeliveryNote() const;

    static QString thanksText(); // "Obrigado pela sua visita"
    static QString secondCopyText(); // "2.ª VIA"

    bool operator==(const PosInvoice &other) const = default;
};
