#include "screens/sign_in/ferv_app.h"

#include "models/app_brand.h"
#include "screens/sign_in/app_startup_failure.h"
#include "screens/sign_in/app_startup_splash.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_screen.h"
#include "support/task_starter.h"
#include "widgets/page_stack.h"

#include <QCoroTask>
#include <QVBoxLayout>

FervApp::FervApp(FervAppController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller), _pages(new PageStack)
{
    _controller->setParent(this);
    setWindowTitle(AppBrand::title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);
    connect(_controller, &FervAppController::stageChanged, this, &FervApp::_showStage);
    _showStage();
    TaskStarter::start(this, _controller->start());
}

void FervApp::_showStage()
{
    switch (_controller->stage()) {
    case FervAppController::Stage::splash:
        _pages->setRoot(new AppStartupSplash(AppBrand::title()));
        break;
    case FervAppController::Stage::failed: {
        auto *failure = new AppStartupFailure(AppBrand::title());
        connect(failure, &AppStartupFailure::retry, this, [this] { TaskStarter::start(this, _controller->start()); });
        _pages->setRoot(failure);
        break;
    }
    case FervAppController::Stage::ready:
        _pages->setRoot(new LoginScreen(_controller->client()));
        break;
    }
}
