#pragma once

#include "fake_backend.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// The demo's report server draws each document from the data of the part
// of the back end that keeps it, so the A4 report always shows the document
// asked for. A page of the report is text in Helvetica, written by hand: the
// back end runs without a display.
struct DemoPrintedDocument {
    // A line as an invoice prints it: quantity, unit price, discount and
    // amount without VAT, and the VAT rate; a receipt's line (the document
    // it settles) has no rate.
    struct Line {
        QString description;
        QString quantity; // empty: a line without quantity
        qint64 unitCents = 0; // without VAT
        QString discount; // a percentage ("5"), empty or "0" for none
        int vatRate = -1; // percent; -1: a line without VAT
        qint64 cents = 0; // the amount, without VAT
    };

    QString type; // "FT", "RC", ...
    QString title; // "Fatura FT A/4"
    QString entity; // the customer's code
    QString customer;
    QString vatNumber;
    QString date; // yyyy-MM-dd
    QList<Line> lines;
    // Each rate's VAT as the document has it; a rate without one is taxed
    // on its base (its lines' amounts), rounded once.
    QMap<int, qint64> vat;
    QStringList notes; // below the total

    // Rate → its base (the lines' amounts) and its VAT.
    QMap<int, std::pair<qint64, qint64>> vatSummary() const;
    // The lines' amounts and the VAT of each rate: what the page's total says.
    qint64 totalCents() const;
};

namespace DemoReportPage {

// "1 234,50 €".
QString money(qint64 cents);
// One A4 page per document (further pages when its lines need them): the
// lines, a VAT summary per rate and the total, which the lines and the
// summary make to the cent.
QByteArray pdf(const QList<DemoPrintedDocument> &documents);
// A page of plain lines.
QByteArray textPdf(const QStringList &lines);
FakeBackend::Reply pdfReply(QByteArray pdf);

// The document a report names (its `d`), when this part of the back end
// keeps it.
using Lookup = std::function<std::optional<DemoPrintedDocument>(const QString &document)>;

// Adds a part's documents to the A4 report (the print query
// "Document.Print.Query", by `Documento` or by its query text alone, and the
// report page /login.aspx): a document of `lookup` is answered from it; any
// other goes to the parts added before, and a document that none keeps gives
// no print row and a page that says so.
void addDocuments(FakeBackend &backend, Lookup lookup);

} // namespace DemoReportPage
