#pragma once

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QLineEdit;

// A dialog whose one text field takes what a barcode reader types as a
// keyboard: the field has the keyboard from the moment the dialog opens and
// again after its first frame, so no key of a fast burst is lost, and Enter
// belongs to the field (it never presses a button nor closes the dialog).
class PosScanFieldDialog : public QDialog {
    Q_OBJECT
public:
    explicit PosScanFieldDialog(QWidget *parent = nullptr);

protected:
    // The field; call once it exists.
    void setScanField(QLineEdit *field);
    // A button that never takes the keyboard nor Enter from the field.
    static void keepOffKeyboard(QAbstractButton *button);

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<QLineEdit> _scanField;
};
