#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The tax-number dialog of the classic sales screen: one field, focused,
// starting with the current number; "Guardar" or Enter closes it with the
// trimmed text (possibly empty), "Cancelar" without.
class ClassicTaxIdDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClassicTaxIdDialog(const QString &current, QWidget *parent = nullptr);

    // The trimmed text of the field.
    QString value() const;
    QLineEdit *field() const { return _field; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *cancelButton() const { return _cancel; }

private:
    QLineEdit *_field;
    QPushButton *_save;
    QPushButton *_cancel;
};
