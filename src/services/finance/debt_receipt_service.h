#pragma once

#include "services/client/write_outcome.h"
#include "services/finance/finance_service.h"

#include <QtGlobal>
#include <optional>

// The filters of a debt search, also those of its statement.
struct DebtFilters {
    QString customer; // also the Query of every request of the module
    QString address;
    QString currency;
    QString kind; // the list: "documentos", "duplicatas" or "vendas"
    QString start;
    QString end;
};

// A payment recorded towards a receipt.
struct DebtPayment {
    QString type;
    QString account;
    QString bank;
    QString number;
    QString depositNumber;
    QString date;
    qint64 amount = 0; // cents
    qint64 paidBefore = 0; // cents, what the payments listed so far add up to
};

// What a receipt is created with, and what the list of its documents is
// asked with before and after.
struct ReceiptHeader {
    QString customer;
    QString currency;
    QString kind;
    QString documentType;
    QString series;
    QString externalReference;
    QString notes;
    QString date;
};

// The "Dívida / Recibo" module and its receipt dialog: the customer's open
// items, the statement, the preparation that hands the chosen documents to
// the receipt, the class change, and the receipt's payments and creation.
class DebtReceiptService : public FinanceService {
public:
    using FinanceService::FinanceService;

    // The customers of a list; `customer` is the one chosen, as Query.
    QCoro::Task<RowList> customers(QString kind, QString customer) const;
    // The open items, as the server sends them.
    QCoro::Task<RowList> debts(DebtFilters filters) const;
    // The statement's print row (see FinanceService::_statementRow).
    QCoro::Task<Row> statementRow(DebtFilters filters) const;
    // Hands the payment rows (DebtSelection::paymentRows) to the receipt.
    // BrevantException "unconfirmed" unless a row of the reply has Success
    // "1"; FormatException, nothing sent, for a value XML cannot carry.
    QCoro::Task<> prepareReceipt(QString customer, QString kind, RowList paymentRows) const;
    // Moves an item of the search to another class: confirmed when a row of
    // the reply carries the class, else BrevantException "unconfirmed".
    QCoro::Task<> saveClass(DebtFilters filters, Row item, QString code) const;
    // The search read again, the item as the search listed it against the
    // item now (WriteOutcomes::changed): unclear when it is no longer listed.
    QCoro::Task<WriteOutcomes::Reread> rereadClass(DebtFilters filters, Row item, QString code) const;

    // The receipt dialog's document types, series, payment types and accounts.
    QCoro::Task<RowList> receiptLookups() const;
    // The payments recorded so far, as the server lists them.
    QCoro::Task<RowList> payments() const;
    // BrevantException "unconfirmed" unless a row of the reply has Success "1".
    QCoro::Task<> addPayment(DebtPayment payment) const;
    // How a payment added shows in the payments read again.
    static WriteOutcomes::Expected paymentAdded(const DebtPayment &payment);
    // The receipt documents the server lists for the header, only when it
    // confirms the list (else BrevantException).
    QCoro::Task<RowList> receipts(ReceiptHeader header) const;
    // Its reply names no receipt: the receipts listed after it tell which.
    QCoro::Task<> createReceipt(ReceiptHeader header) const;
    // The receipt a creation made, looked for in the receipts listed again
    // against those listed `before` it (WriteOutcomes::findCreated): the one
    // new document that holds every value the creation sent and whose total
    // is the amount (either sign). The list gives only the total, so each
    // new document of that total is read whole ("Document.Read").
    QCoro::Task<WriteOutcomes::Created> findReceipt(RowList before, ReceiptHeader header, qint64 amount) const;
    // What a receipt created with `header` for `amount` holds.
    static WriteOutcomes::Sent receiptSent(const ReceiptHeader &header, qint64 amount);
    // "<rows><row Documento=".." Sequencia=".." Valor=".." Data=".."/>...</rows>",
    // every value escaped by the request writer.
    static QString selectionsText(const RowList &rows);

private:
    // The receipt document of a list row, read whole; none when not found.
    QCoro::Task<std::optional<Row>> _receiptRecord(Row listed) const;
};
