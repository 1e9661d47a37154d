#pragma once

#include "demo_pos.h"
#include "models/row.h"

#include <memory>
#include <optional>

class FakeBackend;

// The e-invoices and the A4 report: the e-invoice submissions are the
// company's standing invoices, simplified invoices, invoice-receipts and
// credit notes (DemoCompany), whichever part issued them, each with its
// ATCUD; the print queries of submissions, and the report page itself,
// served by this back end on its own HTTPS port (`Servidor` names it),
// which draws any document of the company (demo_report_page.h). It seeds
// the company with forty invoices of the last week for the profile's five
// customers (some rejected, some pending, some already mailed). An e-mail
// request sends each submission's PDF to its customer through `mail`, the
// shop's SMTP server, and marks it as mailed; without a server it is
// refused. `entityRecords` are the rows "Entity.Read" answers with when no
// customer store does (and where the customers' addresses are found; the
// customers of the submissions when the company has no list); a read that
// names one of their codes gets that record alone.
void installDemoReports(FakeBackend &backend, RowList entityRecords,
                        std::optional<DemoPos::MailServer> mail = std::nullopt);
