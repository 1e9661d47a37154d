#pragma once

#include "pos/models/pos_invoice.h"
#include "pos/services/invoice/pos_invoice_labels.h"
#include "texts/pos_document_language.h"

#include <QStringList>
#include <optional>

// An invoice as 32-column text in the Portuguese fiscal layout: company
// header, title, document and customer, items, tax summary, totals,
// payment, ATCUD, the QR code's place, certification, submission and the
// emitter. The 58 mm ticket prints these lines; the other layouts take the
// footer lines and the fiscal print check from here, and share the text
// rules below. No state; nothing here touches a printer.
class PosInvoicePortugalTextFormatter {
public:
    static constexpr int width = 32;
    // The line that stands where the QR code is printed.
    static const QString qrPlaceholder; // "__POS_INVOICE_QR_CODE__"

    // The lines, with the index of the total row (-1 when there is none), so
    // a ticket can print that row large without guessing it from its text.
    struct Layout {
        QStringList lines;
        qsizetype totalLine = -1;
    };

    static QStringList format(const PosInvoice &invoice, PosDocumentLanguage language);
    static Layout layout(const PosInvoice &invoice, PosDocumentLanguage language);

    // "Processado por programa" and "Certificado n.º <number>/AT", centred.
    static QStringList footerCertificationLines(int width);
    // "Enviado para a AT às" and the date and time taken from the text,
    // centred, on one line or two.
    static QStringList footerAtSubmissionLines(const QString &text, int width, bool singleLine = false);
    // Refuses a Portuguese fiscal document (QR text "A:...", not a table
    // view) that lacks its unique id, company header, emitter tax number or
    // customer name: throws PrinterException before anything is printed.
    static void validateFiscalPrint(const PosInvoice &invoice);

    // Text rules every invoice layout shares.
    // Trimmed, without leading or trailing commas and semicolons; empty when
    // only dashes and punctuation remain.
    static QString cleaned(const QString &text);
    static bool hasValue(const QString &text) { return !cleaned(text).isEmpty(); }
    static bool hasValue(const std::optional<QString> &text) { return text && hasValue(*text); }
    static QString center(const QString &text, int width);
    // The document date and the customer's tax number as every printed
    // layout writes them: "17/12/2026", and the number as the document
    // carries it. The screen and the PDF write them their own way
    // (PosInvoiceSheet::date, PosInvoiceSheet::countryPrefix).
    static QString paperDate(const QDateTime &date);
    static QString paperTaxNumber(const QString &taxNumber);
    static QString documentTitle(const PosInvoice &invoice);
    static QString documentLabel(const PosInvoice &invoice);
    static bool isCreditNote(const PosInvoice &invoice);
    static bool isTablePreview(const PosInvoice &invoice);
    static bool isDeliveryNote(const PosInvoice &invoice);
    static bool shouldShowTableNumber(const PosInvoice &invoice);
    static QString atcudLine(const QString &atcud);
    static QString emitterName(const PosInvoice &invoice);
    // The second-language label of the key when it differs from the
    // Portuguese word.
    static std::optional<QString> translatedLabel(const PosInvoiceLabels &labels, PosInvoiceLabels::Key key,
                                                  const QString &portuguese);
    // The second-language heads of the tax table's three columns (taxable
    // base, rate, VAT), each only when it differs from the Portuguese word.
    struct TaxHeader {
        std::optional<QString> taxable;
        std::optional<QString> rate;
        std::optional<QString> vat;
        bool any() const { return taxable || rate || vat; }
    };
    static TaxHeader translatedTaxHeader(const PosInvoiceLabels &labels);
    // A payment part's amount as a money text ("5.00" prints "5,00").
    static QString partAmount(const QString &amount);
};
