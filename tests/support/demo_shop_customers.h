#pragma once

#include "demo_company.h"
#include "demo_pos_customers.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"

#include <QJsonObject>

// The demo shop's company on a fake back end: its customer list, its
// articles and its series, as the demo installs them before the documents
// and debts that name its customers and sell its articles.
inline void installDemoShopCompany(FakeBackend &backend)
{
    const QJsonObject data = demoShopData();
    // Held here until the customers' replies hold it.
    const std::shared_ptr<DemoCompany> company = DemoCompany::fromJson(data);
    DemoCompany::keep(backend, company);
    const QJsonObject replies = data.value(QStringLiteral("replies")).toObject();
    installDemoCustomers(backend, demoDataRows(replies.value(QStringLiteral("Entity.Initial.Read")).toObject()));
}
