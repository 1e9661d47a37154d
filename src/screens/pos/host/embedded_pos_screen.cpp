/*
 * Shows one page of a stack at a time: the busy page, the failed read with its retry button, the
 * access refusal or the terminal's own screen. A read of the settings starts in _reloadConfig(),
 * the controller reports through its changed signal, and _refresh() alone picks the page from the
 * controller's phase, access answer and terminal kind. The constructor builds the fixed pages
 * first, because the slots and the text callback write to them. The terminal screen gets callbacks
 * that lead back to configure() and _leave(), so its own buttons act like those of the bar.
 */
#include "screens/pos/host/embedded_pos_screen.h"

#include "screens/pos/host/embedded_pos_controller.h"
#include "screens/pos/host/pos_terminal_screens.h"
#include "screens/settings/config_screen.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *_centred(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The guarded pointer is a parameter, so it lives in the coroutine's own frame and outlasts the
// lambda that made the call. When the host is already gone the task simply completes.
QCoro::Task<> _configureFrom(QPointer<EmbeddedPosScreen> screen)
{
    if (screen)
        co_await screen->configure();
}

} // namespace

EmbeddedPosScreen::EmbeddedPosScreen(BrevantSession session, QString endpoint, QWidget *parent)
    : QWidget(parent), _controller(new EmbeddedPosController(std::move(session), std::move(endpoint), this))
{
    setObjectName(QStringLiteral("embeddedPos"));
    _build();
    // Connected before the first read starts, so a change announced while load() is still starting
    // already reaches _refresh().
    connect(_controller, &EmbeddedPosController::changed, this, &EmbeddedPosScreen::_refresh);
    connect(_controller, &EmbeddedPosController::expired, this, &EmbeddedPosScreen::_onExpired);
    FervText::build(this, [this] { _retranslate(); });
    _reloadConfig();
}

EmbeddedPosScreen::~EmbeddedPosScreen() = default;

// Makes what does not depend on the settings. The terminal screen is missing here: _refresh() adds
// it once a read has named the kind.
void EmbeddedPosScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageBar(QStringLiteral("backToWorkspace"), this);
    _back = bar->back();
    connect(_back, &QToolButton::clicked, this, &EmbeddedPosScreen::_leave);
    _title = bar->title();
    _title->setObjectName(QStringLiteral("posTitle"));
    _settings = bar->addButton(QStringLiteral("settings"), QStringLiteral("posSettings"));
    connect(_settings, &QToolButton::clicked, this, [this] { TaskStarter::start(this, configure()); });
    layout->addWidget(bar);

    _body = new QStackedWidget(this);
    _body->setObjectName(QStringLiteral("posBody"));
    // The stretch gives the body all the height the bar leaves.
    layout->addWidget(_body, 1);

    _loading = new QWidget(_body);
    _loading->setObjectName(QStringLiteral("posLoading"));
    auto *loadingLayout = new QVBoxLayout(_loading);
    loadingLayout->addWidget(new BusyIndicator(BvLook::seed, 36, _loading), 0, Qt::AlignCenter);
    // The first widget added to a stack becomes its current one, so the busy page shows until the
    // first _refresh() chooses.
    _body->addWidget(_loading);

    _failure = new QWidget(_body);
    _failure->setObjectName(QStringLiteral("posConfigFailure"));
    auto *failureLayout = new QVBoxLayout(_failure);
    // This stretch and the one after the button share the spare height, which keeps text and
    // button in the middle.
    failureLayout->addStretch();
    _failureText = _centred(_failure);
    _failureText->setObjectName(QStringLiteral("posConfigFailureText"));
    failureLayout->addWidget(_failureText);
    _retry = bvButton(QStringLiteral("Tentar novamente"), [this] { _reloadConfig(); });
    _retry->setObjectName(QStringLiteral("posConfigRetry"));
    failureLayout->addWidget(_retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch();
    _body->addWidget(_failure);

    _denied = _centred(_body);
    _denied->setObjectName(QStringLiteral("posAccessDenied"));
    _denied->setFont(BvLook::scaled(_denied->font(), BvLook::FontSize::sectionTitle));
    _body->addWidget(_denied);
}

