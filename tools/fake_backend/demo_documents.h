#pragma once

#include "demo_series.h"

#include <QDate>
#include <QList>
#include <memory>
#include <utility>

class FakeBackend;

// The commercial documents of the demo shop, kept in memory while the back
// end runs: 30 documents of five types (FT, FS, FR, NC, GR) for six
// customers and two empty drafts, their lines drawn from 40 articles, and
// their complementary data (payments, seals, attached files, installment
// bills, import records, and taxes worked out from the lines). It answers the
// documents list, the customers with documents, reading, creating, updating,
// closing, cancelling and deleting a document, the line writes, the
// complementary reads and writes, the document commands and the editor's
// value lists. Every write is confirmed, except that a cancelled document
// cannot be closed, that only an open document without lines can be deleted,
// and that line commands and moves need an open document. Documents are
// numbered in `book`, the series of the whole shop (a book of their own
// when none is given).
void installDemoDocuments(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book = {});
// The sales of its finalised documents (closed, not cancelled; a delivery
// note sells nothing, a credit note takes back): each one's day and signed
// total in cents. Empty without them.
QList<std::pair<QDate, qint64>> demoFinalisedSales(const FakeBackend &backend);
