/*
 * Runs the dialogs that check or create the settings PIN and turns their outcome into an awaitable
 * bool. verify() and create() open a dialog through _open(); the dialog checks the input itself,
 * awaits the service, then either accepts or shows a message and stays open. PinDialogBase
 * supplies the fields, the error line and the busy state. A derived constructor must call
 * _setTitle(), then _addField(), then _finishLayout(), because the widgets are stacked in call
 * order and the error and busy methods need those made last.
 */
#include "screens/settings/configuration_pin_dialog.h"

#include "pos/services/device/configuration_pin_service.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The service and text are taken by value, so the coroutine owns them however long it stays
// suspended before they are moved into the dialog.
template<typename Dialog>
QCoro::Task<bool> _open(QWidget *parent, std::shared_ptr<ConfigurationPinService> service, PosText text)
{
    // The parent owns the dialog and may destroy it during the await; the QPointer then turns null
    // and the clean-up below is skipped.
    QPointer<QDialog> dialog = new Dialog(std::move(service), std::move(text), parent);
    const int result = co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // Uses the awaited result rather than asking the dialog, which may be gone. Anything but
    // Accepted, such as Cancel, gives false.
    co_return result == QDialog::Accepted;
}

} // namespace

namespace ConfigurationPinDialog {

QCoro::Task<bool> verify(QWidget *parent, std::shared_ptr<ConfigurationPinService> service, PosText text)
{
    return _open<VerifyPinDialog>(parent, std::move(service), std::move(text));
}

QCoro::Task<bool> create(QWidget *parent, std::shared_ptr<ConfigurationPinService> service, PosText text)
{
    return _open<CreatePinDialog>(parent, std::move(service), std::move(text));
}

int lockSeconds(std::chrono::milliseconds remaining)
{
    // The cast drops the fraction and the clamp sets the limits: 12700 ms gives 12, 400 ms gives 0
    // and so 1, and 45000 ms gives 30.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    return int(std::clamp<qint64>(seconds, 1, 30));
}

} // namespace ConfigurationPinDialog

PinDialogBase::PinDialogBase(std::shared_ptr<ConfigurationPinService> service, PosText text, QWidget *parent)
    : QDialog(parent), _service(std::move(service)), _text(std::move(text))
{
    setModal(true);
    setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("pinTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(_title);
}

void PinDialogBase::_setTitle(const QString &key)
{
    setWindowTitle(_text.config(key));
    _title->setText(windowTitle());
}

QLineEdit *PinDialogBase::_addField(const QString &objectName, const QString &labelKey)
{
    auto *label = new QLabel(FervText::tr(_text.config(labelKey), _text.translationCode()), this);
    auto *field = new QLineEdit(this);
    field->setObjectName(objectName);
    // The pattern also accepts fewer than four digits on purpose of Enter: QLineEdit emits
    // returnPressed only for acceptable input, so a strict {4} would make Enter on "123" do
    // nothing instead of showing the message about the length.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
    field->setMaxLength(4);
    field->setEchoMode(QLineEdit::Password);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setMinimumHeight(52);
    // Large, widely spaced dots.
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 26px; letter-spacing: 10px;"
                                        " lineedit-password-character: 9679; }"));
    // Relies on the constructor having installed a QVBoxLayout; another layout type there would
    // break this cast and the one in _finishLayout().
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(label);
    box->addWidget(field);
    // A PIN typed again is a new try: the message about the last one goes.
    connect(field, &QLineEdit::textEdited, this, [this] {
        // textEdited comes from typing and not from clear(), so emptying the field after a refused
        // PIN does not wipe the message that explains it.
        if (!_busy)
            _setError(std::nullopt);
    });
    return field;
}

// Has to run before _setBusy() or _setError(), which use the widgets created here without a null
// check.
void PinDialogBase::_finishLayout()
{
    auto *box = static_cast<QVBoxLayout *>(layout());
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("pinError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::formError)));
    // The line keeps its place while empty, so the buttons stay where they
    // were clicked when a message comes or goes.
    _error->setMinimumHeight(_error->fontMetrics().lineSpacing());
    box->addWidget(_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(FervText::tr(QStringLiteral("Cancel"), _text.translationCode()), this);
    _cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over Enter; this
    // leaves Confirm as the default button.
    _cancel->setAutoDefault(false);
    _confirm = new QPushButton(_text.config(QStringLiteral("confirm")), this);
    _confirm->setObjectName(QStringLiteral("confirm"));
    _confirm->setDefault(true);
    _confirm->setMinimumWidth(110);
    _confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %4px;"
                                           " padding: 6px 16px; }"
                                           "QPushButton:disabled { background: %3; }")
                                .arg(BvLook::css(BvLook::seed), BvLook::css(BvLook::Colour::onDark),
                                     BvLook::css(BvLook::Colour::seedMuted),
                                     QString::number(BvLook::Radius::compactButton)));
    // A child of the button and in no layout, so it is drawn over Confirm and _setBusy() has to
    // place it.
    _spinner = new BusyIndicator(BvLook::Colour::onDark, 16, _confirm);
    _spinner->hide();
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    box->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The call is virtual and made at click time, so it reaches the derived dialog's _submit().
    connect(_confirm, &QPushButton::clicked, this, [this] { _submit(); });
}

QString PinDialogBase::errorText() const
{
    return _error ? _error->text() : QString();
}

