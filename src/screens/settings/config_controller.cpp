/*
 * Keeps the state behind the settings page and turns it into one stored record. load() reads the
 * record and the PIN state, copies them into members and emits changed; the setters then alter
 * those members and emit changed again, and save() validates the fields, writes them over a copy
 * of the loaded record and asks the page to close. The server list lives in two places: _entries
 * has the rows, while the selected row's name and server text sit in members of their own, and
 * entries() joins the two. Dialogs and printer listing come in as functions that may be absent,
 * and busy flags keep a second save or PIN change from starting while one runs.
 */
#include "screens/settings/config_controller.h"

#include "platform/bluetooth_printer_link.h"
#include "platform/preference_store.h"
#include "pos/services/device/configuration_pin_service.h"
#include "pos/services/transport/shared_functions.h"
#include "screens/settings/config_voice_options.h"
#include "services/settings/config_service.h"
#include "services/settings/login_credentials.h"
#include "support/brevant_config.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString _defaultId = QStringLiteral("api_1");
const QString _defaultDescription = QStringLiteral("POS");

// The region part of a language tag ("pt-BR" → "BR"), withdrawn codes
// replaced by their successors.
std::optional<QString> _regionOf(const QString &tag)
{
    static const QHash<QString, QString> withdrawn = {{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                                                      {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
    // Both separators are accepted, so "pt_BR" and "pt-BR" split alike. The first part is the
    // language and is skipped below, otherwise "pt" itself would pass as a region.
    const QStringList parts = QString(tag).replace(u'_', u'-').split(u'-', Qt::SkipEmptyParts);
    for (const QString &part : parts.mid(1)) {
        // Two letters mark a region: in "zh-Hant-TW" the four-letter script is passed over and
        // "TW" is taken. A numeric region as in "es-419" is not recognised and ends in no region.
        if (part.size() == 2 && part.at(0).isLetter() && part.at(1).isLetter()) {
            const QString region = part.toUpper();
            // The default argument hands back a region that is not in the table, so "TP" becomes
            // "TL" while "BR" stays "BR".
            return withdrawn.value(region, region);
        }
    }
    return std::nullopt;
}

// The server as it will be stored: normalized until nothing more comes
// off, so "host/service.asmx/" ends as "host".
QString _bareServer(const QString &text)
{
    QString server = ApiConfiguration::normalizeServer(text);
    // Repeats until a pass changes nothing, because taking off one ending can expose another that
    // a single pass would leave.
    for (QString next = ApiConfiguration::normalizeServer(server); next != server;
         next = ApiConfiguration::normalizeServer(server))
        server = next;
    return server;
}

} // namespace

ConfigController::ConfigController(QObject *parent)
    : QObject(parent), _pinService(std::make_shared<ConfigurationPinService>()), _voice(new ConfigVoiceOptions(this))
{
    connect(_voice, &ConfigVoiceOptions::changed, this, &ConfigController::changed);
    connect(_voice, &ConfigVoiceOptions::notice, this, &ConfigController::notice);
}

ConfigController::~ConfigController() = default;

void ConfigController::setPinPrompts(PinPrompt verify, PinPrompt create)
{
    _verifyPin = std::move(verify);
    _createPin = std::move(create);
}

void ConfigController::setPrinterLister(PrinterLister lister)
{
    _printerLister = std::move(lister);
}

// Built anew on each call from the voice section's language, so a language picked on the page
// shows at the next redraw, before it is saved.
PosText ConfigController::text() const
{
    return PosText::fromCode(_voice->languageCode());
}

bool ConfigController::_hasBluetoothAdapter()
{
    try {
        return BluetoothPrinterFacility::instance()->hasAdapter();
    } catch (const std::exception &) {
        return false; // no Bluetooth at all in this build
    }
}

TestCountry ConfigController::deviceTestCountry()
{
    return resolveTestCountry(_regionOf(PosLocaleController::deviceLanguageTag()));
}

QCoro::Task<> ConfigController::load()
{
    QPointer<ConfigController> self = this;
    const std::optional<AppConfig> stored = co_await ConfigService().load();
    bool pinEnabled = true;
    try {
        std::shared_ptr<ConfigurationPinService> pins = _pinService;
        pinEnabled = co_await pins->isEnabled();
    } catch (...) {
        // A PIN whose state cannot be read still protects the page.
        pinEnabled = true;
    }
    if (!self)
        co_return;

    // Stays empty when nothing was stored; save() then starts from a default AppConfig instead of
    // a loaded one.
    _loaded = stored;
    if (!stored) {
        _testCountry = deviceTestCountry();
        _entries = {ApiConfiguration{_defaultId, _defaultDescription, BrevantConfig::defaultServer(), true}};
        _selectApi(_defaultId, false);
        // A desktop without Bluetooth prints on the network.
        _printerType = _hasBluetoothAdapter() ? PrinterType::bluetooth : PrinterType::ip;
    } else {
        _entries = stored->normalizedApiConfigurations();
        _selectApi(stored->activeApi().id, false);
        _showUpdates = stored->showUpdates;
        _biometricAllowed = stored->allowBiometricLogin;
        _biometricMode = stored->biometricLoginMode;
        _testCountry = stored->testCountry;
        _printerType = stored->printerType;
        _paperSize = stored->printerPaperSize;
        _printerAddress = stored->bluetoothPrinterMac;
        _terminal = stored->terminal;
        _printerIpText = stored->printerIp.value_or(QString());
        _voice->apply(*stored);
    }
    _pinEnabled = pinEnabled;
    // With no PIN the page counts as unlocked from the start; with one, locked() becomes true here
    // and holds until unlock() succeeds.
    _unlocked = !pinEnabled;
    _loading = false;
    Q_EMIT changed();

    if (_pinEnabled) {
        // After the first frame, so the dialog opens over the page.
        QTimer::singleShot(0, this, [this] { TaskStarter::start(this, unlock()); });
    }
    // Started after the page is released from loading, so slow voices or printers do not hold up
    // the form. Printers are listed only when the Bluetooth type is the one in use.
    TaskStarter::start(this, _voice->loadVoices(false));
    if (_printerType == PrinterType::bluetooth)
        TaskStarter::start(this, listPrinters());
}

// Builds the selected row from the text members. A blank name becomes "POS", and without a
// selection the id falls back to "api_1", so there is a usable entry even before load() has
// finished.
ApiConfiguration ConfigController::_editedEntry() const
{
    const QString id = _selectedId.value_or(_defaultId);
    const QString name = _nameText.trimmed();
    ApiConfiguration edited{id, name.isEmpty() ? _defaultDescription : name, _serverText.trimmed(), true};
    // What the page does not show of the entry stays as stored.
    for (const ApiConfiguration &entry : _entries) {
        if (entry.id == id)
            edited.otherKeys = entry.otherKeys;
    }
    return edited.normalized(id);
}

// The selected row is replaced in place, which keeps the order of the list. If its id is not among
// the rows it is appended, so the result is never empty, and save() relies on that when it takes
// the first entry.
QList<ApiConfiguration> ConfigController::entries() const
{
    const ApiConfiguration edited = _editedEntry();
    QList<ApiConfiguration> out;
    bool found = false;
    for (const ApiConfiguration &entry : _entries) {
        if (entry.id == edited.id) {
            out.append(edited);
            found = true;
        } else {
            out.append(entry.normalized());
        }
    }
    if (!found)
        out.append(edited);
    return out;
}

// Makes one row the selected one and loads its texts into the fields, overwriting what was typed
// there. Pass preserveCurrent as true to fold the typed texts into the list first; pass false when
// _entries is already up to date. An unknown id selects the first row.
void ConfigController::_selectApi(const QString &id, bool preserveCurrent)
{
    QList<ApiConfiguration> list;
    if (preserveCurrent) {
        list = entries();
    } else {
        for (const ApiConfiguration &entry : _entries)
            list.append(entry.normalized());
    }
    if (list.isEmpty())
        return;
    const auto found = std::find_if(list.begin(), list.end(), [&](const ApiConfiguration &e) { return e.id == id; });
    const ApiConfiguration chosen = found != list.end() ? *found : list.first();
    // Storing the list back is what keeps the edits of the row being left; after the next lines
    // the text members belong to the new row.
    _entries = list;
    _selectedId = chosen.id;
    _nameText = chosen.description;
    _serverText = chosen.server;
    _nameError.reset();
    _serverError.reset();
}

void ConfigController::selectApi(const QString &id)
{
    _selectApi(id, true);
    Q_EMIT changed();
}

void ConfigController::addApi()
{
    // Taken through entries() so the texts typed for the current row are in the list before the
    // selection moves to the new one.
    QList<ApiConfiguration> list = entries();
    auto taken = [&](int n) {
        const QString id = QStringLiteral("api_%1").arg(n);
        return std::any_of(list.begin(), list.end(), [&](const ApiConfiguration &e) { return e.id == id; });
    };
    // Counting starts after the number of rows and climbs past ids in use. With "api_1" and
    // "api_3" left, it starts at 3, finds that taken and gives "api_4", named "API 4".
    int n = int(list.size()) + 1;
    while (taken(n))
        ++n;
    const QString id = QStringLiteral("api_%1").arg(n);
    list.append(
        ApiConfiguration{id, QStringLiteral("API %1").arg(n), BrevantConfig::defaultServer(), true}.normalized());
    _entries = list;
    _selectApi(id, false);
    Q_EMIT changed();
}

void ConfigController::deleteApi()
{
    // The last server cannot be deleted, since the record needs an active one. After a deletion
    // the first remaining row is selected.
    if (_entries.size() <= 1)
        return;
    QList<ApiConfiguration> list = entries();
    const QString id = selectedId();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ApiConfiguration &e) { return e.id == id; }),
               list.end());
    if (list.isEmpty())
        return;
    _entries = list;
    _selectApi(list.first().id, false);
    Q_EMIT changed();
}

