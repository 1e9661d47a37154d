#pragma once

#include <QCoroTask>
#include <QWidget>

class ConfigController;
class ConfigVoiceSection;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class SegmentedChoice;
class SettingsSection;

// The device settings page: servers, demonstration country, printer, voice
// and assistant, terminal, security and updates, behind the settings PIN
// when one is set. It closes itself after a successful save; openers read
// the stored settings again afterwards.
class ConfigScreen : public QWidget {
    Q_OBJECT
public:
    // Without a controller the page makes its own.
    explicit ConfigScreen(ConfigController *controller = nullptr, QWidget *parent = nullptr);
    ~ConfigScreen() override;

    ConfigController *controller() const { return _controller; }

    // Pushes the page above `from` on its page stack and completes when it
    // closes (the sign-in screen's "Configuração").
    static QCoro::Task<> open(QWidget *from);
    // The same inside a point-of-sale page titled "Configuração POS", whose
    // back button returns to the point of sale.
    static QCoro::Task<> openForPos(QWidget *from);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _build();
    QWidget *_buildLocked();
    QWidget *_buildForm();
    void _refresh();
    void _refreshApi();
    void _refreshPrinter();
    void _close();

    ConfigController *_controller;
    QStackedLayout *_faces = nullptr;

    QWidget *_lockedBox = nullptr;
    QLabel *_lockedTitle = nullptr;
    QLabel *_lockedHelp = nullptr;
    QPushButton *_unlock = nullptr;
    QPushButton *_lockedBack = nullptr;

    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    SettingsSection *_apiSection = nullptr;
    QLabel *_savedApis = nullptr;
    QLabel *_singleApi = nullptr;
    QLabel *_activeApiCaption = nullptr;
    QComboBox *_activeApi = nullptr;
    QPushButton *_addApi = nullptr;
    QToolButton *_deleteApi = nullptr;
    QLabel *_nameCaption = nullptr;
    QLineEdit *_name = nullptr;
    QLabel *_nameCounter = nullptr;
    QLabel *_nameError = nullptr;
    QLabel *_serverCaption = nullptr;
    QLineEdit *_server = nullptr;
    QLabel *_serverError = nullptr;
    QCheckBox *_useHttps = nullptr;
    QLabel *_preview = nullptr;
    QLabel *_testCountryCaption = nullptr;
    QComboBox *_testCountry = nullptr;
    QLabel *_testCountryHelp = nullptr;

    SettingsSection *_printerSection = nullptr;
    SegmentedChoice *_printerType = nullptr;
    SegmentedChoice *_paperSize = nullptr;
    QWidget *_bluetoothBox = nullptr;
    QLabel *_pairedCaption = nullptr;
    QProgressBar *_printersLoading = nullptr;
    QComboBox *_pairedPrinters = nullptr;
    QLabel *_printerMessage = nullptr;
    QPushButton *_refreshPrinters = nullptr;
    QWidget *_ipBox = nullptr;
    QLabel *_printerIpCaption = nullptr;
    QLineEdit *_printerIp = nullptr;

    ConfigVoiceSection *_voiceSection = nullptr;

    SettingsSection *_terminalSection = nullptr;
    QLabel *_terminalCaption = nullptr;
    QComboBox *_terminal = nullptr;

    SettingsSection *_securitySection = nullptr;
    QCheckBox *_biometric = nullptr;
    QLabel *_biometricHelp = nullptr;
    QLabel *_biometricModeCaption = nullptr;
    QComboBox *_biometricMode = nullptr;
    QCheckBox *_protect = nullptr;
    QLabel *_protectHelp = nullptr;
    QPushButton *_changePin = nullptr;

    SettingsSection *_updatesSection = nullptr;
    QCheckBox *_showUpdates = nullptr;
    QLabel *_updatesHelp = nullptr;

    QPushButton *_save = nullptr;
};
