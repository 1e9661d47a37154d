#pragma once

#include "demo_company.h"
#include "demo_report_page.h"

#include <memory>

class FakeBackend;

// A document of the company as its A4 report draws it: each line's
// quantity, unit price and amount without VAT with its VAT rate (a line
// priced with VAT, as the point of sale sells, is one unit of its amount
// without VAT, its quantity beside its name) and each rate's VAT as the
// document works it out, so that the page adds up to the document's
// total; a receipt's lines are the documents it settled and what it paid
// of each.
DemoPrintedDocument demoPrintedDocument(const DemoCompany &company, const DemoCompany::Document &document);

// Every document of the company in the A4 report (the print query and the
// report page), once per back end.
void addDemoCompanyPrints(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company);

// A quantity as the back office writes it: "3", or "1,5".
QString demoQuantityText(qint64 thousandths);
