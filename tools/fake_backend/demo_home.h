#pragma once

#include <QDate>
#include <QList>

class FakeBackend;

// The workspace's dashboard ("Home.Read") worked out from the company's
// books (DemoCompany) each time it is read, so it moves after any sale:
// the sales of the day and of the month (its finalised sale documents,
// whichever part issued them), what the customers owe, the repairs not yet
// delivered, six months of sales, the documents still owed on by month and
// the customers new in each of the last three months; in the language of
// the session that asks (its captions and month names).
void installDemoHome(FakeBackend &backend);

// The sales the dashboard counts, in cents, by month: `months` months from
// the one of `first` on. The assistant answers from the same figures.
QList<qint64> demoMonthlySales(const FakeBackend &backend, const QDate &first, int months);

// The customers new in each of the last three months, oldest first: those
// the company's data names, and those created since the back end runs.
QList<int> demoNewCustomers(const FakeBackend &backend);
