#pragma once

#include "services/row.h"

class FakeBackend;

// Reports for running the client by hand: the e-invoice submissions of the
// last week for five customers (some with errors, some already mailed),
// the print queries of documents and submissions, and the report page
// itself, served by this back end on its own HTTPS port (`Servidor` names
// it): a PDF drawn from the request's parameters. E-mail requests mark the
// submissions as mailed. `entityRecords` are the rows "Entity.Read" answers
// with; a read that names one of their codes gets that record alone.
void installDemoReports(FakeBackend &backend, RowList entityRecords);
