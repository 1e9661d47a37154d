#pragma once

#include <QDateTime>

class DemoPos;

// Today's closed documents of the demo shop, so that the sales reports and
// the document history show real figures at once: fifteen sales of the
// shop's articles spread over the hours before `now` (never before today's
// midnight), simplified invoices, invoices and invoice-receipts to named
// customers, paid in cash, by debit or credit card or split, and a credit
// note against one of the sales. Each is made as the terminal makes it
// (lines on a table, payments, a close), on tables without an open ticket.
// Leaves the shop's clock on the real time.
void seedDemoPosDay(DemoPos &pos, const QDateTime &now);
