#pragma once

#include "demo_pos_customers.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"

#include <QJsonObject>

// The demo shop's customer list on a fake back end, as the demo installs it
// before the documents and debts that name its customers.
inline void installDemoShopCustomers(FakeBackend &backend)
{
    const QJsonObject replies = demoShopData().value(QStringLiteral("replies")).toObject();
    installDemoCustomers(backend, demoDataRows(replies.value(QStringLiteral("Entity.Initial.Read")).toObject()));
}
