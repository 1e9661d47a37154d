#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QDialog>
#include <memory>

class BrevantService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Anular documento": the state of a current-account document and, for one
// that is neither cancelled, paid nor a system document, its cancellation
// with a reason by "Document.Cancel". Closes by itself once the server
// confirms it; changed() then tells the caller to search again.
class CurrentAccountCancelDialog : public QDialog {
    Q_OBJECT
public:
    CurrentAccountCancelDialog(std::shared_ptr<BrevantService> service, BrevantSession session, const Row &row,
                               QWidget *parent = nullptr);

    bool changed() const { return _changed; }
    bool busy() const { return _busy; }
    bool canCancelHere() const { return !_cancelled && !_system && !_settled; }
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
    void _setError(const QString &text);

    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    QString _document;
    QString _reasonText;
    bool _cancelled = false;
    bool _system = false;
    bool _settled = false;
    bool _busy = false;
    bool _changed = false;
    QComboBox *_situation = nullptr;
    QLineEdit *_reason = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_confirm = nullptr;
};
