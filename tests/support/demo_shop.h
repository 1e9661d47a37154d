#pragma once

#include "demo_catalogue.h"
#include "demo_pos.h"
#include "demo_shop_data.h"
#include "fake_backend.h"
#include "pos_operation_test.h"

#include <QDateTime>
#include <QTest>
#include <functional>
#include <memory>

// The demo shop on the fake back end (the same shop `scripts/run.sh --demo`
// serves), at a fixed time so that its documents and receipts are the same
// on every run. For tests that link the demo back end.
struct DemoShop {
    FakeBackend backend;
    std::shared_ptr<DemoPos> pos;

    DemoShop()
    {
        QVERIFY(backend.listenTrusted());
        const QJsonObject data = demoShopData();
        pos = DemoPos::fromJson(data);
        pos->setClock([] { return QDateTime(QDate(2026, 3, 2), QTime(12, 30, 15)); });
        DemoPos::install(backend, pos);
        installDemoCatalogue(backend, DemoCatalogue::fromJson(data.value(QStringLiteral("catalogue")).toObject()));
    }

    GlobalData session() const { return PosOperationTest::session(backend); }
    int sent(const QString &action) const { return int(backend.mobRequests(action).size()); }
    // Wraps the demo's answer to an action.
    void wrap(const QString &action,
              std::function<FakeBackend::Reply(const FakeBackend::Request &,
                                               const std::function<FakeBackend::Reply(const FakeBackend::Request &)> &)>
                  wrapper)
    {
        auto demo = backend.responder(FakeBackend::mobKey(action));
        backend.setMobResponder(
            action, [demo, wrapper](const FakeBackend::Request &request) { return wrapper(request, demo); });
    }
};
