#pragma once

class FakeBackend;

// The document search of the demo shop, a view of the company's documents
// (DemoCompany), whichever part issued them: found by date range,
// customer, type, currency or number and served 50 a page, newest first,
// the first row of each page carrying Total; also the search's currency,
// document-type and customer lists (the types and customers its documents
// have). It seeds the company with 300 documents of the last year for
// eight customers of the customer list (installDemoCustomers first), paid
// when they were issued.
void installDemoDocumentSearch(FakeBackend &backend);
