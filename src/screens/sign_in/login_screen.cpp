/*
 * Shows the sign-in form and keeps it in step with a LoginController. Typing and clicks go to the
 * controller as calls; its `changed` signal brings the state back through _refresh, and
 * `credentialsChanged` refills the two inputs. The start runs in steps: the splash shows while the
 * connection list loads, then the form page takes its place, and its first paint sets off the
 * reading of the saved sign-in. A successful sign-in comes back through the callback given to the
 * controller, which pushes the company screen onto the page stack.
 */
#include "screens/sign_in/login_screen.h"

#include "models/app_brand.h"
#include "platform/url_opener.h"
#include "screens/settings/config_screen.h"
#include "screens/sign_in/app_startup_splash.h"
#include "screens/sign_in/company_workspace.h"
#include "screens/sign_in/login_controller.h"
#include "services/client/brevant_service.h"
#include "support/brevant_config.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/shipped_png.h"

#include <QComboBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <utility>

namespace {

// The company screen above the sign-in screen, until it closes; `covered`
// runs as it opens.
QCoro::Task<> _openCompanies(QPointer<QWidget> screen, std::shared_ptr<BrevantService> client,
                             QList<BrevantSession> sessions, std::function<void()> covered)
{
    // The pointer is null once the screen has been destroyed. Then, as with a screen outside a
    // page stack, the task ends at once and `covered` never runs.
    PageStack *stack = screen ? PageStack::of(screen) : nullptr;
    if (!stack)
        co_return;
    // Runs before the push, so that the password is already masked when the sign-in screen comes
    // back into view.
    covered();
    co_await stack->push(new CompanyWorkspace(client, sessions));
}

// The device settings, then the connection list again: a new server or
// active connection takes effect at once.
QCoro::Task<> _openSettings(QPointer<QWidget> screen, QPointer<LoginController> controller)
{
    // Both pointers are looked at only after the wait, since the screen and its controller can be
    // destroyed while the settings are open. The reload uses the default argument and so reads the
    // saved sign-in too, unlike the first load in the constructor.
    co_await ConfigScreen::open(screen);
    if (screen && controller)
        co_await controller->loadConfiguration();
}

// The card behind the form: teal at the top fading to white.
class SignInCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient is made anew at each paint from the current height, so the fade spans the whole
    // card in both the wide and the narrow layout. Without a pen the rounded edge gets no outline.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, BvLook::seed);
        gradient.setColorAt(1, BvLook::Colour::base);
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), BvLook::Radius::signInCard, BvLook::Radius::signInCard);
    }
};

// The operator's web site as people write one ("www.example.com"): no
// scheme, as the servers are named ("https://…/service.asmx"), so that it
// never reads as the server this screen signs in to.
QString _siteName(const QString &address)
{
    // QUrl finds a host only after a scheme and "//", so an address written without them comes
    // back unchanged. Otherwise the host and path are kept, and the scheme, port and query
    // dropped. Slashes at the end go too: a path "/pt//" becomes "/pt", and a lone "/" leaves just
    // the host.
    const QUrl url(address);
    if (url.host().isEmpty())
        return address;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    return url.host() + path;
}

} // namespace

// The controller is a child of the screen and dies with it, which lets its callback hold a plain
// `this`. _build must come before the connections and the first _refresh, because those use the
// widgets it creates.
LoginScreen::LoginScreen(std::shared_ptr<BrevantService> client, QWidget *parent)
    : QWidget(parent),
      _controller(new LoginController(
          std::move(client),
          [this](std::shared_ptr<BrevantService> fork, QList<BrevantSession> sessions) {
              // Whoever signs in next never finds the
              // password shown.
              return _openCompanies(QPointer<QWidget>(this), fork, sessions, [this] { _setPasswordHidden(true); });
          },
          this))
{
    _build();
    connect(_controller, &LoginController::changed, this, &LoginScreen::_refresh);
    // The inputs are written only here, not in _refresh, so an ordinary `changed` leaves the text
    // and the cursor of someone typing alone.
    connect(_controller, &LoginController::credentialsChanged, this, [this] {
        _user->setText(_controller->user());
        _password->setText(_controller->password());
    });
    FervText::build(this, [this] { _retranslate(); });
    _refresh();
    // The saved sign-in only once the form has painted: reading it opens
    // the keychain's module and the Secret Service's libraries.
    TaskStarter::start(this, _controller->loadConfiguration(false), [this](auto &&...) {
        // The form replaces the splash whether or not the list could be loaded, so the settings
        // button can be reached either way. The filter that leads to the saved sign-in is
        // installed only when the list is there.
        _stages->setCurrentIndex(1);
        if (_controller->loaded())
            _stages->widget(1)->installEventFilter(this);
    });
}

