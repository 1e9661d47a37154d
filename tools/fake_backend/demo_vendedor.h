#pragma once

#include "demo_sign_in.h"

#include <QList>
#include <memory>

class DemoPos;
class FakeBackend;

// The salesperson terminal in the demo shop: the user "vendedor" (level 2,
// salesperson on, point of sale off), customers in Portugal and Spain (one
// without a tax number, one with two delivery addresses), and states and
// cities of Portugal and Brazil for the customer form.
QList<DemoSignInUser> demoVendedorUsers();
// Gives a company without a customer list the salesperson's customers, the
// Spanish customer its second delivery address, and the lookups; after
// DemoPos::install.
void installDemoVendedor(FakeBackend &backend, const std::shared_ptr<DemoPos> &pos);
