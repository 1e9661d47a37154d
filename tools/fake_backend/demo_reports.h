#pragma once

#include "demo_pos.h"
#include "models/row.h"

#include <memory>
#include <optional>

class FakeBackend;

// Reports for running the client by hand: the e-invoice submissions of the
// last week for five customers (some with errors, some already mailed),
// the print queries of submissions, and the report page itself, served by
// this back end on its own HTTPS port (`Servidor` names it); the other parts
// add their documents to that page (demo_report_page.h). An e-mail request
// sends each submission's PDF to its customer through `mail`, the shop's
// SMTP server, and marks it as mailed; without a server it is refused.
// `entityRecords` are the rows "Entity.Read" answers with (and where the
// customers' addresses are found); a read that names one of their codes
// gets that record alone. The submissions' invoices are numbered in
// `book`, the company's (a book of their own when none is given).
void installDemoReports(FakeBackend &backend, RowList entityRecords,
                        std::optional<DemoPos::MailServer> mail = std::nullopt,
                        std::shared_ptr<DemoSeriesBook> book = {});
