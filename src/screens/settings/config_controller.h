#pragma once

#include "models/app_config.h"
#include "support/latest_request.h"
#include "texts/pos_text.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ConfigVoiceOptions;
class ConfigurationPinService;

// A Bluetooth printer the device is paired with.
struct PairedPrinter {
    QString name;
    QString address;

    bool operator==(const PairedPrinter &other) const = default;
};

// The device settings page without its window: the server list and its
// edits, printer, terminal, security and update options, the voice section
// (ConfigVoiceOptions), the PIN lock, and the save. It saves the record it
// loaded with only what the page edits changed, so settings the page does
// not show survive.
class ConfigController : public QObject {
    Q_OBJECT
public:
    // Asks for a PIN in a dialog; true only when the dialog succeeded.
    using PinPrompt = std::function<QCoro::Task<bool>()>;
    // The paired Bluetooth printers; throws when they cannot be listed.
    using PrinterLister = std::function<QCoro::Task<QList<PairedPrinter>>()>;

    explicit ConfigController(QObject *parent = nullptr);
    ~ConfigController() override;

    // Without prompts every PIN question answers false.
    void setPinPrompts(PinPrompt verify, PinPrompt create);
    // Without a lister the device offers no listing of paired printers.
    void setPrinterLister(PrinterLister lister);

    std::shared_ptr<ConfigurationPinService> pinService() const { return _pinService; }
    ConfigVoiceOptions *voice() const { return _voice; }
    // The page's texts, in the language chosen on the page.
    PosText text() const;

    // Faces of the page.
    bool loading() const { return _loading; }
    bool locked() const { return _pinEnabled && !_unlocked; }
    // The PIN prompt of the locked page is open.
    bool unlocking() const { return _unlocking; }

    QCoro::Task<> load();

    // Server entries: the list with the current edits applied.
    QList<ApiConfiguration> entries() const;
    int storedEntryCount() const { return int(_entries.size()); }
    bool canDelete() const { return _entries.size() > 1; }
    QString selectedId() const { return _selectedId.value_or(QString()); }
    const QString &nameText() const { return _nameText; }
    const QString &serverText() const { return _serverText; }
    void setNameText(const QString &text);
    void setServerText(const QString &text);
    void selectApi(const QString &id);
    void addApi();
    void deleteApi();
    // "https://<server>/service.asmx", as it will be used.
    QString apiPreview() const;
    // Messages of the last save's validation, cleared when the field changes.
    const std::optional<QString> &nameError() const { return _nameError; }
    const std::optional<QString> &serverError() const { return _serverError; }
    // The configuration key of a field's message, or none when it is valid.
    static std::optional<QString> validateDescription(const QString &text);
    static std::optional<QString> validateServer(const QString &text);
    static constexpr int maxDescription = 15;

    TestCountry testCountry() const { return _testCountry; }
    void setTestCountry(TestCountry country);

    PrinterType printerType() const { return _printerType; }
    void setPrinterType(PrinterType type);
    PrinterPaperSize paperSize() const { return _paperSize; }
    void setPaperSize(PrinterPaperSize size);
    const QString &printerIpText() const { return _printerIpText; }
    void setPrinterIpText(const QString &text);
    bool printerListingAvailable() const { return bool(_printerLister); }
    const QList<PairedPrinter> &pairedPrinters() const { return _pairedPrinters; }
    bool loadingPrinters() const { return _loadingPrinters; }
    bool printerListFailed() const { return _printerListFailed; }
    const std::optional<QString> &printerAddress() const { return _printerAddress; }
    void choosePrinter(const QString &address);
    QCoro::Task<> listPrinters();

    PosTerminal terminal() const { return _terminal; }
    void setTerminal(PosTerminal terminal);
    bool biometricAllowed() const { return _biometricAllowed; }
    void setBiometricAllowed(bool allowed);
    BiometricLoginMode biometricMode() const { return _biometricMode; }
    void setBiometricMode(BiometricLoginMode mode);
    bool showUpdates() const { return _showUpdates; }
    void setShowUpdates(bool show);

    // The PIN.
    bool pinEnabled() const { return _pinEnabled; }
    bool pinBusy() const { return _pinBusy; }
    QCoro::Task<> unlock();
    QCoro::Task<> setPinEnabled(bool enabled);
    QCoro::Task<> changePin();
    // Locks the page again when the program leaves the screen.
    void applicationStateChanged(Qt::ApplicationState state);

    bool saving() const { return _saving; }
    // True when the settings were saved; the page then asks to close.
    QCoro::Task<bool> save();

    // The country of the demonstration access for the device's region.
    static TestCountry deviceTestCountry();

Q_SIGNALS:
    void changed();
    // A transient notice, in the page's language.
    void notice(const QString &text);
    void closeRequested();

private:
    static bool _hasBluetoothAdapter();
    template<typename T> void _set(T &field, const T &value)
    {
        field = value;
        Q_EMIT changed();
    }
    void _selectApi(const QString &id, bool preserveCurrent);
    ApiConfiguration _editedEntry() const;

    std::shared_ptr<ConfigurationPinService> _pinService;
    ConfigVoiceOptions *_voice;
    PinPrompt _verifyPin;
    PinPrompt _createPin;
    PrinterLister _printerLister;

    // The record as loaded; the save starts from it.
    std::optional<AppConfig> _loaded;

    QList<ApiConfiguration> _entries;
    std::optional<QString> _selectedId;
    QString _nameText;
    QString _serverText;
    std::optional<QString> _nameError;
    std::optional<QString> _serverError;
    TestCountry _testCountry = TestCountry::automatic;
    PrinterType _printerType = PrinterType::bluetooth;
    PrinterPaperSize _paperSize = PrinterPaperSize::mm58;
    QString _printerIpText;
    QList<PairedPrinter> _pairedPrinters;
    std::optional<QString> _printerAddress;
    std::optional<QString> _chosenPrinterName;
    bool _loadingPrinters = false;
    bool _printerListFailed = false;
    LatestRequest _printerRequest;
    PosTerminal _terminal = PosTerminal::restaurante;
    bool _showUpdates = true;
    bool _biometricAllowed = true;
    BiometricLoginMode _biometricMode = BiometricLoginMode::button;
    bool _pinEnabled = false;
    bool _unlocked = false;
    bool _unlocking = false;
    bool _pinBusy = false;
    bool _loading = true;
    bool _saving = false;
};
