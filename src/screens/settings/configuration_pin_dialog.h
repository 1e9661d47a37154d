#pragma once

#include "texts/pos_text.h"

#include <QCoroTask>
#include <QDialog>
#include <chrono>
#include <memory>
#include <optional>

class BusyIndicator;
class ConfigurationPinService;
class QLabel;
class QLineEdit;
class QPushButton;

// The two dialogs of the settings PIN, in the language of the settings page
// that opens them. Each completes with true only on success.
namespace ConfigurationPinDialog {

// Asks for the current PIN and checks it.
QCoro::Task<bool> verify(QWidget *parent, std::shared_ptr<ConfigurationPinService> service, PosText text);
// Asks for a new PIN twice and stores it.
QCoro::Task<bool> create(QWidget *parent, std::shared_ptr<ConfigurationPinService> service, PosText text);

// The whole seconds the lock message shows: 1 to 30.
int lockSeconds(std::chrono::milliseconds remaining);

} // namespace ConfigurationPinDialog

// The frame both dialogs share: PIN fields, the error line, Cancel and a
// Confirm button that turns into a spinner while the service works.
class PinDialogBase : public QDialog {
    Q_OBJECT
public:
    bool busy() const { return _busy; }
    QString errorText() const;

protected:
    PinDialogBase(std::shared_ptr<ConfigurationPinService> service, PosText text, QWidget *parent);

    // The title of the table's `key`, on the window and over the fields:
    // a window manager may cut its title bar short, or draw none.
    void _setTitle(const QString &key);
    // A digits-only field of at most four, hidden behind "●".
    QLineEdit *_addField(const QString &objectName, const QString &labelKey);
    void _finishLayout();
    void _setBusy(bool busy);
    void _setError(const std::optional<QString> &text);
    // Runs the dialog's action when idle.
    virtual void _submit() = 0;

    std::shared_ptr<ConfigurationPinService> _service;
    PosText _text;

private:
    bool _busy = false;
    QLabel *_title = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_confirm = nullptr;
    BusyIndicator *_spinner = nullptr;
};

class VerifyPinDialog : public PinDialogBase {
    Q_OBJECT
public:
    VerifyPinDialog(std::shared_ptr<ConfigurationPinService> service, PosText text, QWidget *parent = nullptr);

protected:
    void _submit() override;

private:
    QCoro::Task<> _verify();
    QLineEdit *_pin;
};

class CreatePinDialog : public PinDialogBase {
    Q_OBJECT
public:
    CreatePinDialog(std::shared_ptr<ConfigurationPinService> service, PosText text, QWidget *parent = nullptr);

protected:
    void _submit() override;

private:
    QCoro::Task<> _save();
    QLineEdit *_newPin;
    QLineEdit *_confirmPin;
};
