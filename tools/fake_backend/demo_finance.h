#pragma once

#include "demo_series.h"

#include <QDate>
#include <QtGlobal>
#include <memory>

class FakeBackend;

// Debt receipts and current accounts for running the client by hand: eight
// customers of the customer list (installDemoCustomers, which must come
// first) with 15 to 25 open items each (credit notes, instalments, older
// items that make an opening balance) and a year of account movements,
// kept in memory. Payments, prepared selections and receipts live per
// session; a created receipt settles the prepared items and becomes a
// credit movement; a cancelled document leaves the open items, and a
// document a receipt settles, wholly or in part, is marked "Abatido" and
// not cancelled. The
// statements are small PDFs served on this back end's own port.
// Its invoices, credit notes and receipts are numbered in `book`, the
// company's (a book of their own when none is given).
void installDemoFinance(FakeBackend &backend, QDate today = QDate::currentDate(),
                        std::shared_ptr<DemoSeriesBook> book = {});
// What the customers owe in all, in cents; 0 without the ledgers.
qint64 demoOpenDebtCents(const FakeBackend &backend);
