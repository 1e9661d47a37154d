#pragma once

#include "demo_pos.h"

#include <QDate>
#include <QList>
#include <memory>

class FakeBackend;

// The workspace's dashboard ("Home.Read") worked out from the demo's own
// data each time it is read, so it moves after a sale: the sales of the
// day and of the month (the year's documents, the finalised documents of
// the back office and the point of sale's), what the customers owe, the
// repairs not yet delivered, six months of sales and the customers new in
// each of the last three months; in the language of the session that asks
// (its captions and month names). Install it after the stores it reads.
void installDemoHome(FakeBackend &backend, std::shared_ptr<const DemoPos> pos);

// The sales the dashboard counts, in cents, by month: `months` months from
// the one of `first` on. The assistant answers from the same figures.
QList<qint64> demoMonthlySales(const FakeBackend &backend, const QDate &first, int months);