void ConfigController::setNameText(const QString &text)
{
    // Only the old message is cleared here; the text is checked again at the next save, so no
    // error appears while typing.
    _nameText = text;
    _nameError.reset();
    Q_EMIT changed();
}

void ConfigController::setServerText(const QString &text)
{
    _serverText = text;
    _serverError.reset();
    Q_EMIT changed();
}

QString ConfigController::apiPreview() const
{
    // Uses the same stripping as validateServer(), so the preview and the check see the same host.
    // An empty field previews the default server, although saving it empty is refused.
    QString server = _bareServer(_serverText);
    if (server.isEmpty())
        server = BrevantConfig::defaultServer();
    return QStringLiteral("https://") + server + QStringLiteral("/service.asmx");
}

std::optional<QString> ConfigController::validateDescription(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("descriptionRequired");
    // Measured after trimming: 15 characters pass and 16 fail, with outer spaces not counted.
    if (trimmed.size() > maxDescription)
        return QStringLiteral("maxCharacters");
    return std::nullopt;
}

std::optional<QString> ConfigController::validateServer(const QString &text)
{
    const QString server = _bareServer(text);
    if (server.isEmpty())
        return QStringLiteral("serverRequired");
    // The address the point of sale would post to must be one its
    // transport accepts.
    if (server.contains(QStringLiteral("://"))
        || !SharedFunctions::normalizeApiUri(QStringLiteral("https://") + server + QStringLiteral("/service.asmx")))
        return QStringLiteral("serverOnly");
    return std::nullopt;
}

