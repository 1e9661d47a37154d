/*
 * Turns the controller's state into what is on screen. changed() leads to _refresh(), which picks
 * the page and raises or removes the input block; sessionReplaced() leads to _rebuildWorkspace(),
 * which swaps the whole workspace widget. During a switch the block goes up first, the workspace
 * is replaced under it, and the last changed() takes it down. Leaving the screen goes through the
 * page stack, both for the user and for the workspace's own close request.
 */
#include "screens/sign_in/company_workspace.h"

#include "screens/sign_in/company_controller.h"
#include "screens/sign_in/company_selector.h"
#include "screens/window/workspace_screen.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QCoroTask>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>

namespace {

// Blocks every input while a switch runs: it holds the focus, and no key,
// click, wheel or touch reaches any widget of the program (Tab cannot move
// the focus out from under it either).
class SwitchOverlay : public QWidget {
public:
    // The parent is the top-level window, so the overlay covers all of it and not just the company
    // page. The filter sits on the application, which lets it see events for other widgets before
    // they do; destroying the overlay removes it.
    explicit SwitchOverlay(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        auto *busy = new BusyIndicator(BvLook::Colour::onDark, 42, this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(busy, 0, Qt::AlignCenter);
        setGeometry(window->rect());
        qApp->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), BvLook::Colour::busyVeil); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            // Only the window's own resize matters here. Returning false lets the window handle it
            // too.
            if (watched == parent())
                setGeometry(parentWidget()->rect());
            return false;
        // The focus is taken back through the queue, once the change in progress is over. With the
        // overlay as context object, the call is dropped if the overlay is deleted first. Other
        // windows keep their focus.
        case QEvent::FocusIn:
            // Focus given away in code comes back to the veil.
            if (watched != this && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == window())
                QMetaObject::invokeMethod(
                    this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            // True ends the event here, so neither its target nor a parent widget gets it.
            return true;
        default:
            return false;
        }
    }
};

} // namespace

CompanyWorkspace::CompanyWorkspace(std::shared_ptr<BrevantService> client, QList<BrevantSession> sessions,
                                   QWidget *parent)
    : QWidget(parent), _controller(new CompanyController(std::move(client), std::move(sessions), this)),
      _pages(new QStackedLayout(this)), _main(new QWidget), _mainLayout(new QVBoxLayout(_main)),
      _unconfirmedText(new QLabel), _backToLogin(new QPushButton)
{
    _mainLayout->setContentsMargins(0, 0, 0, 0);

    auto *unconfirmed = new QWidget;
    auto *unconfirmedLayout = new QVBoxLayout(unconfirmed);
    _unconfirmedText->setWordWrap(true);
    _unconfirmedText->setAlignment(Qt::AlignCenter);
    _backToLogin->setObjectName(QStringLiteral("backToLogin"));
    BvLook::setButtonKind(_backToLogin, BvLook::ButtonKind::text);
    unconfirmedLayout->addStretch();
    unconfirmedLayout->addWidget(_unconfirmedText);
    unconfirmedLayout->addWidget(_backToLogin, 0, Qt::AlignCenter);
    unconfirmedLayout->addStretch();

    // The order fixes the indexes used by _refresh(): 0 is the workspace, 1 the unconfirmed page.
    // Both must be in place before _rebuildWorkspace(), which ends in _refresh().
    _pages->addWidget(_main);
    _pages->addWidget(unconfirmed);
    _rebuildWorkspace();

    connect(_backToLogin, &QPushButton::clicked, this, &CompanyWorkspace::_close);
    connect(_controller, &CompanyController::changed, this, &CompanyWorkspace::_refresh);
    connect(_controller, &CompanyController::sessionReplaced, this, &CompanyWorkspace::_rebuildWorkspace);
    connect(_controller, &CompanyController::closeAbove, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->popAbove(this);
    });
    connect(_controller, &CompanyController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    FervText::build(this, [this] { _retranslate(); });
    // Started last, when the signals are connected: the task runs up to its first wait at once,
    // and loadCompanies() emits changed() before that.
    TaskStarter::start(this, _controller->open());
}

CompanyWorkspace::~CompanyWorkspace()
{
    // The overlay belongs to the window, not to this widget, so it would outlive the page and go
    // on blocking input.
    delete _overlay;
}

void CompanyWorkspace::_rebuildWorkspace()
{
    // A new session gets a new workspace; nothing of the old one survives.
    if (_workspace) {
        _mainLayout->removeWidget(_workspace);
        // Deleted later, not at once: the select() task that leads here was started by a selector
        // made for a workspace, with that selector as its owner.
        _workspace->deleteLater();
    }
    auto *workspace = new WorkspaceScreen(_controller->client(), _controller->current(),
                                          [this] { return new CompanySelector(_controller); });
    workspace->setObjectName(QStringLiteral("workspace"));
    connect(workspace, &WorkspaceScreen::closeRequested, this, &CompanyWorkspace::_close);
    _workspace = workspace;
    _mainLayout->addWidget(_workspace, 1);
    // In a switch, switching() is still true at this point, so the overlay stays up until select()
    // finishes.
    _refresh();
}

void CompanyWorkspace::_retranslate()
{
    _unconfirmedText->setText(FervText::tr(QStringLiteral("Não foi possível confirmar a empresa. Volte a entrar.")));
    _backToLogin->setText(FervText::tr(QStringLiteral("Voltar ao login")));
}

void CompanyWorkspace::_refresh()
{
    _pages->setCurrentIndex(_controller->unconfirmed() ? 1 : 0);
    _setOverlay(_controller->switching());
}

void CompanyWorkspace::_setOverlay(bool shown)
{
    // Repeated calls with the same value do nothing, which matters because each changed() ends up
    // here. Deleting at once, not later, also ends the event filter before control returns to the
    // event loop.
    if (shown && !_overlay) {
        _overlay = new SwitchOverlay(window());
        _overlay->show();
        _overlay->raise();
        _overlay->setFocus();
    } else if (!shown && _overlay) {
        delete _overlay;
        _overlay = nullptr;
    }
}

void CompanyWorkspace::_close()
{
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}
