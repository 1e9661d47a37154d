#pragma once

#include "models/row.h"
#include "services/finance/debt_receipt_service.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The receipt of a prepared debt selection: its document type, series,
// dates and texts, the payments recorded on the server until they make the
// amount exactly, and the creation, whose receipt is the one new document
// of the server's receipts, read after it, that holds what it sent and the
// amount. Nothing is assumed: the payments shown are the ones the server
// listed.
class ReceiptController : public QObject {
    Q_OBJECT
public:
    using PrintRow = std::function<QCoro::Task<>(Row row)>;

    enum class State {
        loading,
        loadFailed,
        ready,
        adding,
        paymentsUnverified,
        checking,
        creating,
        unconfirmed,
        created,
    };

    // `amount` in cents, above 0. Sends the opening requests at once.
    ReceiptController(DebtReceiptService service, QString entity, QString currency, QString listKind, qint64 amount,
                      PrintRow print, QObject *parent = nullptr);

    qint64 amount() const { return _amount; }
    State state() const { return _state; }
    bool busy() const { return _busy; }
    bool loaded() const { return _loaded; }
    bool finishing() const { return _finishing; }
    // Already a user text.
    const std::optional<QString> &error() const { return _error; }

    // The inputs by wire name: Data_Documento, Data_Pagamento, Valor,
    // Referencia_Externa, Observacoes, Banco, Numero, Numero_Deposito.
    QString input(const QString &name) const { return _inputs.value(name); }
    void setInput(const QString &name, const QString &text);

    const RowList &lookupRows() const { return _lookupRows; }
    // The lookup rows of one kind ("Type", "Payment", "Account"); for
    // "Series" only those of the chosen document type.
    RowList choices(const QString &kind) const;
    const RowList &paymentRows() const { return _paymentRows; }

    const QString &documentType() const { return _documentType; }
    // Empties the series.
    void setDocumentType(const QString &code);
    const QString &series() const { return _series; }
    void setSeries(const QString &code);
    const QString &paymentType() const { return _paymentType; }
    void setPaymentType(const QString &code) { _paymentType = code; Q_EMIT changed(); }
    const QString &account() const { return _account; }
    void setAccount(const QString &code) { _account = code; Q_EMIT changed(); }

    // The amount less the payments the server listed; nothing when one of
    // their amounts does not read.
    std::optional<qint64> remaining() const;
    bool canAdd() const;
    bool showsIssue() const;
    bool canIssue() const { return !_busy && !_finishing; }
    bool canCancel() const { return !_busy; }

    // "Adicionar pagamento" and "Processar recebimento".
    QCoro::Task<> addPayment();
    QCoro::Task<> issue();
    // The receipt a creation made, once found.
    const RowList &createdDocuments() const { return _created; }
    // Prints them one after another; each print ends before the next.
    QCoro::Task<> printCreated();

Q_SIGNALS:
    void changed();
    // A creation was confirmed: the dialog closes with yes.
    void receiptCreated();

private:
    QCoro::Task<> _open();
    ReceiptHeader _header() const;
    void _takePayments(RowList rows);
    void _offerRemaining();
    QCoro::Task<> _addPayment();
    QCoro::Task<> _issue();
    QCoro::Task<> _readPayments();
    QCoro::Task<> _rereadPayments();
    QCoro::Task<WriteOutcomes::Reread> _rereadAdded(RowList before, WriteOutcomes::Expected expected);

    DebtReceiptService _service;
    QString _entity;
    QString _currency;
    QString _listKind;
    qint64 _amount;
    PrintRow _print;

    QHash<QString, QString> _inputs;
    RowList _lookupRows;
    RowList _paymentRows;
    bool _paymentsReadable = true;
    QString _documentType;
    QString _series;
    QString _paymentType;
    QString _account;
    State _state = State::loading;
    bool _busy = true;
    bool _loaded = false;
    bool _finishing = false;
    std::optional<QString> _error;
    RowList _created;
    // addPayment and issue, one at a time; it sets _busy.
    GuardedOperation _operation;
};
