#pragma once

// A workspace controller against the fake back end, shared by the tests of
// the workspace's data side.
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/workspace/workspace_controller.h"
#include "services/client/brevant_service.h"

#include <QTest>
#include <chrono>
#include <memory>

namespace WorkspaceTest {

using Reply = FakeBackend::Reply;

inline const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                                    QStringLiteral("Loja"), QStringLiteral("ana")};

inline Reply rowsReply(const RowList &rows, int delayMs = 0)
{
    Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

inline Reply faultReply(const QString &code)
{
    return Reply{500, FakeBackend::fault(code)};
}

// The value of `key` in each row, in order.
inline QStringList codes(const RowList &rows, const QString &key = QStringLiteral("Documento"))
{
    QStringList codes;
    for (const Row &row : rows)
        codes << row.value(key);
    return codes;
}

// A test class's base: init() calls setUpWorkspace(), cleanup()
// tearDownWorkspace().
class Fixture : public QObject {
protected:
    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::unique_ptr<WorkspaceController> _controller;

    WorkspaceController &c() { return *_controller; }

    void setUpWorkspace()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _controller = _make();
    }

    void tearDownWorkspace()
    {
        _controller.reset();
        _service.reset();
        delete _backend;
    }

    std::unique_ptr<WorkspaceController> _make(bool supplier = false)
    {
        auto controller = std::make_unique<WorkspaceController>(_service, session, supplier);
        controller->setSearchDelay(std::chrono::milliseconds(30));
        return controller;
    }

    // Chooses a module and waits for the load it starts, if any.
    void _enter(int module)
    {
        c().selectModule(module);
        QTRY_VERIFY(!c().loading());
    }

    // Sets the search text without the debounce and loads.
    void _search(const QString &text)
    {
        c().setSearchText(text, false);
        QVERIFY(TestSupport::run(c().load()).ok());
    }
};

} // namespace WorkspaceTest
