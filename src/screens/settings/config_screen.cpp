/*
 * Draws the settings page over a ConfigController and sends the user's input back to it. The
 * constructor builds the widgets once, connects the controller's signals and starts its load();
 * from then on each changed signal runs _refresh(), which copies the controller's state and texts
 * into the widgets. The widgets keep no settings of their own, so input goes to a controller
 * setter and comes back through a redraw. A stacked layout switches between a loading face, a
 * locked face and the form. The screen is pushed on a PageStack either alone or inside a page with
 * a back bar, and _close() handles both.
 */
#include "screens/settings/config_screen.h"
#include "platform/bluetooth_printer_link.h"

#include "screens/settings/config_controller.h"
#include "screens/settings/config_voice_options.h"
#include "screens/settings/config_voice_section.h"
#include "screens/settings/config_widgets.h"
#include "screens/settings/configuration_pin_dialog.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using ConfigWidgets::fill;
using ConfigWidgets::showError;

namespace {

// The values are indexes into the stacked layout, so they must keep the order in which _build()
// adds the three faces.
enum Face { loadingFace, lockedFace, formFace };

QFrame *_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::paperBorder)));
    return line;
}

// The point of sale's page around the settings: a back button to the point
// of sale and the title "Configuração POS".
class PosConfigPage : public QWidget {
public:
    // Wraps a ConfigScreen under a bar with a back button. The inner screen is made without a
    // controller, so it creates its own with the PIN dialogs and the printer lister.
    PosConfigPage()
    {
        setObjectName(QStringLiteral("posConfigPage"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new QWidget(this);
        bar->setStyleSheet(QStringLiteral("background: %1; border-bottom: 1px solid %2")
                               .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder)));
        auto *barLayout = new QHBoxLayout(bar);
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("backToPos"));
        back->setIcon(ShippedIcon::icon(QStringLiteral("arrow-left")));
        back->setAutoRaise(true);
        auto *title = new QLabel(bar);
        QFont font = BvLook::scaled(title->font(), BvLook::FontSize::barTitle, true);
        title->setFont(font);
        barLayout->addWidget(back);
        barLayout->addWidget(title, 1);
        layout->addWidget(bar);
        layout->addWidget(new ConfigScreen, 1);
        // The bar's texts are set only in this function, apart from the form's texts, which
        // ConfigScreen draws in the language chosen on the page.
        FervText::build(this, [back, title] {
            back->setToolTip(FervText::tr(QStringLiteral("Voltar ao POS")));
            title->setText(FervText::tr(QStringLiteral("Configuração POS")));
        });
        // Pops the whole wrapper, and the settings screen goes with it as its child. Unsaved edits
        // are not asked about.
        connect(back, &QToolButton::clicked, this, [this] {
            if (PageStack *stack = PageStack::of(this))
                stack->pop(this);
        });
    }
};

// Takes charge of the page: it goes to the stack that holds the calling widget, or is deleted here
// when there is none, since nobody else would own it. A caller that has already been destroyed
// counts as having no stack.
QCoro::Task<> _push(QPointer<QWidget> from, QWidget *page)
{
    PageStack *stack = from ? PageStack::of(from) : nullptr;
    if (!stack) {
        delete page;
        co_return;
    }
    co_await stack->push(page);
}

// The printers paired with this computer, through the platform's Bluetooth.
QCoro::Task<QList<PairedPrinter>> _pairedBluetoothPrinters()
{
    // Held in a local so the facility stays alive while the device list is awaited. An exception
    // is left to pass through to listPrinters(), which shows it as a failed listing.
    const std::shared_ptr<BluetoothPrinterFacility> facility = BluetoothPrinterFacility::instance();
    const QList<BluetoothPrinterDevice> devices = co_await facility->pairedDevices();
    QList<PairedPrinter> printers;
    for (const BluetoothPrinterDevice &device : devices)
        printers.append({device.name, device.address});
    co_return printers;
}

