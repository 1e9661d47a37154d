#pragma once

#include "demo_series.h"

#include <memory>

class FakeBackend;

// The document search of the demo shop: 300 documents of the last year for
// eight customers of the customer list (installDemoCustomers first),
// numbered in series A of the shop's book (a book of their own when none is
// given), found by date range, customer, type, currency or number and
// served 50 a page, the first row of each page carrying Total. Also the
// search's currency, document-type and customer lists.
void installDemoDocumentSearch(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book = {});
// Its documents ("Valor_Total" with a decimal comma); empty without it.
RowList demoSearchDocuments(const FakeBackend &backend);
