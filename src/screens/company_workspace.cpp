/*
 * Shows the signed-in company's page with its selector, and turns to a second page when the
 * company can no longer be confirmed. CompanyController holds the state: user actions start its
 * coroutines, and its signals lead back to _refresh(), which redraws the selector, buttons and
 * overlay from that state. A replaced session also swaps the workspace widget. While a switch
 * runs, an overlay on the whole window swallows input.
 */
#include "screens/company_workspace.h"

#include "screens/company_controller.h"
#include "services/brevant_service.h"
#include "services/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QComboBox>
#include <QCoroTask>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QIcon>
#include <QStyle>

namespace {

// Blocks every input of the window while a switch runs.
class _Overlay : public QWidget {
public:
    // A child of the window rather than of the workspace, so it covers everything beside the
    // workspace too. The event filter lets it follow the window's size.
    explicit _Overlay(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // Needed for setFocus() to be of use: once the overlay has the focus, key presses reach
        // its empty handler instead of the field used last.
        setFocusPolicy(Qt::StrongFocus);
        auto *busy = new BusyIndicator(Qt::white, 42, this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(busy, 0, Qt::AlignCenter);
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

protected:
    // An alpha of 51 out of 255 is 20 percent black, so the page stays visible underneath.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 51)); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The resize is observed but not consumed, so the window still handles it.
        return false;
    }
    // Empty on purpose: the QWidget versions ignore these events, which would then travel on to
    // the window underneath.
    void keyPressEvent(QKeyEvent *) override {}
    void mousePressEvent(QMouseEvent *) override {}
};

// Until the workspace lands, the body names the company.
QWidget *_placeholder(const BrevantSession &session)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("workspace"));
    auto *layout = new QVBoxLayout(page);
    // The company code is shown when the session has no description.
    auto *name = new QLabel(session.descricao.isEmpty() ? session.empresa : session.descricao);
    name->setObjectName(QStringLiteral("companyName"));
    QFont font = name->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    name->setFont(font);
    layout->addStretch();
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace

CompanyWorkspace::CompanyWorkspace(std::shared_ptr<BrevantService> client, QList<BrevantSession> sessions,
                                   QWidget *parent)
    : QWidget(parent), _controller(new CompanyController(std::move(client), std::move(sessions), this)),
      _pages(new QStackedLayout(this)), _main(new QWidget), _mainLayout(new QVBoxLayout(_main)),
      _selectorBar(new QWidget), _selector(new QComboBox), _retryList(new QPushButton),
      _unconfirmedText(new QLabel), _backToLogin(new QPushButton)
{
    _mainLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout(_selectorBar);
    _selector->setObjectName(QStringLiteral("company-selector"));
    _selector->setFixedWidth(240);
    _retryList->setObjectName(QStringLiteral("retryCompanies"));
    _retryList->setIcon(QIcon(QStringLiteral(":/assets/icons/refresh.svg")));
    _retryList->setFlat(true);
    auto *signOut = new QPushButton;
    signOut->setObjectName(QStringLiteral("signOut"));
    signOut->setFlat(true);
    bar->addStretch();
    bar->addWidget(_selector);
    bar->addWidget(_retryList);
    bar->addWidget(signOut);
    _mainLayout->addWidget(_selectorBar);

    auto *unconfirmed = new QWidget;
    auto *unconfirmedLayout = new QVBoxLayout(unconfirmed);
    _unconfirmedText->setWordWrap(true);
    _unconfirmedText->setAlignment(Qt::AlignCenter);
    _backToLogin->setObjectName(QStringLiteral("backToLogin"));
    _backToLogin->setFlat(true);
    unconfirmedLayout->addStretch();
    unconfirmedLayout->addWidget(_unconfirmedText);
    unconfirmedLayout->addWidget(_backToLogin, 0, Qt::AlignCenter);
    unconfirmedLayout->addStretch();

    // _refresh() picks these pages by index, 0 for the workspace and 1 for the unconfirmed notice,
    // so their order must stay.
    _pages->addWidget(_main);
    _pages->addWidget(unconfirmed);
    _rebuildWorkspace();

    // activated fires on a user's choice and not on setCurrentIndex(). With currentIndexChanged,
    // the refill in _refresh() would itself start company switches.
    connect(_selector, &QComboBox::activated, this, [this](int index) {
        QCoro::connect(_controller->select(_selector->itemData(index).toString()), this, [] {});
    });
    connect(_retryList, &QPushButton::clicked, this,
            [this] { QCoro::connect(_controller->loadCompanies(), this, [] {}); });
    connect(_backToLogin, &QPushButton::clicked, this, &CompanyWorkspace::_close);
    connect(signOut, &QPushButton::clicked, this, &CompanyWorkspace::_close);
    connect(_controller, &CompanyController::changed, this, &CompanyWorkspace::_refresh);
    connect(_controller, &CompanyController::sessionReplaced, this, &CompanyWorkspace::_rebuildWorkspace);
    connect(_controller, &CompanyController::closeAbove, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->popAbove(this);
    });
    connect(_controller, &CompanyController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    // signOut is a local of the constructor, so its text is set here; the texts of member widgets
    // are left to _retranslate().
    FervText::build(this, [this, signOut] {
        signOut->setText(FervText::tr(QStringLiteral("Sair")));
        _retranslate();
    });
    // Started last, so signals emitted while the controller opens find their handlers connected
    // and the widgets built.
    QCoro::connect(_controller->open(), this, [] {});
}

CompanyWorkspace::~CompanyWorkspace()
{
    // The overlay belongs to the window and would outlive this widget, leaving the window blocked
    // if the page closed during a switch.
    delete _overlay;
}

void CompanyWorkspace::_rebuildWorkspace()
{
    // A new session gets a new workspace; nothing of the old one survives.
    if (_workspace) {
        // Taken out of the layout at once, but destroyed later from the event loop, since this can
        // run inside a signal while code of the old workspace is still on the stack.
        _mainLayout->removeWidget(_workspace);
        _workspace->deleteLater();
    }
    _workspace = _placeholder(_controller->current());
    _mainLayout->addWidget(_workspace, 1);
    _refresh();
}

void CompanyWorkspace::_retranslate()
{
    _retryList->setText(FervText::tr(QStringLiteral("Consultar empresas")));
    _unconfirmedText->setText(FervText::tr(QStringLiteral("Não foi possível confirmar a empresa. Volte a entrar.")));
    _backToLogin->setText(FervText::tr(QStringLiteral("Voltar ao login")));
}

void CompanyWorkspace::_refresh()
{
    _pages->setCurrentIndex(_controller->unconfirmed() ? 1 : 0);
    // The selector and the retry button exclude each other: a failed company list leaves nothing
    // to choose from, so the button to ask again takes its place.
    _selector->setVisible(!_controller->listFailed());
    _retryList->setVisible(_controller->listFailed());
    _retryList->setEnabled(!_controller->loading());
    _selector->setEnabled(_controller->selectorEnabled());
    _selector->clear();
    for (const BrevantCompany &company : _controller->companies()) {
        // Long names are cut to 220 pixels to fit the 240 wide selector. The full company code
        // travels as item data, which is what select() receives.
        const QString label = _selector->fontMetrics().elidedText(company.descricao, Qt::ElideRight, 220);
        _selector->addItem(label, company.empresa);
    }
    for (int i = 0; i < _selector->count(); ++i) {
        // Case is ignored, so a session for "emp1" selects the entry "EMP1". Without a match the
        // combo box stays on its first entry.
        if (_selector->itemData(i).toString().compare(_controller->current().empresa, Qt::CaseInsensitive) == 0)
            _selector->setCurrentIndex(i);
    }
    _setOverlay(_controller->switching());
}

void CompanyWorkspace::_setOverlay(bool shown)
{
    // Both branches also test the pointer, as _refresh() calls this on each change: repeated calls
    // with the same state neither stack overlays nor delete twice.
    if (shown && !_overlay) {
        _overlay = new _Overlay(window());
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
    // Outside a page stack there is nothing to pop, and the call does nothing.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}
