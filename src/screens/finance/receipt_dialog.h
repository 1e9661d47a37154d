#pragma once

#include "models/row.h"
#include "services/finance/debt_receipt_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class ReceiptController;

// "Processar recebimento": the receipt's document, its payments and the
// creation of a prepared debt selection. Accepted only after a confirmed
// creation; the new documents are printed once it has closed
// (printCreated). Cannot be closed while a request runs.
class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    using PrintRow = std::function<QCoro::Task<>(Row row)>;

    ReceiptDialog(DebtReceiptService service, QString entity, QString currency, QString listKind, qint64 amount,
                  PrintRow print, QWidget *parent = nullptr);

    ReceiptController *controller() const { return _controller; }
    QLineEdit *input(const QString &name) const { return _inputs.value(name); }
    QTableWidget *payments() const { return _payments; }
    QPushButton *addButton() const { return _add; }
    QPushButton *issueButton() const { return _issue; }
    QPushButton *cancelButton() const { return _cancel; }
    QComboBox *choice(const QString &kind) const { return _choices.value(kind); }
    QString errorText() const;

    QCoro::Task<> printCreated();

protected:
    void reject() override;

private:
    void _build();
    QLineEdit *_addInput(const QString &name, int maxLength = 0);
    void _refresh();
    void _fillChoice(const QString &kind, const QString &current);
    void _pickDate(const QString &name);

    ReceiptController *_controller;
    QHash<QString, QLineEdit *> _inputs;
    QHash<QString, QComboBox *> _choices;
    QList<QToolButton *> _calendars;
    QLabel *_total = nullptr;
    QTableWidget *_payments = nullptr;
    QLabel *_error = nullptr;
    QProgressBar *_progress = nullptr;
    QPushButton *_add = nullptr;
    QPushButton *_issue = nullptr;
    QPushButton *_cancel = nullptr;
};
