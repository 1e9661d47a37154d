#pragma once

#include <QString>

// One part of a split payment, as the payment screen enters it. The same
// value is sent with the payment and partial-close requests and printed on
// the invoice.
struct PosInvoicePaymentPart {
    QString paymentType; // payment type code, sent as Payment_Type
    QString method; // label shown to the user, sent as Method; may be empty
    QString amount; // sent as Amount; written "12.50", read with a point or a comma

    bool operator==(const PosInvoicePaymentPart &other) const = default;
};
