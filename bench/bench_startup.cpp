// Time from process start to the sign-in screen shown (offscreen), against
// the time to show an empty window in the same run. Prints both and the
// ratio.
#include "fake_backend.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_controller.h"
#include "screens/sign_in/login_screen.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>

namespace {

// Waits, running the event loop, until the condition holds.
template<typename Condition> void _until(Condition condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No saved settings or sign-ins: the first start of an installation.
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    SecureStore::setInstance(std::make_shared<MemorySecureStore>());

    FervApp window(new FervAppController);
    window.show();
    _until([&] {
        auto *login = qobject_cast<LoginScreen *>(window.pages()->root());
        return login && login->controller()->loaded() && login->isVisible();
    });
    const double signIn = clock.nsecsElapsed() / 1e6;

    QElapsedTimer empty;
    empty.start();
    QWidget blank;
    blank.show();
    _until([&] { return blank.isVisible() && blank.windowHandle() && blank.windowHandle()->isExposed(); });
    QCoreApplication::processEvents();
    const double blankMs = empty.nsecsElapsed() / 1e6;

    std::printf("process start to sign-in screen: %8.1f ms\n", signIn);
    std::printf("empty window shown:              %8.1f ms\n", blankMs);
    std::printf("ratio:                           %8.1fx\n", blankMs > 0 ? signIn / blankMs : 0.0);
    return 0;
}
