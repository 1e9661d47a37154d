#pragma once

#include <QDate>
#include <QtGlobal>

class FakeBackend;

// Debt receipts and current accounts, views of the company's documents
// (DemoCompany): a customer's current account is its finalised invoices,
// credit notes and receipts (a document paid when it was issued carries
// its payment), its debts what is still owed on them. It seeds the ledgers
// of the profile's customers who buy on credit (installDemoCustomers
// first): a year of invoices, 15 to 25 open items each (credit notes,
// instalments, older items that make an opening balance) and the receipts
// that settled the rest. Payments and prepared selections live per
// session; a created receipt is a document of the company (RC) that
// settles the prepared items; a cancelled document leaves the open items,
// and a document a receipt settles, wholly or in part, is marked "Abatido"
// and not cancelled. The statements are small PDFs served on this back
// end's own port.
void installDemoFinance(FakeBackend &backend, QDate today = QDate::currentDate());
// What the customers owe in all, in cents; 0 without a company.
qint64 demoOpenDebtCents(const FakeBackend &backend);
