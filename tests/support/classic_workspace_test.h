#pragma once

#include "demo_shop_data.h"

#include "screens/pos/sales/classic_workspace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// What the tests of the classic controller share.
namespace ClassicWorkspaceTest {

// Waits until the line queue has sent everything and its read-back, 450 ms
// after the last insertion, has ended.
inline bool settle(ClassicWorkspace &workspace)
{
    QElapsedTimer clock;
    clock.start();
    while (workspace.pendingInsertions() > 0 && clock.elapsed() < 15000)
        QTest::qWait(20);
    QSignalSpy refreshed(workspace.lineQueue(), &ClassicLineQueue::refreshFinished);
    return workspace.pendingInsertions() == 0 && refreshed.wait(15000);
}

// The demo shop's data file, which `scripts/run.sh --demo` serves.
inline QJsonObject demoData()
{
    return demoShopData();
}

} // namespace ClassicWorkspaceTest
