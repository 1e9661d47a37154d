#pragma once

#include "fake_backend.h"

#include "services/client/brevant_service.h"

#include <QObject>
#include <QString>
#include <memory>

// A signed-in shop's session: the fake back end takes any.
inline BrevantSession shopSession()
{
    return {QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"), QStringLiteral("ana"),
            QStringLiteral("PT")};
}

// The base of a test program whose every test talks to its own fake back
// end: init() calls startBackend() (a fresh server on loopback, trusted over
// HTTPS, and a back-office client of it), cleanup() calls stopBackend().
class BackendTest : public QObject {
protected:
    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    bool startBackend()
    {
        _backend = new FakeBackend(this);
        if (!_backend->listenTrusted())
            return false;
        _service = BrevantService::create({.api = _backend->url().toString()});
        return true;
    }

    // The client first: its replies in flight end before their server.
    void stopBackend()
    {
        _service.reset();
        delete _backend;
        _backend = nullptr;
    }
};
