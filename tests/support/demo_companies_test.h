#pragma once

#include "demo_service.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "services/client/brevant_service.h"

#include <QObject>
#include <QTest>
#include <memory>

// The base of a test class whose every test walks the whole demo shop, as
// `scripts/run.sh --demo` serves it, signed in as demo: a back end of its
// own and the sessions of both companies. `startDemo()` in `init()`,
// `stopDemo()` in `cleanup()`.
class DemoCompaniesTest : public QObject {
protected:
    std::unique_ptr<FakeBackend> _backend;
    std::shared_ptr<BrevantService> _service;
    BrevantSession _shop; // company 1, the bakery
    BrevantSession _cafe; // company 2

    // `mail`: the SMTP server the back end mails through, as the demo's.
    void startDemo(const std::optional<DemoPos::MailServer> &mail = std::nullopt)
    {
        TestSupport::raisePosTimeLimits();
        _backend = std::make_unique<FakeBackend>();
        QVERIFY(_backend->listenTrusted());
        QVERIFY(installDemoShop(*_backend, {demoShopData(), demoShopDataFile(QStringLiteral("demo_entities.json"))},
                                mail));
        _service = TestSupport::demoService(_backend->url());
        const auto signedIn = TestSupport::run(_service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok());
        for (const BrevantSession &session : *signedIn.value) {
            if (session.empresa == u"1")
                _shop = session;
            else if (session.empresa == u"2")
                _cafe = session;
        }
        QVERIFY(!_shop.sessao.isEmpty() && !_cafe.sessao.isEmpty());
    }

    void stopDemo()
    {
        _service.reset();
        _backend.reset();
        SecureStore::setInstance(nullptr);
    }
};
