#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// The cancellation of a current-account document by "Document.Cancel": what
// the document's flags allow, the reason rule, and a cancellation that counts
// when the reply confirms it or, when no usable answer came, when the
// document read again shows it cancelled.
class CurrentAccountCancelController : public QObject {
    Q_OBJECT
public:
    CurrentAccountCancelController(std::shared_ptr<BrevantService> service, BrevantSession session, const Row &row,
                                   QObject *parent = nullptr);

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
    QCoro::Task<WriteOutcomes::Reread> _rereadState();

    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    QString _document;
    QString _reason;
    QString _situation;
    bool _cancelled = false;
    bool _system = false;
    bool _settled = false;
    bool _documentChanged = false;
    std::optional<QString> _error;
    GuardedOperation _operation;
};
