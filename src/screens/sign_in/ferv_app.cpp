/*
 * Keeps one root page in step with the controller's stage and guards the two ways out of it.
 * stageChanged() leads to _showStage(), which puts a newly built page at the root of the stack. An
 * ended session comes in through the registered navigator, and a window close through
 * closeEvent(). Both may wait for a dialog, so their coroutines are static and hold the window
 * through a QPointer.
 */
#include "screens/sign_in/ferv_app.h"

#include "models/app_brand.h"
#include "pos/services/close/pos_close_in_progress.h"
#include "pos/services/transport/pos_error.h"
#include "screens/sign_in/app_startup_failure.h"
#include "screens/sign_in/app_startup_splash.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_screen.h"
#include "services/client/brevant_error_text.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QCloseEvent>
#include <QCoroTask>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

FervApp::FervApp(FervAppController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller), _pages(new PageStack)
{
    // The window takes over the controller, which is then destroyed with it.
    _controller->setParent(this);
    setWindowTitle(AppBrand::title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);
    connect(_controller, &FervAppController::stageChanged, this, &FervApp::_showStage);
    // Called by hand because the controller already stands at splash: start() sets that same
    // stage, which emits no signal, and the window would stay empty.
    _showStage();
    TaskStarter::start(this, _controller->start());
    _navigator = PosSessionNavigation::setNavigator([self = QPointer<FervApp>(this)] { return _returnToSignIn(self); });
}

FervApp::~FervApp()
{
    PosSessionNavigation::clearNavigator(_navigator);
}

QCoro::Task<> FervApp::_returnToSignIn(QPointer<FervApp> self)
{
    if (!self)
        co_return;
    // The window can be destroyed while the warning is open, and the stage can change; both are
    // tested again afterwards. In a stage other than ready there is no sign-in page to renew.
    co_await Dialogs::instance()->inform(self, BrevantErrorText::sessionTitle(), PosError::sessionMessage(),
                                         FervText::tr(QStringLiteral("OK")));
    // Checked by hand: the request that met the ended session awaits this
    // warning and ends as such, not with OwnerGone.
    if (!self || self->_controller->stage() != FervAppController::Stage::ready)
        co_return;
    // Every page goes, and the sign-in starts afresh.
    self->_pages->popAbove(self->_pages->root());
    // The stage is still ready, so this builds a new LoginScreen in place of the used one.
    self->_showStage();
}

void FervApp::closeEvent(QCloseEvent *event)
{
    if (!PosCloseInProgress::running() || _quitDuringClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    // The first refused close opens the question; further ones are refused without a second
    // dialog.
    if (!_asking)
        TaskStarter::start(this, _askBeforeQuitting(QPointer<FervApp>(this)));
}

QCoro::Task<> FervApp::_askBeforeQuitting(QPointer<FervApp> self)
{
    // The caller must pass a live window: self is used here before any check.
    self->_asking = true;
    const QString text =
        FervText::tr(QStringLiteral("Um talão está a ser fechado. Se sair agora, o fecho fica pendente e o ponto de "
                                    "venda mostra-o para rever, com o talão, quando voltar a entrar."));
    const bool leave = co_await whileAlive(
        self, Dialogs::instance()->confirm(self, FervText::tr(QStringLiteral("Fecho em curso")), text,
                                           FervText::tr(QStringLiteral("Sair mesmo assim")),
                                           FervText::tr(QStringLiteral("Continuar"))));
    self->_asking = false;
    if (!leave)
        co_return;
    // Lets the queued close() pass closeEvent() even though the ticket's close still runs. It is
    // not set back.
    self->_quitDuringClose = true;
    // Queued: an answer given at once would land inside the close being refused.
    QMetaObject::invokeMethod(self.data(), &QWidget::close, Qt::QueuedConnection);
}

QRect FervApp::firstGeometry(const QRect &available, const QMargins &frame)
{
    const QSize wanted(1280, 800);
    // For an area of 1366 by 768 at the origin and a frame of 4, 36, 4, 4, the room is 1358 by 728
    // and the contents get 1280 by 728. Framed, that is 1288 by 768 with its corner at 39, 0, so
    // the result starts at 43, 36. The lower bound of 1 by 1 keeps the size valid when the frame
    // leaves no room.
    const QSize room = available.size().shrunkBy(frame);
    QRect framed(QPoint(), wanted.boundedTo(room).expandedTo(QSize(1, 1)).grownBy(frame));
    framed.moveCenter(available.center());
    // Never above or left of the area: the title bar stays reachable.
    framed.moveTopLeft(QPoint(qMax(framed.left(), available.left()), qMax(framed.top(), available.top())));
    return framed.marginsRemoved(frame);
}

void FervApp::showFirst()
{
    const QScreen *screen = this->screen();
    if (!screen) {
        resize(1280, 800);
        show();
        return;
    }
    // The frame is only known once the window manager has framed the
    // window; until then allow for a title bar and thin borders.
    create();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(4, 36, 4, 4);
    // setGeometry() takes the contents without the frame, which is what firstGeometry() returns.
    setGeometry(firstGeometry(screen->availableGeometry(), frame));
    show();
}

void FervApp::_showStage()
{
    switch (_controller->stage()) {
    case FervAppController::Stage::splash:
        _pages->setRoot(new AppStartupSplash(AppBrand::title()));
        break;
    case FervAppController::Stage::failed: {
        auto *failure = new AppStartupFailure(AppBrand::title());
        // A retry sets the stage to splash, so the failure page gives way to a new splash until
        // the outcome.
        connect(failure, &AppStartupFailure::retry, this, [this] { TaskStarter::start(this, _controller->start()); });
        _pages->setRoot(failure);
        break;
    }
    case FervAppController::Stage::ready:
        _pages->setRoot(new LoginScreen(_controller->client()));
        break;
    }
}
