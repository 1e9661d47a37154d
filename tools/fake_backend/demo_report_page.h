#pragma once

#include "fake_backend.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The demo's report server draws each document from the data of the part
// of the back end that keeps it, so the A4 report always shows the document
// asked for. A page of the report is text in Helvetica, written by hand: the
// back end runs without a display.
struct DemoPrintedDocument {
    struct Line {
        QString description;
        QString quantity; // empty: a line without quantity
        qint64 unitCents = 0;
        qint64 cents = 0;
    };

    QString type; // "FT", "RC", ...
    QString title; // "Fatura FT 2026/4"
    QString entity; // the customer's code
    QString customer;
    QString vatNumber;
    QString date; // yyyy-MM-dd
    QList<Line> lines;
    qint64 totalCents = 0;
    QStringList notes; // below the total
};

namespace DemoReportPage {

// "1 234,50 €".
QString money(qint64 cents);
// One A4 page per document.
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
