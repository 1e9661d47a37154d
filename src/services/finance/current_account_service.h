#pragma once

#include "services/client/write_outcome.h"
#include "services/finance/finance_service.h"

// The current-account module: its customers, the statement of a search and
// the cancellation of one of its documents. The search itself is the
// workspace's list load.
class CurrentAccountService : public FinanceService {
public:
    using FinanceService::FinanceService;

    QCoro::Task<RowList> customers() const;
    // The statement's print row for the fields of a search (see
    // FinanceService::_statementRow).
    QCoro::Task<Row> statementRow(Row searchFields) const;
    // Cancels a document for a reason: confirmed when a row of the reply
    // names the document as cancelled, else BrevantException "unconfirmed".
    QCoro::Task<> cancelDocument(QString document, QString reason) const;
    // The document read again ("Document.Read") against the row it was
    // opened from (WriteOutcomes::changed): shown when it reads cancelled
    // for this reason.
    QCoro::Task<WriteOutcomes::Reread> rereadCancelled(Row opened, QString document, QString reason) const;
    // What a cancellation for `reason` leaves the document holding.
    static WriteOutcomes::Sent cancelSent(const QString &document, const QString &reason);
};
