/*
 * Keeps keyboard input on one text field while the dialog is open. A subclass hands over its field
 * with setScanField and passes its buttons through keepOffKeyboard.
 */
#include "screens/pos/sales/pos_scan_field_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

PosScanFieldDialog::PosScanFieldDialog(QWidget *parent) : QDialog(parent)
{
    setModal(true);
}

void PosScanFieldDialog::setScanField(QLineEdit *field)
{
    // Held in a QPointer, which turns null if the field is deleted first.
    _scanField = field;
    if (field)
        field->setFocus();
}

void PosScanFieldDialog::keepOffKeyboard(QAbstractButton *button)
{
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        // Push buttons in a QDialog are auto-default, so Enter would otherwise click one.
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    button->setFocusPolicy(Qt::NoFocus);
}

void PosScanFieldDialog::keyPressEvent(QKeyEvent *event)
{
    // The field has answered Enter already.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog would press its default button here; other keys, Escape included, still reach
        // it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PosScanFieldDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!_scanField)
        return;
    _scanField->setFocus();
    // And again after the first frame, whatever the window system did.
    QTimer::singleShot(0, _scanField, [field = _scanField] {
        if (field)
            field->setFocus();
    });
}
