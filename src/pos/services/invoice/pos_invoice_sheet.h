#pragma once

#include "pos/models/pos_invoice.h"
#include "texts/pos_document_language.h"

#include <QDate>
#include <QList>
#include <QString>

// An invoice laid out as a column of blocks, the way the on-screen paper and
// the PDF draw it: company header, title and number, date, customer, items,
// tax summary, totals, payment, ATCUD, QR code and the fiscal and company
// footer. The two share the sections, the texts and their order; they
// differ in sizes, gaps and whether amounts carry " €". What a block looks
// like in pixels or points is PosInvoiceSheetLayout's business.
namespace PosInvoiceSheet {

enum class Target { paper, pdf };

// Text roles; each target gives them a size.
enum class Size { title, firstHeader, total, body, small, footer };
enum class Align { left, center, right };

struct Style {
    Size size = Size::body;
    int weight = 400; // CSS-like: 400 regular, 700 bold, 800, 900
    bool italic = false;

    bool operator==(const Style &other) const = default;
};

struct Text {
    QString text;
    Style style;
    Align align = Align::left;

    bool operator==(const Text &other) const = default;
};

struct Block {
    enum class Kind {
        text, // one text across the width, wrapped
        columns, // equal columns side by side, each wrapped, aligned at the top
        row, // the label takes the free width, the value its own width at the right
        totalRow, // as row, the label kept on one line (shrunk to fit), aligned at the bottom
        rule, // a black rule `size` thick across the width
        separator, // a rule across the free width, a gap of `size`, and a rule `length` long at the right
        gap, // vertical space of `size`
        qr, // the QR code of cells[0].text, `size` square, centred
    };
    Kind kind = Kind::text;
    QList<Text> cells;
    double size = 0;
    double length = 0;
    double spacing = 0; // totalRow: between label and value

    bool operator==(const Block &other) const = default;
};

// The blocks of the invoice's printable form (PosInvoice::forPrinting).
QList<Block> build(const PosInvoice &invoice, Target target, bool narrow, PosDocumentLanguage language);

// Text rules shared by the paper and the PDF.

// Trimmed, without leading or trailing commas and semicolons; empty when
// only dashes and punctuation remain.
QString cleanDetail(const QString &text);
bool has(const QString &text);
bool has(const std::optional<QString> &text);
// The text trimmed when it has a value, else the fallback.
QString orElse(const QString &text, const QString &fallback);
// "23,00%", or empty for a blank rate.
QString rate(const QString &text);
// "2025-03-07"; empty when the document carries no date.
QString date(const QDateTime &date);
// The title in words ("Factura Recibo"); the simplified invoice as
// "Fatura Simplificada".
QString documentTitle(const PosInvoice &invoice);
// The unique id, else the number, else empty.
QString documentNumber(const PosInvoice &invoice);
// The company block: the header lines, else the name (or "Empresa").
QStringList companyHeaderLines(const PosInvoice &invoice);
QString customerName(const PosInvoice &invoice);
// The ATCUD line: the text trimmed, with "ATCUD: " in front unless it
// already begins with ATCUD in any case.
QString atcud(const QString &text);
// The customer's tax number as shown: a bare Portuguese number gets "PT "
// in front; a number that already names its country (or is not a
// Portuguese number) is shown as it is.
QString countryPrefix(const QString &taxNumber);

} // namespace PosInvoiceSheet