// Blocks both buttons and swaps the Confirm text for the spinner. The PIN fields stay editable,
// which is why _submit() tests busy() itself.
void PinDialogBase::_setBusy(bool busy)
{
    _busy = busy;
    _cancel->setEnabled(!busy);
    _confirm->setEnabled(!busy);
    _confirm->setText(busy ? QString() : _text.config(QStringLiteral("confirm")));
    // Centred anew on each call from the current sizes: a button 110 wide and a spinner 16 wide
    // give x = 47.
    _spinner->move((_confirm->width() - _spinner->width()) / 2, (_confirm->height() - _spinner->height()) / 2);
    _spinner->setVisible(busy);
}

void PinDialogBase::_setError(const std::optional<QString> &text)
{
    _error->setText(text.value_or(QString()));
}

VerifyPinDialog::VerifyPinDialog(std::shared_ptr<ConfigurationPinService> service, PosText text, QWidget *parent)
    : PinDialogBase(std::move(service), std::move(text), parent)
{
    _setTitle(QStringLiteral("enterPinTitle"));
    _pin = _addField(QStringLiteral("pin"), QStringLiteral("pin"));
    _finishLayout();
    connect(_pin, &QLineEdit::returnPressed, this, [this] { _submit(); });
    // Runs once control is back in the event loop, after the constructor has finished. With the
    // field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, _pin, qOverload<>(&QWidget::setFocus));
}

void VerifyPinDialog::_submit()
{
    // Enter and Confirm both lead here; the test keeps a second one from starting another check
    // while the first is waiting.
    if (!busy())
        TaskStarter::start(this, _verify());
}

// A malformed PIN is answered here without asking the service. Otherwise the dialog goes busy,
// awaits the answer and either closes or returns to idle with a message.
QCoro::Task<> VerifyPinDialog::_verify()
{
    const QString pin = _pin->text();
    if (!ConfigurationPinService::isValidPin(pin)) {
        _setError(_text.config(QStringLiteral("pinFourDigits")));
        co_return;
    }
    _setBusy(true);
    _setError(std::nullopt);
    // The dialog can be destroyed during the await, so no member may be touched afterwards until
    // self has been tested. The local copy of the service pointer keeps the service alive even if
    // the dialog and its own copy are gone.
    QPointer<VerifyPinDialog> self = this;
    std::shared_ptr<ConfigurationPinService> service = _service;
    std::optional<ConfigurationPinResult> result;
    // An exception leaves result empty, which is reported below as a server error. The typed PIN
    // is kept in that case, so the user can simply try again.
    try {
        result = co_await service->verify(pin);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!result) {
        _setBusy(false);
        _setError(_text.serverError());
        co_return;
    }
    switch (result->status) {
    case ConfigurationPinStatus::valid:
        // Leaves the busy state on, so the buttons stay disabled while the dialog closes.
        accept();
        co_return;
    case ConfigurationPinStatus::locked:
        _pin->clear();
        _setError(_text.config(
            QStringLiteral("pinLocked"),
            {{QStringLiteral("seconds"), QString::number(ConfigurationPinDialog::lockSeconds(result->remaining))}}));
        break;
    // A PIN that was not configured gets the same message as a wrong one.
    case ConfigurationPinStatus::invalid:
    case ConfigurationPinStatus::notConfigured:
        _pin->clear();
        _setError(_text.config(QStringLiteral("pinInvalid")));
        break;
    }
    // Reached after a locked or refused PIN: the dialog stays open for another try.
    _setBusy(false);
}

CreatePinDialog::CreatePinDialog(std::shared_ptr<ConfigurationPinService> service, PosText text, QWidget *parent)
    : PinDialogBase(std::move(service), std::move(text), parent)
{
    _setTitle(QStringLiteral("createPinTitle"));
    _newPin = _addField(QStringLiteral("newPin"), QStringLiteral("newPin"));
    _confirmPin = _addField(QStringLiteral("confirmPin"), QStringLiteral("confirmPin"));
    _finishLayout();
    connect(_newPin, &QLineEdit::returnPressed, _confirmPin, qOverload<>(&QWidget::setFocus));
    connect(_confirmPin, &QLineEdit::returnPressed, this, [this] { _submit(); });
    QTimer::singleShot(0, _newPin, qOverload<>(&QWidget::setFocus));
}

void CreatePinDialog::_submit()
{
    if (!busy())
        TaskStarter::start(this, _save());
}

// Works like VerifyPinDialog::_verify(), with one more local check. The format is tested first, so
// the mismatch message appears only for a valid first PIN, for example 1234 followed by 1243.
// Neither field is cleared on failure.
QCoro::Task<> CreatePinDialog::_save()
{
    const QString pin = _newPin->text();
    if (!ConfigurationPinService::isValidPin(pin)) {
        _setError(_text.config(QStringLiteral("pinFourDigits")));
        co_return;
    }
    if (_confirmPin->text() != pin) {
        _setError(_text.config(QStringLiteral("pinMismatch")));
        co_return;
    }
    _setBusy(true);
    _setError(std::nullopt);
    QPointer<CreatePinDialog> self = this;
    std::shared_ptr<ConfigurationPinService> service = _service;
    bool stored = false;
    try {
        co_await service->setPin(pin);
        // Set only after the await returns normally; an exception from setPin() skips it and leads
        // to the server error below.
        stored = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!stored) {
        _setBusy(false);
        _setError(_text.serverError());
        co_return;
    }
    accept();
}
