#include "models/app_brand.h"
#include "platform/heap_settings.h"
#include "platform/tls_trust.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_controller.h"
#include "screens/sign_in/login_screen.h"
#include "support/brevant_config.h"
#include "texts/bv_translations.h"
#include "widgets/app_language.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/wheel_guard.h"
#include "widgets/widget_file_chooser.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

// The shared libraries mapped into this process (Qt's plugins and the
// program's modules included); none where the system does not tell.
QSet<QByteArray> _mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) >= 0)
            files.insert(line.mid(path));
    }
    return files;
}

// With BREVANT_QUIT_AT_SIGN_IN set the program prints when it began to paint
// the sign-in screen with its settings read ("painted <ms>", monotonic
// clock) and the libraries it had loaded by then ("libraries <n>", then
// "library <path>" for each), and ends once the saved sign-in has been read
// as well: the start-up benchmark times the process up to there.
class QuitAtSignIn : public QObject {
public:
    explicit QuitAtSignIn(const FervApp &window) : _window(window) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_done) {
            auto *login = qobject_cast<LoginScreen *>(_window.pages()->root());
            if (login && login->isVisible() && login->controller()->loaded()) {
                _done = true;
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("painted %.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
                const QSet<QByteArray> libraries = _mappedLibraries();
                std::printf("libraries %d\n", libraries.isEmpty() ? -1 : int(libraries.size()));
                for (const QByteArray &library : libraries)
                    std::printf("library %s\n", library.constData());
                std::fflush(stdout);
                // The saved sign-in, read after the paint, counts in the
                // process's time and CPU too.
                LoginController *controller = login->controller();
                const auto quitOnceRead = [controller] {
                    if (controller->credentialsSettled())
                        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                };
                connect(controller, &LoginController::changed, this, quitOnceRead);
                quitOnceRead();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const FervApp &_window;
    bool _done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // Before Qt starts any thread.
    HeapSettings::apply();
    // The catalogues are read while the application and its look are set
    // up. Their read makes no QObject, and this thread is Qt's main one
    // before that read starts: Qt takes the first thread it meets for it.
    QThread::currentThread();
    BvTranslations::preload();
    QApplication app(argc, argv);
    BrevantConfig::applyApplicationNames();
    QApplication::setApplicationDisplayName(AppBrand::title());
    TlsTrust::installFromEnvironment();
    BvLook::applyTheme(&app);
    AppLanguage::install(&app);
    WheelGuard::install(&app);
    FileChooser::setInstance(std::make_shared<WidgetFileChooser>());

    FervApp window(new FervAppController);
    QuitAtSignIn quitAtSignIn(window);
    if (qEnvironmentVariableIsSet("BREVANT_QUIT_AT_SIGN_IN"))
        app.installEventFilter(&quitAtSignIn);
    window.showFirst();
    return app.exec();
}
