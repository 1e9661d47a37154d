/*
 * Reads a barcode through a text field, directly or as the fallback of the camera screen. The scan
 * method opens the camera first and goes on to read only when the user asked for the keyboard
 * there; read opens the dialog, waits, and copies the code out before deleting it. All checks for
 * a blank go through code(), so spaces alone count as nothing.
 */
#include "screens/pos/sales/pos_barcode_input_dialog.h"

#include "screens/pos/shared/pos_barcode_scanner_screen.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString _ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

} // namespace

PosBarcodeInputDialog::PosBarcodeInputDialog(QWidget *parent) : PosScanFieldDialog(parent), _field(new QLineEdit(this))
{
    setWindowTitle(_ui("scanBarcode"));
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);

    auto *help = new QLabel(
        FervText::tr(QStringLiteral("Leia o código de barras com o leitor ou escreva-o e prima Enter.")), this);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    layout->addWidget(help);

    _field->setPlaceholderText(_ui("barcode"));
    _field->setClearButtonEnabled(true);
    QFont large = _field->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    _field->setFont(large);
    layout->addWidget(_field);
    setScanField(_field);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(_ui("cancel"), QDialogButtonBox::RejectRole);
    _use = buttons->addButton(_ui("use"), QDialogButtonBox::AcceptRole);
    _use->setStyleSheet(BvLook::buttonSheet());
    keepOffKeyboard(cancel);
    keepOffKeyboard(_use);
    // The field starts empty and textChanged has not fired yet, so the first state is set by hand.
    _use->setEnabled(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept is virtual, so the button also runs the override below with its blank check.
    connect(_use, &QPushButton::clicked, this, &QDialog::accept);
    connect(_field, &QLineEdit::textChanged, this, [this] { _use->setEnabled(!code().isEmpty()); });
    connect(_field, &QLineEdit::returnPressed, this, &PosBarcodeInputDialog::accept);
    layout->addWidget(buttons);
}

QString PosBarcodeInputDialog::code() const
{
    return _field->text().trimmed();
}

void PosBarcodeInputDialog::accept()
{
    if (code().isEmpty())
        return;
    QDialog::accept();
}

QCoro::Task<std::optional<QString>> PosBarcodeInputDialog::read(QWidget *parent)
{
    QPointer<PosBarcodeInputDialog> dialog = new PosBarcodeInputDialog(parent);
    const int result = co_await openDialog(dialog);
    std::optional<QString> code;
    // The dialog may have been destroyed with its parent during the wait, hence the test before it
    // is read.
    if (dialog && result == QDialog::Accepted && !dialog->code().isEmpty())
        code = dialog->code();
    delete dialog.data();
    co_return code;
}

QCoro::Task<std::optional<QString>> PosBarcodeInputDialog::scan(QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    const PosBarcodeScannerScreen::Outcome outcome = co_await PosBarcodeScannerScreen::open(parent);
    // Checked by hand: the parent is no owner; gone, the scan still answers
    // with what it read.
    if (!outcome.keyboardAsked || !guard)
        co_return outcome.code;
    // Reached only with the parent still alive, as the new dialog needs it; a cancelled dialog
    // gives none for the whole scan.
    std::optional<QString> typed = co_await read(parent);
    co_return typed;
}