void ConfigController::setTestCountry(TestCountry country)
{
    _set(_testCountry, country);
}

void ConfigController::setPrinterType(PrinterType type)
{
    _printerType = type;
    Q_EMIT changed();
    if (type == PrinterType::bluetooth)
        TaskStarter::start(this, listPrinters());
}

void ConfigController::setPaperSize(PrinterPaperSize size)
{
    _set(_paperSize, size);
}

void ConfigController::setPrinterIpText(const QString &text)
{
    _set(_printerIpText, text);
}

void ConfigController::choosePrinter(const QString &address)
{
    // An address that is not in the last listing is ignored and the earlier choice stays. The name
    // is remembered beside the address for save().
    const auto found = std::find_if(_pairedPrinters.begin(), _pairedPrinters.end(),
                                    [&](const PairedPrinter &p) { return p.address == address; });
    if (found == _pairedPrinters.end())
        return;
    _printerAddress = found->address;
    _chosenPrinterName = found->name;
    Q_EMIT changed();
}

QCoro::Task<> ConfigController::listPrinters()
{
    if (!_printerLister)
        co_return;
    // Each listing takes a ticket, and an answer counts only while its ticket is the newest. If
    // the user presses refresh twice, the first answer is dropped without clearing the loading
    // flag, which the second one clears.
    const LatestRequest::Ticket request = _printerRequest.next();
    _loadingPrinters = true;
    Q_EMIT changed();
    QPointer<ConfigController> self = this;
    PrinterLister lister = _printerLister;
    std::optional<QList<PairedPrinter>> printers;
    try {
        printers = co_await lister();
    } catch (...) {
    }
    if (!self || !_printerRequest.isCurrent(request))
        co_return;
    // A failed listing leaves the previous printers in place and only raises the flag; an empty
    // list is a success.
    _printerListFailed = !printers;
    if (printers)
        _pairedPrinters = *printers;
    _loadingPrinters = false;
    Q_EMIT changed();
}

