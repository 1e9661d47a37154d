#pragma once

#include "models/row.h"

class FakeBackend;

// The company's customer list (demo_company.h), which every part names and
// the point of sale and the salesperson terminal search too, for running
// the client by hand: the search
// (Entity.Query, by name, code or tax number), the record read, creation
// and update (an emptied field is emptied; a tax number another customer
// holds is refused with a row error), the value lists of the record card
// with their country, state and municipality levels, and the contacts and
// addresses of each customer with their writes.
// A customer without a postal description gets its locality's, as the
// record card requires one.
void installDemoCustomers(FakeBackend &backend, const RowList &customers);

// The company's customers as they stand, so that the demo's documents,
// debts and reports name the customers of the customer list; empty when
// the back end has no company.
RowList demoCustomerList(const FakeBackend &backend);
// One of them by code; an empty row when unknown.
Row demoCustomer(const FakeBackend &backend, const QString &code);
// A customer's address on one line ("Rua da Sofia 12, 2.º Esq., 3000-389
// Coimbra"): the customer search gives it as "Morada", and the demo's
// documents and service orders name the customer's address by it.
QString demoCustomerAddress(const Row &customer);
// How many customers were created on the back end while it runs (in the
// back office, on the point of sale or the salesperson terminal).
int demoCreatedCustomerCount(const FakeBackend &backend);