// A PrinterException counts as having no adapter. The constructor then sets no lister, and the
// printer section shows that Bluetooth is unavailable instead of an empty list.
bool _hasBluetoothAdapter()
{
    try {
        return BluetoothPrinterFacility::instance()->hasAdapter();
    } catch (const PrinterException &) {
        return false;
    }
}

} // namespace

// With no controller given, the screen makes one and equips it with the real dialogs and printers.
// One that is passed in keeps whatever prompts and lister it already has.
ConfigScreen::ConfigScreen(ConfigController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller ? controller : new ConfigController(this))
{
    setObjectName(QStringLiteral("configScreen"));
    if (controller) {
        // The screen takes ownership here, so a controller that was passed in is destroyed with
        // the screen.
        controller->setParent(this);
    } else {
        // The prompts ask for the texts when they are called, not now, so each dialog opens in the
        // language the page has at that moment.
        _controller->setPinPrompts(
            [this] { return ConfigurationPinDialog::verify(this, _controller->pinService(), _controller->text()); },
            [this] { return ConfigurationPinDialog::create(this, _controller->pinService(), _controller->text()); });
        // Without an adapter the page offers no listing, only the stored printer.
        if (_hasBluetoothAdapter())
            _controller->setPrinterLister(&_pairedBluetoothPrinters);
    }
    // Must come before the connections and the first _refresh(), which write to the widgets made
    // here, and after the controller is set, because the form needs its voice section.
    _build();
    connect(_controller, &ConfigController::changed, this, &ConfigScreen::_refresh);
    connect(_controller, &ConfigController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    connect(_controller, &ConfigController::closeRequested, this, &ConfigScreen::_close);
    // The controller is the receiver, so the connection ends with it and no application event
    // reaches a destroyed page.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, _controller,
            &ConfigController::applicationStateChanged);
    // The page's texts follow its own language; a change elsewhere still
    // redraws it, as the toolkit's labels may have changed.
    FervText::observe(this, [this] { _refresh(); });
    // Shows the loading face at once, as the controller starts out loading. load() comes last,
    // when the connections that carry its result are in place.
    _refresh();
    TaskStarter::start(this, _controller->load());
}

ConfigScreen::~ConfigScreen() = default;

QCoro::Task<> ConfigScreen::open(QWidget *from)
{
    return _push(QPointer<QWidget>(from), new ConfigScreen);
}

QCoro::Task<> ConfigScreen::openForPos(QWidget *from)
{
    return _push(QPointer<QWidget>(from), new PosConfigPage);
}

// Passes on the hidden state because the controller ignores the active and inactive ones; with a
// PIN set, the page is locked when the window comes back.
void ConfigScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A minimised window counts as leaving the program.
    if (event->type() == QEvent::WindowStateChange && window()->isMinimized())
        _controller->applicationStateChanged(Qt::ApplicationHidden);
}

void ConfigScreen::_build()
{
    // Shows one face at a time; the three are added below in the order of the Face values.
    _faces = new QStackedLayout(this);

    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusyIndicator(BvLook::seed, 36, loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    _faces->addWidget(loading);
    _faces->addWidget(_buildLocked());
    _faces->addWidget(_buildForm());
}

// Makes the page that stands in for the form while the PIN is required. Its labels stay empty
// until _refresh() fills them in the page's language.
QWidget *ConfigScreen::_buildLocked()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("lockedFace"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *box = new QWidget(page);
    box->setObjectName(QStringLiteral("lockedBox"));
    // Kept so that _refresh() can hide the contents while the PIN dialog lies over them.
    _lockedBox = box;
    box->setMinimumWidth(360);
    box->setMaximumWidth(420);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(12);
    auto *lock = new QLabel(box);
    lock->setPixmap(ShippedIcon::icon(QStringLiteral("lock")).pixmap(56, 56));
    lock->setAlignment(Qt::AlignCenter);
    _lockedTitle = new QLabel(box);
    _lockedTitle->setFont(BvLook::scaled(_lockedTitle->font(), BvLook::FontSize::lockedTitle, true));
    _lockedTitle->setAlignment(Qt::AlignCenter);
    _lockedHelp = ConfigWidgets::help(box);
    _lockedHelp->setAlignment(Qt::AlignCenter);
    _unlock = new QPushButton(box);
    _unlock->setObjectName(QStringLiteral("unlock"));
    _unlock->setMinimumHeight(42);
    _unlock->setStyleSheet(BvLook::buttonSheet());
    _lockedBack = new QPushButton(box);
    _lockedBack->setObjectName(QStringLiteral("lockedBack"));
    BvLook::setButtonKind(_lockedBack, BvLook::ButtonKind::text);
    _lockedBack->setIcon(ShippedIcon::icon(QStringLiteral("arrow-left")));
    boxLayout->addWidget(lock);
    boxLayout->addWidget(_lockedTitle);
    boxLayout->addWidget(_lockedHelp);
    boxLayout->addWidget(_unlock);
    boxLayout->addWidget(_lockedBack, 0, Qt::AlignCenter);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(_unlock, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->unlock()); });
    // Leaves the page without a PIN being asked; the form is not shown on the way.
    connect(_lockedBack, &QPushButton::clicked, this, &ConfigScreen::_close);
    return page;
}

