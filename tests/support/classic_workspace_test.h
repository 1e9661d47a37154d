#pragma once

#include "demo_shop_data.h"

#include "screens/pos/sales/classic_workspace.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// What the tests of the classic controller share.
namespace ClassicWorkspaceTest {

// Waits until the line queue has sent everything and its read-back, 450 ms
// after the last insertion, has ended. Waits on the queue's state, not on a
// signal that may already have gone on a slow machine.
inline bool settle(ClassicWorkspace &workspace)
{
    const ClassicLineQueue *queue = workspace.lineQueue();
    return QTest::qWaitFor(
        [&] { return workspace.pendingInsertions() == 0 && !queue->refreshScheduled() && !queue->refreshRunning(); },
        60000);
}

// The demo shop's data file, which `scripts/run.sh --demo` serves.
inline QJsonObject demoData()
{
    return demoShopData();
}

} // namespace ClassicWorkspaceTest
