/*
 * Reads one barcode through a modal dialog whose text field takes typed digits as well as a reader
 * that types like a keyboard. read() opens the dialog, waits for its result and returns the code,
 * or nothing when it was cancelled. The trimmed text from code() decides both whether the use
 * button is enabled and whether accept() may close, so neither Enter nor the button can hand back
 * a blank entry.
 */
#include "screens/pos/pos_barcode_input_dialog.h"

#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString _ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

} // namespace

PosBarcodeInputDialog::PosBarcodeInputDialog(QWidget *parent) : QDialog(parent), _field(new QLineEdit(this))
{
    setModal(true);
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
    // Focus from the start, so that nothing a reader types is lost.
    _field->setFocus();

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(_ui("cancel"), QDialogButtonBox::RejectRole);
    _use = buttons->addButton(_ui("use"), QDialogButtonBox::AcceptRole);
    _use->setStyleSheet(BvLook::buttonSheet());
    // Enter belongs to the field; no button takes it.
    for (QPushButton *button : {cancel, _use}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        // Without a focus policy, clicks and Tab leave the cursor in the field, where the next
        // scan has to land.
        button->setFocusPolicy(Qt::NoFocus);
    }
    _use->setEnabled(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept is virtual, so this pointer to the base method still runs the override below with its
    // blank check.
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
    // An empty scan or one of spaces only keeps the dialog open: "  " trims to "".
    if (code().isEmpty())
        return;
    QDialog::accept();
}

void PosBarcodeInputDialog::keyPressEvent(QKeyEvent *event)
{
    // The field has answered Enter already; the dialog does nothing more
    // with it (no default button is pressed).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PosBarcodeInputDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    _field->setFocus();
    // Focus is set again once the event loop runs, because activating the window can move it after
    // this handler. With the field as context, the timer is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, _field, [field = _field] { field->setFocus(); });
}

QCoro::Task<std::optional<QString>> PosBarcodeInputDialog::read(QWidget *parent)
{
    // The parent may destroy the dialog during the wait; the pointer then turns null, the answer
    // stays empty and the delete does nothing.
    QPointer<PosBarcodeInputDialog> dialog = new PosBarcodeInputDialog(parent);
    const int result = co_await openDialog(dialog);
    std::optional<QString> code;
    if (dialog && result == QDialog::Accepted && !dialog->code().isEmpty())
        code = dialog->code();
    delete dialog.data();
    co_return code;
}