// Creates the widgets of the form, places them by section and then connects them. Captions, list
// items and values are left out, because _refresh() sets them now and after each change.
QWidget *ConfigScreen::_buildForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formFace"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget(scroll);
    auto *centreLayout = new QHBoxLayout(centre);
    auto *form = new QWidget(centre);
    // Together with the empty stretches at both sides this centres the form: it takes the width up
    // to 840 pixels and the rest is shared out, so a 1200 pixel area leaves roughly 180 on each
    // side.
    form->setMaximumWidth(840);
    auto *layout = new QVBoxLayout(form);
    layout->setSpacing(16);
    centreLayout->addStretch();
    centreLayout->addWidget(form, 100);
    centreLayout->addStretch();
    scroll->setWidget(centre);

    _title = new QLabel(form);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::settingsTitle, true));
    _subtitle = ConfigWidgets::help(form);
    layout->addWidget(_title);
    layout->addWidget(_subtitle);

    // Servers.
    _apiSection = new SettingsSection(QStringLiteral("apiSection"), form);
    QVBoxLayout *api = _apiSection->body();
    _savedApis = ConfigWidgets::help(form);
    _savedApis->setObjectName(QStringLiteral("savedApis"));
    _singleApi = ConfigWidgets::help(form);
    _singleApi->setObjectName(QStringLiteral("singleApi"));
    _activeApiCaption = ConfigWidgets::caption(form);
    _activeApi = new QComboBox(form);
    _activeApi->setObjectName(QStringLiteral("activeApi"));
    auto *buttons = new QHBoxLayout;
    _addApi = new QPushButton(form);
    _addApi->setObjectName(QStringLiteral("addApi"));
    _addApi->setIcon(ShippedIcon::icon(QStringLiteral("plus")));
    _deleteApi = new QToolButton(form);
    _deleteApi->setObjectName(QStringLiteral("deleteApi"));
    _deleteApi->setIcon(ShippedIcon::icon(QStringLiteral("trash")));
    buttons->addWidget(_addApi);
    buttons->addWidget(_deleteApi);
    buttons->addStretch();
    _nameCaption = ConfigWidgets::caption(form);
    _name = new QLineEdit(form);
    _name->setObjectName(QStringLiteral("apiName"));
    // The same constant as in validateDescription() and the counter, so the field, the message and
    // the displayed limit agree.
    _name->setMaxLength(ConfigController::maxDescription);
    _nameCounter = ConfigWidgets::help(form);
    _nameCounter->setObjectName(QStringLiteral("apiNameCounter"));
    _nameCounter->setAlignment(Qt::AlignRight);
    _nameError = ConfigWidgets::error(form);
    _nameError->setObjectName(QStringLiteral("apiNameError"));
    // The name's message stands beside its counter, on the line the
    // counter always takes.
    auto *nameLine = new QWidget(form);
    auto *nameLineLayout = new QHBoxLayout(nameLine);
    nameLineLayout->setContentsMargins(0, 0, 0, 0);
    nameLineLayout->addWidget(_nameError, 1);
    nameLineLayout->addWidget(_nameCounter, 0, Qt::AlignTop);
    _serverCaption = ConfigWidgets::caption(form);
    _server = new QLineEdit(form);
    _server->setObjectName(QStringLiteral("apiServer"));
    // These hints only steer an on-screen keyboard. They do not reject text, so validateServer()
    // still has to check what was typed.
    _server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    _serverError = ConfigWidgets::error(form);
    _serverError->setObjectName(QStringLiteral("apiServerError"));
    _useHttps = new QCheckBox(form);
    _useHttps->setObjectName(QStringLiteral("useHttps"));
    // Every road speaks only https: the box shows it, and cannot be untied.
    _useHttps->setChecked(true);
    _useHttps->setEnabled(false);
    _preview = ConfigWidgets::help(form);
    _preview->setObjectName(QStringLiteral("apiPreview"));
    _testCountryCaption = ConfigWidgets::caption(form);
    _testCountry = new QComboBox(form);
    _testCountry->setObjectName(QStringLiteral("testCountry"));
    _testCountryHelp = ConfigWidgets::help(form);
    // The element type is spelled out because the list mixes labels and a combo box, from which no
    // common type can be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{_savedApis, _singleApi, _activeApiCaption, _activeApi})
        api->addWidget(widget);
    api->addLayout(buttons);
    for (QWidget *widget : std::initializer_list<QWidget *>{_nameCaption, _name, nameLine,
                                                            _serverCaption, _server, _serverError, _useHttps, _preview,
                                                            _testCountryCaption, _testCountry, _testCountryHelp})
        api->addWidget(widget);
    layout->addWidget(_apiSection);

    // Printer.
    _printerSection = new SettingsSection(QStringLiteral("printerSection"), form);
    QVBoxLayout *printer = _printerSection->body();
    // Values and labels are matched by position, so the two lists must stay in the same order. The
    // integers are the enum values that come back through chosen.
    _printerType = new SegmentedChoice({int(PrinterType::bluetooth), int(PrinterType::ip)}, form);
    _printerType->setObjectName(QStringLiteral("printerType"));
    _printerType->setLabels({QStringLiteral("Bluetooth"), QStringLiteral("IP")});
    _paperSize = new SegmentedChoice({int(PrinterPaperSize::mm58), int(PrinterPaperSize::mm80)}, form);
    _paperSize->setObjectName(QStringLiteral("paperSize"));
    _paperSize->setLabels({QStringLiteral("58mm"), QStringLiteral("80mm")});
    _bluetoothBox = new QWidget(form);
    auto *bluetooth = new QVBoxLayout(_bluetoothBox);
    bluetooth->setContentsMargins(0, 0, 0, 0);
    _pairedCaption = ConfigWidgets::caption(_bluetoothBox);
    _printersLoading = new QProgressBar(_bluetoothBox);
    // A range from 0 to 0 makes the bar move without a percentage, as the length of a listing is
    // unknown.
    _printersLoading->setRange(0, 0);
    _printersLoading->setTextVisible(false);
    _printersLoading->setFixedHeight(4);
    _pairedPrinters = new QComboBox(_bluetoothBox);
    _pairedPrinters->setObjectName(QStringLiteral("pairedPrinter"));
    _printerMessage = ConfigWidgets::help(_bluetoothBox);
    _printerMessage->setObjectName(QStringLiteral("printerMessage"));
    _refreshPrinters = new QPushButton(_bluetoothBox);
    _refreshPrinters->setObjectName(QStringLiteral("refreshList"));
    BvLook::setButtonKind(_refreshPrinters, BvLook::ButtonKind::text);
    _refreshPrinters->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    bluetooth->addWidget(_pairedCaption);
    bluetooth->addWidget(_printersLoading);
    bluetooth->addWidget(_pairedPrinters);
    bluetooth->addWidget(_printerMessage);
    bluetooth->addWidget(_refreshPrinters, 0, Qt::AlignLeft);
    _ipBox = new QWidget(form);
    auto *ip = new QVBoxLayout(_ipBox);
    ip->setContentsMargins(0, 0, 0, 0);
    _printerIpCaption = ConfigWidgets::caption(_ipBox);
    _printerIp = new QLineEdit(_ipBox);
    _printerIp->setObjectName(QStringLiteral("printerIp"));
    _printerIp->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ip->addWidget(_printerIpCaption);
    ip->addWidget(_printerIp);
    printer->addWidget(_printerType);
    printer->addWidget(_paperSize);
    printer->addWidget(_bluetoothBox);
    printer->addWidget(_ipBox);
    layout->addWidget(_printerSection);

    // Works on the controller's voice object directly; its changes reach this screen because the
    // controller forwards that object's signals.
    _voiceSection = new ConfigVoiceSection(_controller->voice(), form);
    layout->addWidget(_voiceSection);

    // Terminal.
    _terminalSection = new SettingsSection(QStringLiteral("terminalSection"), form);
    _terminalCaption = ConfigWidgets::caption(form);
    _terminal = new QComboBox(form);
    _terminal->setObjectName(QStringLiteral("terminal"));
    _terminalSection->body()->addWidget(_terminalCaption);
    _terminalSection->body()->addWidget(_terminal);
    layout->addWidget(_terminalSection);

    // Security.
    _securitySection = new SettingsSection(QStringLiteral("securitySection"), form);
    QVBoxLayout *security = _securitySection->body();
    _biometric = new QCheckBox(form);
    _biometric->setObjectName(QStringLiteral("biometricLogin"));
    _biometricHelp = ConfigWidgets::help(form);
    _biometricModeCaption = ConfigWidgets::caption(form);
    _biometricMode = new QComboBox(form);
    _biometricMode->setObjectName(QStringLiteral("biometricMode"));
    _protect = new QCheckBox(form);
    _protect->setObjectName(QStringLiteral("protectSettings"));
    _protectHelp = ConfigWidgets::help(form);
    _changePin = new QPushButton(form);
    _changePin->setObjectName(QStringLiteral("changePin"));
    for (QWidget *widget : std::initializer_list<QWidget *>{_biometric, _biometricHelp, _biometricModeCaption,
                                                            _biometricMode, _divider(form), _protect, _protectHelp})
        security->addWidget(widget);
    // Added outside the loop because it needs its own alignment; like the others it would stretch
    // over the full width.
    security->addWidget(_changePin, 0, Qt::AlignLeft);
    layout->addWidget(_securitySection);

    // Updates.
    _updatesSection = new SettingsSection(QStringLiteral("updatesSection"), form);
    _showUpdates = new QCheckBox(form);
    _showUpdates->setObjectName(QStringLiteral("showUpdates"));
    _updatesHelp = ConfigWidgets::help(form);
    _updatesSection->body()->addWidget(_showUpdates);
    _updatesSection->body()->addWidget(_updatesHelp);
    layout->addWidget(_updatesSection);

    _save = new QPushButton(form);
    _save->setObjectName(QStringLiteral("save"));
    _save->setMinimumHeight(44);
    _save->setStyleSheet(BvLook::buttonSheet());
    layout->addWidget(_save);
    layout->addStretch();

    // For the combo boxes, line edits and check boxes the signals used are activated, textEdited
    // and clicked, which Qt sends for the user's actions and not for values set by code. With
    // currentIndexChanged or textChanged, _refresh() would feed its own values back into the
    // controller and start another redraw.
    connect(_activeApi, &QComboBox::activated, this,
            [this](int index) { _controller->selectApi(_activeApi->itemData(index).toString()); });
    connect(_addApi, &QPushButton::clicked, _controller, &ConfigController::addApi);
    connect(_deleteApi, &QToolButton::clicked, _controller, &ConfigController::deleteApi);
    connect(_name, &QLineEdit::textEdited, _controller, &ConfigController::setNameText);
    connect(_server, &QLineEdit::textEdited, _controller, &ConfigController::setServerText);
    // The item data carries the enum as an integer, put there by _refreshApi(), so the choice does
    // not depend on an item's position or translated text.
    connect(_testCountry, &QComboBox::activated, this,
            [this](int index) { _controller->setTestCountry(TestCountry(_testCountry->itemData(index).toInt())); });
    connect(_printerType, &SegmentedChoice::chosen, this,
            [this](int value) { _controller->setPrinterType(PrinterType(value)); });
    connect(_paperSize, &SegmentedChoice::chosen, this,
            [this](int value) { _controller->setPaperSize(PrinterPaperSize(value)); });
    connect(_pairedPrinters, &QComboBox::activated, this,
            [this](int index) { _controller->choosePrinter(_pairedPrinters->itemData(index).toString()); });
    connect(_refreshPrinters, &QPushButton::clicked, this,
            [this] { TaskStarter::start(this, _controller->listPrinters()); });
    // Sent as typed; save() trims it before storing.
    connect(_printerIp, &QLineEdit::textEdited, _controller, &ConfigController::setPrinterIpText);
    connect(_terminal, &QComboBox::activated, this,
            [this](int index) { _controller->setTerminal(PosTerminal(_terminal->itemData(index).toInt())); });
    connect(_biometric, &QCheckBox::clicked, _controller, &ConfigController::setBiometricAllowed);
    connect(_biometricMode, &QComboBox::activated, this, [this](int index) {
        _controller->setBiometricMode(BiometricLoginMode(_biometricMode->itemData(index).toInt()));
    });
    connect(_protect, &QCheckBox::clicked, this, [this](bool on) {
        // The box shows the stored state until the dialogs have answered.
        _protect->setChecked(_controller->pinEnabled());
        // Until a dialog succeeds nothing changes in the controller, so a cancelled switch-off
        // leaves the box ticked. The final state arrives with the changed signal at the end of
        // setPinEnabled().
        TaskStarter::start(this, _controller->setPinEnabled(on));
    });
    connect(_changePin, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->changePin()); });
    connect(_showUpdates, &QCheckBox::clicked, _controller, &ConfigController::setShowUpdates);
    // The result is not used here: the controller reports a failure through notice and a success
    // through closeRequested.
    connect(_save, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->save()); });
    return scroll;
}