void ConfigController::setTerminal(PosTerminal terminal)
{
    _set(_terminal, terminal);
}

void ConfigController::setBiometricAllowed(bool allowed)
{
    _set(_biometricAllowed, allowed);
}

void ConfigController::setBiometricMode(BiometricLoginMode mode)
{
    _set(_biometricMode, mode);
}

void ConfigController::setShowUpdates(bool show)
{
    _set(_showUpdates, show);
}

QCoro::Task<> ConfigController::unlock()
{
    // Does nothing when the page is open, a prompt is already showing or no prompt was set, so the
    // start-up timer and the page's button cannot open two dialogs.
    if (!locked() || _unlocking || !_verifyPin)
        co_return;
    _unlocking = true;
    Q_EMIT changed();
    PinPrompt verify = _verifyPin;
    const bool accepted = co_await whileAlive(this, verify());
    _unlocking = false;
    if (accepted)
        _unlocked = true;
    Q_EMIT changed();
}

QCoro::Task<> ConfigController::setPinEnabled(bool enabled)
{
    // Shared with changePin(), so only one of the two PIN operations runs at a time.
    if (_pinBusy)
        co_return;
    _pinBusy = true;
    Q_EMIT changed();
    QPointer<ConfigController> self = this;
    PinPrompt verify = _verifyPin;
    PinPrompt create = _createPin;
    // This copy keeps the service alive while the coroutine waits, even if the controller is
    // destroyed meanwhile.
    std::shared_ptr<ConfigurationPinService> pins = _pinService;
    bool nowEnabled = _pinEnabled;
    if (enabled) {
        bool created = false;
        if (create)
            created = co_await create();
        nowEnabled = created;
    } else {
        bool verified = false;
        if (verify)
            verified = co_await verify();
        bool removed = false;
        if (verified) {
            try {
                co_await pins->disable();
                removed = true;
            } catch (...) {
                // Still stored: the protection stays on, and says why.
            }
            // Reached only after a correct PIN, so cancelling the dialog gives no notice; only a
            // failed removal does.
            if (!removed && self)
                Q_EMIT notice(text().serverError());
        }
        nowEnabled = !removed;
    }
    if (!self)
        co_return;
    _pinEnabled = nowEnabled;
    _unlocked = true;
    _pinBusy = false;
    Q_EMIT changed();
}

