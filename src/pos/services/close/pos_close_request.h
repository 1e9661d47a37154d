#pragma once

#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/close/pos_partial_close_line.h"

#include <QList>
#include <QString>
#include <optional>

class PosServiceEnvelope;

// What a full close sends, in the order the close takes it. Codes are the
// server's own and amounts carry a decimal point.
struct PosCloseRequest {
    QString amount; // Amount, unchanged
    QString taxId; // Contribuinte; judged by CustomerDocumentPolicy::canIssue
    QString documentType; // Doc_Type, as given; trimmed and upper-cased for the checks
    std::optional<QString> email;
    std::optional<QString> customerName;
    // The document a return or credit document (DB, NC) refers to, and why.
    std::optional<QString> originalNumber;
    std::optional<QString> originalDocumentType;
    QString paymentType;
    std::optional<QString> reason;
    std::optional<QString> originalSeries;
    QString series; // Serie
    QString ticket; // Query

    // DB or NC, trimmed and in any case.
    bool isCreditNote() const;
    // Throws FormatException "TAX_ID_REQUIRED" when the document needs a
    // real tax number and has none.
    void checkTaxId() const;
    // For DB and NC: the referenced type is VB or RC (trimmed, any case) and
    // series, number and reason are not blank; else FormatException
    // "CREDIT_NOTE_REFERENCE_REQUIRED". Other types pass.
    void checkCreditReference() const;
    // Doc_Type, Serie, Payment_Type, Amount, Contribuinte, Nome, Telefone
    // (always empty), Email and, for DB and NC only, Original_Doc_Type
    // (trimmed, upper-cased), Serial, Number and Raison as given.
    void writeDocument(PosServiceEnvelope &envelope) const;
};

// A partial close: the document for some lines of a ticket, in chosen
// quantities, with its payments in the same request.
struct PosPartialCloseRequest {
    PosCloseRequest close;
    // The caller's identification of what is being closed; the point of sale
    // sends "classic-partial|" and its snapshot of the ticket.
    QString fingerprint;
    QList<PosPartialCloseLine> lines;
    QString table; // table or command card number
    // None: one part of the payment type for the whole amount.
    QList<PosInvoicePaymentPart> paymentParts;
};
