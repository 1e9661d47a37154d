#pragma once

#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "screens/pos/sales/classic_workspace.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_translation_assets.h"
#include "widgets/page_stack.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

// What the classic controller's tests share: the process set-up, a shop
// that starts, the wait for the line queue and a shown window.
namespace ClassicWorkspaceFixtures {

// Preferences in memory, a task that escapes fails the test, and the
// shipped texts loaded, so failures read as the user reads them.
inline void setUpProcess()
{
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
    QVERIFY(TestSupport::run(BvTranslations::load()).ok());
}

// The start-up replies of a shop whose document type is FS, with an empty
// button layout.
inline void scriptStartUp(FakeBackend &backend)
{
    backend.setMobReply(QStringLiteral("POS.Config"),
                        FakeBackend::ok(FakeBackend::mobRows({{{"Tipo_Documento", "FS"}}})));
    backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(FakeBackend::mobResult("<Familias/>")));
    backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(FakeBackend::mobRows({})));
}

// Waits until every queued insertion was sent.
inline bool waitForQueue(ClassicWorkspace &workspace)
{
    return QTest::qWaitFor([&] { return workspace.pendingInsertions() == 0; }, 60000);
}

// A page stack in a shown window of the classic screens' size.
inline std::unique_ptr<PageStack> shownStack()
{
    auto stack = std::make_unique<PageStack>();
    stack->setRoot(new QWidget);
    stack->resize(970, 600);
    stack->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(stack.get(), TestSupport::waitLimitMs)); }();
    return stack;
}

} // namespace ClassicWorkspaceFixtures
