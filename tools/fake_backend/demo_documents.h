#pragma once

#include <QDate>
#include <QList>
#include <memory>
#include <utility>

class FakeBackend;

// The back office's documents of the company (DemoCompany), whichever part
// issued them: the documents list, the customers with documents, reading,
// creating, updating, closing, cancelling and deleting a document, the line
// writes, the complementary reads and writes, the document commands and the
// editor's value lists. It seeds the company with 30 documents of five types
// (FT, FS, FR, NC, GR) for six customers, their lines of the company's
// articles, and two empty drafts, under the company's first keys. Every
// write is confirmed, except that a cancelled document cannot be closed,
// that only an open document without lines can be deleted, that line
// commands and moves need an open document, and that a document a standing
// receipt settles is not cancelled.
void installDemoDocuments(FakeBackend &backend);
// The sales of the company's finalised documents (closed, not cancelled; a
// delivery note sells nothing, a credit note takes back): each one's day
// and signed total in cents. Empty without a company.
QList<std::pair<QDate, qint64>> demoFinalisedSales(const FakeBackend &backend);