QCoro::Task<> ConfigController::changePin()
{
    if (_pinBusy || !_pinEnabled)
        co_return;
    _pinBusy = true;
    Q_EMIT changed();
    PinPrompt verify = _verifyPin;
    PinPrompt create = _createPin;
    bool verified = false;
    if (verify)
        verified = co_await whileAlive(this, verify());
    if (verified && create)
        co_await whileAlive(this, create()); // cancelling keeps the old PIN
    _pinBusy = false;
    Q_EMIT changed();
}

void ConfigController::applicationStateChanged(Qt::ApplicationState state)
{
    // Inactive is let through because the window merely lost the focus, as when another one is
    // clicked. Locking here opens no prompt; the user asks for it from the locked page.
    if (state == Qt::ApplicationActive || state == Qt::ApplicationInactive || !_pinEnabled || !_unlocked)
        return;
    _unlocked = false;
    Q_EMIT changed();
}

QCoro::Task<bool> ConfigController::save()
{
    if (_saving)
        co_return false;
    // Both fields are checked before returning, so two mistakes show their messages together.
    _nameError = validateDescription(_nameText);
    _serverError = validateServer(_serverText);
    if (_nameError || _serverError) {
        Q_EMIT changed();
        co_return false;
    }

    const QList<ApiConfiguration> list = entries();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const ApiConfiguration &e) { return e.id == selectedId(); });
    const ApiConfiguration active = found != list.end() ? *found : list.first();

    // Only what this page edits changes; everything else stays as loaded.
    AppConfig config = _loaded.value_or(AppConfig());
    config.server = active.server;
    config.useHttps = active.useHttps;
    config.apiConfigurations = list;
    config.activeApiId = active.id;
    config.showUpdates = _showUpdates;
    config.allowBiometricLogin = _biometricAllowed;
    config.biometricLoginMode = _biometricMode;
    config.testCountry = _testCountry;
    config.printerType = _printerType;
    config.printerPaperSize = _paperSize;
    config.terminal = _terminal;
    config.bluetoothPrinterMac = _printerAddress;
    // The name is written only if a printer was picked on this page; otherwise the loaded name
    // stays with the loaded address.
    if (_chosenPrinterName)
        config.bluetoothPrinterName = _chosenPrinterName;
    // Emptying the field removes a stored address, while a stored value that was already blank is
    // left untouched.
    const QString printerIp = _printerIpText.trimmed();
    if (!printerIp.isEmpty())
        config.printerIp = printerIp;
    else if (config.printerIp && !config.printerIp->trimmed().isEmpty())
        config.printerIp.reset();
    _voice->store(config);

    // Fetched before the wait, so a failure notice needs no further look at the voice section.
    const PosText texts = text();
    if (!config.isComplete()) {
        Q_EMIT notice(texts.config(QStringLiteral("requiredConfig")));
        co_return false;
    }

    // Nothing above waits, so no other save can slip in between the check at the top and this
    // flag.
    _saving = true;
    Q_EMIT changed();
    QPointer<ConfigController> self = this;
    bool saved = false;
    try {
        co_await ConfigService().save(config);
        saved = true;
    } catch (...) {
    }
    // Done before the check for the controller: the language was stored, so it applies even if the
    // page has closed by now.
    if (saved && config.hasConfiguredLocale())
        PosLocaleController::useConfiguredCode(config.speechLocale);
    if (!self)
        co_return saved;
    _saving = false;
    if (saved) {
        // A later save starts from what was just stored. The changed signal goes out before
        // closeRequested, so the page has left its saving state when it is asked to close.
        _loaded = config;
        Q_EMIT changed();
        Q_EMIT closeRequested();
    } else {
        Q_EMIT changed();
        Q_EMIT notice(texts.literal(QStringLiteral("Não foi possível guardar a configuração.")));
    }
    co_return saved;
}
