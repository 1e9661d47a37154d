#pragma once

#include "screens/pos/sales/pos_scan_field_dialog.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

// "Ler código de barras" on a desktop: one field that a barcode reader
// working as a keyboard types into, ending with Enter (a code may be typed
// by hand too). Enter answers the code; a blank field keeps the dialog
// open. The camera screen offers it when the device has no camera.
class PosBarcodeInputDialog : public PosScanFieldDialog {
    Q_OBJECT
public:
    explicit PosBarcodeInputDialog(QWidget *parent = nullptr);

    // Opens the dialog over the parent and completes with the code read,
    // trimmed, or none when it is cancelled or closed.
    static QCoro::Task<std::optional<QString>> read(QWidget *parent);
    // "Ler código de barras": the camera screen, and this dialog when there
    // is no camera and the user asks for the reader there.
    static QCoro::Task<std::optional<QString>> scan(QWidget *parent);

    // The field, trimmed.
    QString code() const;
    QLineEdit *field() const { return _field; }
    QPushButton *useButton() const { return _use; }

    // Only with a code: Enter on a blank field closes nothing.
    void accept() override;

private:
    QLineEdit *_field;
    QPushButton *_use = nullptr;
};