LoginScreen::~LoginScreen() = default;

// Creates the widgets, lays them out and connects them last. The texts that depend on the language
// are left to _retranslate and _refresh, and the logo's picture and the card's width to _arrange.
void LoginScreen::_build()
{
    _stages = new QStackedLayout(this);
    // The order of the pages is fixed: the splash is index 0 and the form, added at the end, index
    // 1. The constructor and eventFilter both rely on that 1.
    _stages->addWidget(new AppStartupSplash(AppBrand::title()));

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    auto *scroll = new QScrollArea;
    // The inner widget grows with the scroll area, so the stretches above and below the card
    // centre it. When the window is too low for the form, the area scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget;
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->addStretch();

    _card = new SignInCard;
    _cardLayout = new QBoxLayout(QBoxLayout::TopToBottom, _card);
    _cardLayout->setContentsMargins(32, 32, 32, 32);
    _logo = new QLabel;
    _logo->setAccessibleName(QStringLiteral("Brevant"));
    _logo->setAlignment(Qt::AlignCenter);

    auto *form = new QWidget;
    // A narrow card of 480 with margins of 32 on both sides has 480 - 64 = 416 left, enough for
    // the form's full 390.
    form->setMaximumWidth(390);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setSpacing(10);
    _title = new QLabel(AppBrand::title());
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::signInTitle, true));
    _title->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::onDark)));
    _connectionLabel = new QLabel;
    _connections = new QComboBox;
    _connections->setObjectName(QStringLiteral("connections"));
    _user = new QLineEdit;
    _user->setObjectName(QStringLiteral("user"));
    _user->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    _user->addAction(ShippedIcon::icon(QStringLiteral("mail")), QLineEdit::LeadingPosition);
    _password = new QLineEdit;
    _password->setObjectName(QStringLiteral("password"));
    _password->setEchoMode(QLineEdit::Password);
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    _password->addAction(ShippedIcon::icon(QStringLiteral("lock")), QLineEdit::LeadingPosition);
    _reveal = _password->addAction(ShippedIcon::icon(QStringLiteral("eye")), QLineEdit::TrailingPosition);
    _reveal->setObjectName(QStringLiteral("reveal-password"));
    _userError = new QLabel;
    _passwordError = new QLabel;
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("error"));
    for (QLabel *label : {_userError, _passwordError, _error}) {
        // A server's fault text may hold markup; it shows as written.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::signInError)));
        // A line is kept for each message, shown or not, so that a message
        // that comes does not move "Entrar" from under the pointer.
        // Two for the sign-in's own message, which most often takes two.
        label->setMinimumHeight(label->fontMetrics().lineSpacing() * (label == _error ? 2 : 1));
        // A hidden widget normally gives up its place in the layout. This keeps the minimum height
        // set above reserved while _refresh hides the label.
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }
    _signIn = new QPushButton;
    _signIn->setObjectName(QStringLiteral("signIn"));
    _signIn->setDefault(true);
    _signIn->setMinimumHeight(40);
    _user->setMinimumHeight(36);
    _password->setMinimumHeight(36);
    // The four values go in with one call, so the numbers refer to the arguments in order: %4 is
    // the radius although it stands before %3 in the text. The radius is made a string because
    // this form of arg takes only strings.
    _signIn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %4px; }"
                                          "QPushButton:disabled { background: %3; }")
                               .arg(BvLook::css(BvLook::seed), BvLook::css(BvLook::Colour::onDark),
                                    BvLook::css(BvLook::Colour::seedMuted),
                                    QString::number(BvLook::Radius::compactButton)));
    // A child of the button and in no layout, so _refresh has to place it by hand.
    _signInBusy = new BusyIndicator(BvLook::Colour::onDark, 18, _signIn);
    _signInBusy->hide();
    _demo = new QPushButton;
    _demo->setObjectName(QStringLiteral("demo"));
    _demo->setMinimumHeight(40);
    // Outlined, in the sign-in's own compact shape.
    _demo->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                        " border-radius: %3px; }"
                                        "QPushButton:hover { background: %4; }"
                                        "QPushButton:disabled { color: %2; border-color: %2; }")
                             .arg(BvLook::css(BvLook::seed), BvLook::css(BvLook::Colour::seedMuted),
                                  QString::number(BvLook::Radius::compactButton),
                                  BvLook::css(BvLook::Colour::seedTint)));
    _configure = new QPushButton;
    _configure->setObjectName(QStringLiteral("configure"));
    BvLook::setButtonKind(_configure, BvLook::ButtonKind::text);
    _configure->setIcon(ShippedIcon::icon(QStringLiteral("settings")));

    formLayout->addWidget(_title);
    formLayout->addWidget(_connectionLabel);
    formLayout->addWidget(_connections);
    // Each input with its message line just under it.
    for (const auto &[input, message] : {std::pair<QWidget *, QWidget *>{_user, _userError}, {_password, _passwordError}}) {
        auto *field = new QVBoxLayout;
        field->setSpacing(2);
        field->addWidget(input);
        field->addWidget(message);
        formLayout->addLayout(field);
    }
    formLayout->addWidget(_error);
    formLayout->addWidget(_signIn);
    formLayout->addWidget(_demo);
    formLayout->addWidget(_configure);
    formLayout->addStretch(1);

    _cardLayout->addWidget(_logo, 0, Qt::AlignCenter);
    _cardLayout->addWidget(form, 1);
    centreLayout->addWidget(_card, 0, Qt::AlignHCenter);
    centreLayout->addStretch();
    scroll->setWidget(centre);

    auto *footer = new QHBoxLayout;
    _website = new QPushButton(_siteName(BrevantConfig::website()));
    _website->setObjectName(QStringLiteral("website"));
    _website->setFlat(true);
    _website->setCursor(Qt::PointingHandCursor);
    // A web link to visit, not an address of the server in use.
    QFont linkFont = _website->font();
    linkFont.setUnderline(true);
    _website->setFont(linkFont);
    _website->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(BvLook::css(BvLook::Colour::seedDeep)));
    _version = new QLabel(BrevantConfig::version());
    _version->setObjectName(QStringLiteral("version"));
    footer->addStretch();
    footer->addWidget(_website);
    footer->addWidget(_version);
    footer->addStretch();
    pageLayout->addWidget(scroll, 1);
    pageLayout->addLayout(footer);
    _stages->addWidget(page);

    // `activated` comes only from the user's own choice, not from the refilling in _refresh, which
    // would otherwise start a change of connection by itself. Picking the active connection again
    // does nothing.
    connect(_connections, &QComboBox::activated, this, [this](int index) {
        const QString id = _connections->itemData(index).toString();
        if (id != _controller->active().id)
            TaskStarter::start(this, _controller->chooseConnection(id));
    });
    // `textEdited` is not emitted by setText, so a saved sign-in put into the inputs is not
    // reported back to the controller as typed by the user.
    connect(_user, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setUser(text); });
    connect(_password, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setPassword(text); });
    // Enter goes from the user to the password, and from there signs in. setFocus has two
    // overloads; qOverload picks the one without arguments.
    connect(_user, &QLineEdit::returnPressed, _password, qOverload<>(&QWidget::setFocus));
    connect(_password, &QLineEdit::returnPressed, this, [this] { _login(false); });
    connect(_reveal, &QAction::triggered, this, [this] { _setPasswordHidden(!_passwordHidden); });
    connect(_signIn, &QPushButton::clicked, this, [this] { _login(false); });
    connect(_demo, &QPushButton::clicked, this, [this] { _login(true); });
    connect(_configure, &QPushButton::clicked, this, [this] {
        TaskStarter::start(this, _openSettings(QPointer<QWidget>(this), QPointer<LoginController>(_controller)));
    });
    connect(_website, &QPushButton::clicked, this, [] { UrlOpener::instance()->open(QUrl(BrevantConfig::website())); });
}