// Redraws the whole page from the controller, whatever part changed. It must stay free of calls to
// the controller's setters, since those emit changed and would lead straight back here.
void ConfigScreen::_refresh()
{
    const PosText text = _controller->text();
    // Number format and reading direction follow the language picked on the page, so choosing a
    // right-to-left language mirrors the page at once, before saving.
    const PosLocaleDefinition language = PosLocaleCatalog::resolve(_controller->voice()->languageCode());
    setLocale(language.locale.toQLocale());
    setLayoutDirection(language.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    // Loading is tested first, because until load() has finished the PIN state is not known and
    // the form would appear for a moment on a protected device.
    _faces->setCurrentIndex(_controller->loading() ? loadingFace : _controller->locked() ? lockedFace : formFace);
    // The PIN prompt opens over the middle of the page, where the locked
    // page has its own button: the prompt stands alone until it closes.
    _lockedBox->setVisible(!_controller->unlocking());

    const auto config = [&](const char *key) { return text.config(QString::fromLatin1(key)); };
    _lockedTitle->setText(config("settingsLocked"));
    _lockedHelp->setText(config("enterPinHelp"));
    _unlock->setText(config("unlockSettings"));
    _lockedBack->setText(FervText::tr(QStringLiteral("Voltar"), text.translationCode()));

    _title->setText(config("title"));
    _subtitle->setText(config("subtitle"));
    _refreshApi();
    _refreshPrinter();
    _voiceSection->refresh(text);

    _terminalSection->setTitle(config("terminalSection"));
    _terminalCaption->setText(config("terminal"));
    QList<std::pair<QString, QVariant>> terminals;
    // The text key is built from the enum's number, "terminal" followed by the digits, so a new
    // terminal needs both an entry in this list and a text under its number.
    for (PosTerminal terminal : {PosTerminal::mesaZero, PosTerminal::restaurante, PosTerminal::restaurante2,
                                 PosTerminal::balcao, PosTerminal::varejo, PosTerminal::stock, PosTerminal::vendedor})
        terminals.append({text.config(QStringLiteral("terminal%1").arg(int(terminal))), int(terminal)});
    fill(_terminal, terminals, int(_controller->terminal()));

    _securitySection->setTitle(config("security"));
    _biometric->setText(config("biometricLogin"));
    _biometric->setChecked(_controller->biometricAllowed());
    _biometricHelp->setText(config("biometricLoginHelp"));
    _biometricModeCaption->setText(config("biometricMode"));
    fill(_biometricMode,
         {{config("biometricAutomatic"), int(BiometricLoginMode::automatic)},
          {config("biometricButton"), int(BiometricLoginMode::button)}},
         int(_controller->biometricMode()));
    // Hiding the mode does not reset it: the choice is still in the controller, is saved with the
    // rest and reappears when biometric login is allowed again.
    _biometricModeCaption->setVisible(_controller->biometricAllowed());
    _biometricMode->setVisible(_controller->biometricAllowed());
    _protect->setText(config("protectSettings"));
    _protect->setChecked(_controller->pinEnabled());
    // Both PIN controls are disabled while a PIN dialog runs; the controller would ignore a second
    // request anyway.
    _protect->setEnabled(!_controller->pinBusy());
    _protectHelp->setText(config("protectSettingsHelp"));
    _changePin->setText(config("changePin"));
    _changePin->setVisible(_controller->pinEnabled());
    _changePin->setEnabled(!_controller->pinBusy());

    _updatesSection->setTitle(config("updates"));
    _showUpdates->setText(config("showUpdates"));
    _showUpdates->setChecked(_controller->showUpdates());
    _updatesHelp->setText(config("updatesOff"));

    _save->setText(config(_controller->saving() ? "saving" : "saveEnter"));
    // Disabled until the running save ends, so a double click does not start another.
    _save->setEnabled(!_controller->saving());
}

void ConfigScreen::_refreshApi()
{
    const PosText text = _controller->text();
    const auto config = [&](const char *key, const TextValues &values = {}) {
        return text.config(QString::fromLatin1(key), values);
    };
    // This list has the typed texts applied, so the combo box label of the selected server follows
    // the fields while the user types.
    const QList<ApiConfiguration> entries = _controller->entries();
    _apiSection->setTitle(config("apiSection"));
    _savedApis->setText(config("savedApis", {{QStringLiteral("count"), QString::number(entries.size())}}));
    // Zero counts as single too: before loading, no rows are stored although entries() already
    // returns one. With a single server there is nothing to choose, so an explanation replaces the
    // combo box.
    const bool single = _controller->storedEntryCount() <= 1;
    _singleApi->setText(config("singleApi"));
    _singleApi->setVisible(single);
    _activeApiCaption->setText(config("activeApi"));
    _activeApiCaption->setVisible(!single);
    _activeApi->setVisible(!single);
    QList<std::pair<QString, QVariant>> items;
    for (const ApiConfiguration &entry : entries)
        items.append(
            {entry.label() + QStringLiteral(" · ") + ApiConfiguration::normalizeServer(entry.server), entry.id});
    fill(_activeApi, items, _controller->selectedId());
    _addApi->setText(config("addApi"));
    _deleteApi->setToolTip(config("deleteApi"));
    _deleteApi->setEnabled(_controller->canDelete());

    _nameCaption->setText(config("apiName"));
    ConfigWidgets::setText(_name, _controller->nameText());
    // Counts the text in the field, so it has to follow the line that fills it. Outer spaces count
    // here but not in the validation: "Loja " shows 5 characters and is checked as 4.
    _nameCounter->setText(config("characters",
                                 {{QStringLiteral("current"), QString::number(_name->text().size())},
                                  {QStringLiteral("max"), QString::number(ConfigController::maxDescription)}}));
    // The controller keeps the key of the message, not its text, so an open error is translated
    // again when the page's language changes.
    showError(_nameError,
              _controller->nameError() ? std::optional(text.config(*_controller->nameError())) : std::nullopt);
    _serverCaption->setText(config("apiServer"));
    ConfigWidgets::setText(_server, _controller->serverText());
    showError(_serverError,
              _controller->serverError() ? std::optional(text.config(*_controller->serverError())) : std::nullopt);
    _useHttps->setText(config("useHttps"));
    _useHttps->setToolTip(FervText::tr(QStringLiteral("O programa só usa ligações https.")));
    _preview->setText(config("willUse", {{QStringLiteral("url"), _controller->apiPreview()}}));

    _testCountryCaption->setText(config("testCountry"));
    fill(_testCountry,
         {{config("testCountryAutomatic"), int(TestCountry::automatic)},
          {config("testCountryPortugal"), int(TestCountry::portugal)},
          {config("testCountryBrazil"), int(TestCountry::brazil)}},
         int(_controller->testCountry()));
    _testCountryHelp->setText(config("testCountryHelp"));
}

// Shows either the Bluetooth box or the IP box, according to the chosen type. The hidden box keeps
// its values, and save() writes the printer address and the IP address whichever type is active.
void ConfigScreen::_refreshPrinter()
{
    const PosText text = _controller->text();
    const auto config = [&](const char *key) { return text.config(QString::fromLatin1(key)); };
    _printerSection->setTitle(config("printer"));
    const bool bluetooth = _controller->printerType() == PrinterType::bluetooth;
    _printerType->setValue(int(_controller->printerType()));
    _paperSize->setValue(int(_controller->paperSize()));
    _bluetoothBox->setVisible(bluetooth);
    _ipBox->setVisible(!bluetooth);

    const bool listing = _controller->printerListingAvailable();
    const bool loading = _controller->loadingPrinters();
    _pairedCaption->setText(config("pairedPrinter"));
    _printersLoading->setVisible(loading);
    // The combo box gives way to the progress bar during a listing, so the user cannot pick from a
    // list about to be replaced.
    _pairedPrinters->setVisible(listing && !loading);
    _pairedPrinters->setPlaceholderText(text.literal(QStringLiteral("Selecione uma impressora Bluetooth")));
    QList<std::pair<QString, QVariant>> printers;
    for (const PairedPrinter &printer : _controller->pairedPrinters())
        printers.append({printer.name + QStringLiteral(" · ") + printer.address, printer.address});
    // The address identifies a printer, since two devices may carry the same name; the name only
    // serves the label.
    fill(_pairedPrinters, printers, _controller->printerAddress().value_or(QString()));
    // A missing lister takes precedence over a failed listing. The failure flag keeps its old
    // value until the next answer, so the loading test hides the old message during a retry.
    std::optional<QString> message;
    if (!listing)
        message = text.literal(QStringLiteral("O Bluetooth não está disponível neste dispositivo"));
    else if (_controller->printerListFailed() && !loading)
        message = text.literal(QStringLiteral("Não foi possível listar impressoras emparelhadas"));
    _printerMessage->setText(message.value_or(QString()));
    _printerMessage->setVisible(message.has_value());
    _refreshPrinters->setText(config("refreshList"));
    _refreshPrinters->setVisible(listing);
    _refreshPrinters->setEnabled(!loading);

    _printerIpCaption->setText(config("printerIp"));
    ConfigWidgets::setText(_printerIp, _controller->printerIpText());
}

// Does nothing when the screen is not on a stack, as when it is shown as a window of its own.
void ConfigScreen::_close()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    // The page may be this screen or the point-of-sale page around it.
    for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
        // Starts at this screen and climbs its parents until it meets the stack's top page: the
        // screen itself after open(), the wrapper after openForPos(). If another page lies on top,
        // no match is found and nothing is popped.
        if (widget == stack->top()) {
            stack->pop(widget);
            return;
        }
    }
}
