#pragma once

#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "models/api_configuration.h"
#include "models/app_config.h"
#include "services/settings/config_service.h"

#include <QTest>
#include <QUrl>

// The server a point-of-sale device is configured with, for the tests of
// the terminals whose sessions carry no address of their own.
namespace PosDeviceServer {

// What a proxy puts in place of the service's reply.
inline FakeBackend::Reply errorPage()
{
    FakeBackend::Reply page = FakeBackend::status(
        502, "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>");
    page.contentType = "text/html";
    return page;
}

inline void configure(const QUrl &address)
{
    AppConfig config;
    const ApiConfiguration api{.id = QStringLiteral("api_1"),
                               .description = QStringLiteral("Loja"),
                               .server = QStringLiteral("%1:%2").arg(address.host()).arg(address.port()),
                               .useHttps = address.scheme() == u"https"};
    config.apiConfigurations = {api};
    config.activeApiId = api.id;
    QVERIFY(TestSupport::run(ConfigService().save(config)).ok());
}

// A server whose certificate the device does not trust: a request to it is
// refused in the handshake, before anything is sent.
struct UntrustedServer {
    TestCertificates certificates;
    FakeBackend backend;

    bool start() { return certificates.make() && certificates.serve(backend); }
    QUrl url() const { return backend.url(); }
};

} // namespace PosDeviceServer