// Keeps the flag, the echo mode and the icon together; change them only through here. The tooltip
// names the opposite action and depends on the flag, hence the _retranslate.
void LoginScreen::_setPasswordHidden(bool hidden)
{
    _passwordHidden = hidden;
    _password->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    _reveal->setIcon(ShippedIcon::icon(hidden ? QStringLiteral("eye") : QStringLiteral("eye-off")));
    _retranslate();
}

// Nothing is checked here. Validation is the controller's, and its messages return through
// `changed` and _refresh.
void LoginScreen::_login(bool demo)
{
    TaskStarter::start(this, _controller->login(demo));
}

// Ends with _refresh because the text of the sign-in button and the controller's error text follow
// the language too and are set there.
void LoginScreen::_retranslate()
{
    _connectionLabel->setText(FervText::tr(QStringLiteral("Configuração")));
    _user->setPlaceholderText(FervText::tr(QStringLiteral("E-mail")));
    _password->setPlaceholderText(FervText::tr(QStringLiteral("Palavra passe")));
    _reveal->setToolTip(FervText::tr(_passwordHidden ? QStringLiteral("Mostrar palavra-passe")
                                                     : QStringLiteral("Ocultar palavra-passe")));
    _demo->setText(FervText::tr(QStringLiteral("Teste")));
    _configure->setText(FervText::tr(QStringLiteral("Configuração")));
    _website->setToolTip(FervText::tr(QStringLiteral("Abrir o sítio web no navegador")));
    _refresh();
}

