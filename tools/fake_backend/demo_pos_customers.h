#pragma once

#include "models/row.h"

class FakeBackend;

// Customers kept in memory for running the client by hand: the search
// (Entity.Query, by name, code or tax number), the record read, creation
// and update (an emptied field is emptied; a tax number another customer
// holds is refused with a row error), the value lists of the record card
// with their country, state and municipality levels, and the contacts and
// addresses of each customer with their writes.
void installDemoCustomers(FakeBackend &backend, const RowList &customers);
