#pragma once

#include "models/row.h"
#include "services/client/session_client.h"
#include "services/print/document_print.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class BrevantService;

// The finance screens' road to the back end: what the current account, the
// debt receipts and the e-invoice view share (the company header, the
// currencies, a customer's addresses and a document's print). The modules'
// own operations are in the classes built on it (CurrentAccountService,
// DebtReceiptService, FiscalService). A value: copies share the client.
//
// `query`, where an operation takes one, is the request's Query: the debt
// module sends its chosen customer there with every request.
class FinanceService {
public:
    FinanceService() = default;
    FinanceService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const std::shared_ptr<BrevantService> &client() const { return _requests.client(); }
    const BrevantSession &session() const { return _requests.session(); }
    bool isValid() const { return _requests.isValid(); }

    // The header the server keeps for the company's documents; when it keeps
    // none, the company's name (else its code) in bold, escaped.
    QCoro::Task<QString> companyHeader(QString query = {}) const;
    QCoro::Task<RowList> currencies(QString query = {}) const;
    // A customer's addresses; the customer is also the Query.
    QCoro::Task<RowList> addresses(QString customer) const;

    // The report row of a document's print; BrevantException when the
    // server sends none.
    QCoro::Task<Row> documentPrintRow(QString document) const;
    // The reads a document's print preview makes for its e-mail addresses.
    PrintQuery printQuery() const;

    // The company header of a "Company.Header" reply.
    static QString headerOf(const RowList &rows, const BrevantSession &session);

protected:
    // Nothing of the service is used once they have started, so the service
    // may go while they run.
    QCoro::Task<RowList> _execute(QString action, Row fields = {}, QString query = {}) const;
    // An action that changes nothing (SessionClient::read).
    QCoro::Task<RowList> _read(QString action, Row fields = {}, QString query = {}) const;
    QCoro::Task<RowList> _query(QString action, QString search) const;
    // The first row of a statement's print reply; BrevantException "O
    // servidor não confirmou os dados de impressão." when there is none.
    static Row _statementRow(const RowList &rows);

private:
    SessionClient _requests;
};