// Reads the controller's whole state and writes none of it back, so it can run at any time and as
// often as needed.
void LoginScreen::_refresh()
{
    const bool busy = _controller->busy();
    const auto &list = _controller->connections().connections;
    // With one connection or none there is nothing to choose, so the label and the list are
    // hidden.
    const bool many = list.size() > 1;
    _connectionLabel->setVisible(many);
    _connections->setVisible(many);
    _connections->clear();
    for (const ApiConnection &connection : list)
        _connections->addItem(connection.description, connection.id);
    // The id stored with each item is what `activated` reads back. If the active connection is not
    // in the list, findData gives -1 and nothing is selected.
    _connections->setCurrentIndex(_connections->findData(_controller->active().id));

    // These depend on `busy` alone, so the settings stay within reach when no configuration could
    // be loaded. The two sign-in buttons also need a loaded one.
    for (QWidget *input : std::initializer_list<QWidget *>{_connections, _user, _password, _configure})
        input->setEnabled(!busy);
    _signIn->setEnabled(_controller->canSignIn());
    _demo->setEnabled(_controller->canSignIn());
    _signIn->setText(busy ? QString() : FervText::tr(QStringLiteral("Entrar")));
    _signInBusy->setVisible(busy);
    // Centres the indicator where the text was. With a button 390 wide and an indicator 18 wide,
    // its left edge is at (390 - 18) / 2 = 186.
    _signInBusy->move((_signIn->width() - _signInBusy->width()) / 2, (_signIn->height() - _signInBusy->height()) / 2);

    _userError->setText(_controller->userError().value_or(QString()));
    _userError->setVisible(_controller->userError().has_value());
    _passwordError->setText(_controller->passwordError().value_or(QString()));
    _passwordError->setVisible(_controller->passwordError().has_value());
    _error->setText(_controller->errorText());
    _error->setVisible(!_controller->errorText().isEmpty());
}

// Waits for the form's first paint, once. The event is passed on to the base class, so the
// painting itself goes ahead.
bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == _stages->widget(1)) {
        // Without this, each later repaint would ask for the saved sign-in again.
        watched->removeEventFilter(this);
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { TaskStarter::start(this, _controller->restoreCredentials()); });
    }
    return QWidget::eventFilter(watched, event);
}

// Qt sends a resize event before a widget is first shown, so this also makes the first
// arrangement.
void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange();
}

void LoginScreen::_arrange()
{
    const bool wide = width() > 756;
    // The missing picture forces the first pass: _wide starts as false, so a narrow window would
    // otherwise never count as a change. After that the picture is read again only when the width
    // crosses the limit; 756 is still narrow, 757 is wide.
    if (_logo->pixmap().isNull() || wide != _wide) {
        _wide = wide;
        _cardLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        _cardLayout->setSpacing(wide ? 64 : 28);
        const int size = wide ? 242 : 190;
        _logo->setPixmap(QPixmap::fromImage(ShippedPng::read(AppBrand::signInLogo(size))));
    }
    const int margin = wide ? 40 : 24;
    // The room between the margins limits both bounds. At a width of 800 both give 800 - 80 = 720,
    // so the card is exactly that wide; at 1200 it may lie between 760 and 1024. At 400, narrow,
    // both give 400 - 48 = 352.
    _card->setMaximumWidth(qMin(wide ? 1024 : 480, width() - 2 * margin));
    // Narrow, the card takes its whole 480 where there is room: the inputs
    // fill the form, as wide as they can be.
    _card->setMinimumWidth(qMin(wide ? 760 : 480, width() - 2 * margin));
}
