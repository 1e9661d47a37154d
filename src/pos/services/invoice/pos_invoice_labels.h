#pragma once

#include "texts/pos_document_language.h"

#include <QString>
#include <optional>

// The labels of an invoice: always Portuguese, followed by " / " and the
// word in the optional second document language ("Data / Fecha"). One per
// rendering.
class PosInvoiceLabels {
public:
    enum Key {
        invoiceDate,
        invoiceCustomer,
        invoiceItemsServices,
        invoiceTaxSummary,
        invoiceQty,
        invoicePrice,
        invoiceVat,
        invoiceAmount,
        invoiceRate,
        invoiceTaxable,
        invoiceLaw,
        invoiceSubtotal,
        invoiceTaxes,
        invoicePayment,
        invoicePaymentMethod,
        invoicePaidAmount,
        invoiceChange,
        invoicePaymentStatus,
        invoiceTotalEur,
    };

    explicit PosInvoiceLabels(PosDocumentLanguage language = PosDocumentLanguage::none) : _language(language) { }

    PosDocumentLanguage language() const { return _language; }

    // The Portuguese word, or "word / second" when the second word is given
    // and differs (ignoring case).
    static QString dual(const QString &portuguese, const std::optional<QString> &second);
    // The second-language word for the key; none without a second language.
    std::optional<QString> invoice(Key key) const;

    QString date() const;
    QString customerSection() const;
    QString itemsSection() const;
    QString taxSummarySection() const;
    QString quantity() const;
    QString price() const;
    QString vat() const;
    QString amount() const;
    QString rate() const;
    QString taxable() const;
    QString subtotal() const;
    QString taxes() const;
    QString paymentSection() const;
    QString paymentMethod() const;
    QString paidAmount() const;
    QString change() const;
    QString paymentStatus() const;
    QString total() const;

    // The 80 mm ticket's total label: "TOTAL", "TOTAL / GESAMT" ...
    QString thermalTotal() const;
    bool hasSecondDocumentTitle() const { return _language != PosDocumentLanguage::none; }
    // The second-language name of a simplified invoice; any other title
    // comes back unchanged.
    QString documentTitle(const QString &title) const;
    // "Totalmente pago / Fully paid"; unknown statuses unchanged.
    QString paymentStatusValue(const QString &status) const;

private:
    QString _label(const char *portuguese, Key key) const;

    PosDocumentLanguage _language;
};
