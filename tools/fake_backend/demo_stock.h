#pragma once

#include "demo_pos.h"
#include "demo_sign_in.h"

#include <QList>
#include <memory>

// The stock terminal's part of the demo shop: a warehouse user, articles
// with and without stock counting (with EAN codes) and more suppliers.
QList<DemoSignInUser> demoStockUsers();
// The warehouse's articles; the demo's camera shows their codes.
QList<DemoPos::Article> demoStockArticles();
void installDemoStock(const std::shared_ptr<DemoPos> &pos);
