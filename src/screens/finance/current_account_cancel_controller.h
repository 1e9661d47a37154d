#pragma once

#include "models/row.h"
#include "services/finance/current_account_service.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

// The cancellation of a current-account document: what the document's flags
// allow, the reason rule, and a cancellation that counts when the reply
// confirms it or, when no usable answer came, when the document read again
// shows it cancelled.
class CurrentAccountCancelController : public QObject {
    Q_OBJECT
public:
    CurrentAccountCancelController(CurrentAccountService service, const Row &row, QObject *parent = nullptr);

    // The document is cancelled now: the caller searches again.
    bool documentChanged() const { return _documentChanged; }
    bool busy() const { return _operation.isBusy(); }
    bool canCancelHere() const { return !_cancelled && !_system && !_settled; }
    // Paid, settled or a system document: never cancelled here.
    bool blocked() const { return _system || _settled; }
    // "1" (cancelled) or "0".
    const QString &situation() const { return _situation; }
    void setSituation(const QString &value);
    const QString &reason() const { return _reason; }
    void setReason(const QString &text);
    // Already a user text.
    const std::optional<QString> &error() const { return _error; }

    // "Anular".
    QCoro::Task<> cancelDocument();

Q_SIGNALS:
    void updated();
    // The reply confirmed the cancellation: the dialog closes.
    void confirmed();

private:
    QCoro::Task<> _cancel();
    // Which check of "Anular" the error shows, if any: put right, it goes.
    enum class Check { none, situation, reason };
    void _dropCheckIfRight();

    CurrentAccountService _service;
    Row _opened; // the row as the grid gave it, for the document read again
    QString _document;
    QString _reason;
    QString _situation;
    bool _cancelled = false;
    bool _system = false;
    bool _settled = false;
    bool _documentChanged = false;
    std::optional<QString> _error;
    Check _check = Check::none;
    GuardedOperation _operation;
};
