#pragma once

#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/close/pos_partial_close_line.h"

#include <QList>
#include <QMetaType>
#include <QString>

// What the payment step of the touch point of sale hands to the close flow:
// the document to issue, who it is for, and how it is paid. Only the payment
// screen's finish builds one, after its own checks; leaving the screen gives
// none. Texts are trimmed; amounts have two decimals and a point ("12.50").
struct ClassicPaymentRequest {
    // "N" for the no-payment types TL and VM; else the method of the first
    // payment part; else the chosen method ("N" cash, "C" cheque, "V" Visa,
    // "M" Multibanco).
    QString paymentType;
    QString documentType; // upper-case
    QString series; // always one the server offered for the type
    QString customerName;
    QString email;
    // "0.00" for TL and VM; the sum of the parts when there are parts; the
    // payable total for a method other than cash without parts; else what
    // was typed. A cash amount above the total is kept: the change is
    // worked out on the invoice.
    QString amount;
    QString taxId;
    QString customerCode; // empty without a chosen customer
    // The document a credit note (DB, NC) corrects: "VB" or "RC", its series
    // and number, and the reason. Carried for every type; only credit notes
    // use them.
    QString originalDocumentType;
    QString originalSeries;
    QString originalNumber;
    QString reason;
    // In order of entry; empty for TL and VM.
    QList<PosInvoicePaymentPart> paymentParts;
    // The lines of a partial close; empty for a full close.
    QList<PosPartialCloseLine> partialLines;

    bool isPartial() const { return !partialLines.isEmpty(); }

    bool operator==(const ClassicPaymentRequest &other) const = default;
};

Q_DECLARE_METATYPE(ClassicPaymentRequest)