void EmbeddedPosScreen::_retranslate()
{
    _back->setToolTip(FervText::tr(QStringLiteral("Voltar ao Brevant")));
    _title->setText(FervText::format(QStringLiteral("POS · {p0}"), {_controller->session().descricao}));
    _settings->setToolTip(FervText::tr(QStringLiteral("Configuração POS")));
    _failureText->setText(FervText::tr(QStringLiteral("Não foi possível ler a configuração do POS.")));
    _denied->setText(PosText::current().posAccessDenied());
}

void EmbeddedPosScreen::_reloadConfig()
{
    TaskStarter::start(this, _controller->load());
}

// Runs on each change of the controller. Only the ready phase goes on to the access check and the
// terminal screen.
void EmbeddedPosScreen::_refresh()
{
    using Phase = EmbeddedPosController::Phase;
    switch (_controller->phase()) {
    case Phase::loading:
        // A screen already shown stays while the settings are read again.
        if (!_screen)
            _body->setCurrentWidget(_loading);
        return;
    case Phase::failed:
        // The terminal screen, if there is one, stays in the stack behind the failure page; a
        // retry that reads the same kind shows it again as it was.
        _body->setCurrentWidget(_failure);
        return;
    case Phase::ready:
        break;
    }
    const PosTerminal terminal = _controller->terminal();
    if (!_controller->allowed()) {
        // Without access the screen goes even when the kind is unchanged, so access given back
        // later starts with a new one.
        _dropScreen();
        // Read again here because load() may have changed the point of sale's language since
        // _retranslate() last wrote this label.
        _denied->setText(PosText::current().posAccessDenied());
        _body->setCurrentWidget(_denied);
        return;
    }
    // Keyed by the kind: the same kind keeps its screen (and its sale), a
    // new kind starts afresh.
    if (!_screen || _screenTerminal != terminal) {
        // The kind counts, not the class behind it: going from balcao to varejo replaces the
        // screen although both are built by the same creator.
        _dropScreen();
        // The callbacks hold a guarded pointer, not this, since copies of them may be called after
        // the host is gone.
        QPointer<EmbeddedPosScreen> self = this;
        PosScreenContext context{
            .data = _controller->data(),
            .terminal = terminal,
            .exit =
                [self] {
                    if (self)
                        self->_leave();
                },
            .configure = [self] { return _configureFrom(self); },
        };
        _screen = PosTerminalScreens::create(context);
        // A name the creator gave is kept; only a nameless screen gets the general one.
        _screen->setObjectName(_screen->objectName().isEmpty() ? QStringLiteral("posTerminalScreen")
                                                               : _screen->objectName());
        _screenTerminal = terminal;
        // The creator receives no parent, so it is this call that makes the stack the screen's
        // owner.
        _body->addWidget(_screen);
    }
    _body->setCurrentWidget(_screen);
}

// The old screen goes later: it may be the one whose settings call is still
// finishing.
void EmbeddedPosScreen::_dropScreen()
{
    if (_screen) {
        // This takes the screen out of the stack but leaves it a child of _body, so it still has
        // to be deleted.
        _body->removeWidget(_screen);
        _screen->hide();
        _screen->deleteLater();
    }
    // Pointer and kind are cleared together, so the next ready phase with access builds a screen
    // whatever the kind.
    _screen = nullptr;
    _screenTerminal.reset();
}

// Serves both the bar's button and the terminal screen's callback. The settings are read again
// however their page was closed, as its outcome is not looked at.
QCoro::Task<> EmbeddedPosScreen::configure()
{
    QPointer<EmbeddedPosScreen> self = this;
    co_await ConfigScreen::openForPos(this);
    // The host can be closed while the settings are open, for instance by an expired session, so
    // it is checked before it is used again.
    if (self)
        self->_reloadConfig();
}

void EmbeddedPosScreen::_leave()
{
    // Outside a page stack there is nothing to pop and the call does nothing.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

void EmbeddedPosScreen::_onExpired()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    // Dialogs and point-of-sale pages above the host go first.
    stack->popAbove(this);
    // The true is what lets the opener tell an expired session from _leave(), which passes no
    // result.
    stack->pop(this, true);
}
