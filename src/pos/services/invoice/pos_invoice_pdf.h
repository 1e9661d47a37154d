#pragma once

#include "pos/models/pos_invoice.h"
#include "texts/pos_document_language.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

enum class PosInvoicePdfPaperSize { mm58, mm80 };

// A PDF could not be made (fonts missing, writer failure); the message is
// a user text.
class PosInvoicePdfException : public std::runtime_error {
public:
    explicit PosInvoicePdfException(const QString &message)
        : std::runtime_error(message.toStdString()), _message(message)
    { }
    const QString &message() const { return _message; }

private:
    QString _message;
};

// The invoice as a PDF: one page of roll paper 58 or 80 mm wide and as long
// as its content, with the sections and texts of the on-screen paper, set
// in Roboto Regular and Roboto Medium shipped with the program, amounts
// without a currency sign. Attached to document e-mails and handed to the
// share service by the preview.
namespace PosInvoicePdf {

// The page width in points: 164.41 for 58 mm, 226.77 for 80 mm. The PDF
// writer keeps whole points, so the page is 164 or 227 points wide.
double pageWidth(PosInvoicePdfPaperSize size);
// Side margins: 10 points on the narrow page, 14 on the wide one; top and
// bottom 14.
double sideMargin(PosInvoicePdfPaperSize size);
constexpr double verticalMargin = 14;

// Needs a QGuiApplication; loads the program's two fonts the first time.
// Throws PosInvoicePdfException (naming a font that does not load).
QByteArray build(const PosInvoice &invoice, PosInvoicePdfPaperSize size, PosDocumentLanguage language);

} // namespace PosInvoicePdf
