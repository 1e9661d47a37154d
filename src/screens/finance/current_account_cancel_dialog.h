#pragma once

#include "models/row.h"
#include "services/finance/current_account_service.h"

#include <QCoroTask>
#include <QDialog>

class CurrentAccountCancelController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Anular documento": the state of a current-account document and, for one
// that is neither cancelled, paid nor a system document, its cancellation
// with a reason (CurrentAccountCancelController). Closes by itself once the
// server confirms it; changed() tells the caller to search again.
class CurrentAccountCancelDialog : public QDialog {
    Q_OBJECT
public:
    CurrentAccountCancelDialog(CurrentAccountService service, const Row &row, QWidget *parent = nullptr);

    CurrentAccountCancelController *controller() const { return _controller; }
    bool changed() const;
    bool busy() const;
    // "1" (cancelled) or "0".
    QString situation() const;
    void setSituation(const QString &value);
    void setReason(const QString &text);
    QString errorText() const;
    QComboBox *situationChoice() const { return _situation; }
    QLineEdit *reasonInput() const { return _reason; }
    QPushButton *cancelButton() const { return _confirm; }

    // "Anular".
    QCoro::Task<> cancelDocument();

protected:
    void reject() override;

private:
    void _refresh();

    CurrentAccountCancelController *_controller = nullptr;
    QComboBox *_situation = nullptr;
    QLineEdit *_reason = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_confirm = nullptr;
};
