#pragma once

class FakeBackend;

// The document search of the demo shop: 300 documents of the last year for
// eight customers, found by date range, customer, type, currency or number
// and served 50 a page, the first row of each page carrying Total. Also the
// search's currency, document-type and customer lists.
void installDemoDocumentSearch(FakeBackend &backend);
