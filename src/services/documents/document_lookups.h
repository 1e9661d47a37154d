#pragma once

#include "services/client/session_client.h"
#include "models/row.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class BrevantService;

// The value lists the document editor offers.
enum class DocumentList {
    documentTypes,
    lineTypes,
    series,
    paymentMethods,
    paymentAccounts,
    vatCodes,
    currencies,
    sellers,
    warehouses,
    deliveryConditions,
    transactionNatures,
    transportModes,
    aeatInvoiceTypes,
    operationNatures,
    danfeFormats,
    danfeEnvironments,
    danfePurposes,
    destinationEntities,
    companyAddresses,
    entityAddresses,
    // Fixed: the freight terms.
    freightModes,
};

// What the document search module offers to search by.
struct DocumentSearchChoices {
    QList<LookupEntry> currencies;
    // The currencies as the server gives them: their default mark decides
    // the one chosen.
    RowList currencyRows;
    QList<LookupEntry> types;
    QList<LookupEntry> customers;
    // The company header's HTML; "" when the server has none.
    QString header;
};

// The documents area's reads of value lists, customers and series: for the
// document editor, the documents module and the document search module. A
// value: copies share the client.
class DocumentLookups {
public:
    DocumentLookups() = default;
    DocumentLookups(std::shared_ptr<BrevantService> client, BrevantSession session);

    // The lists the editor reads one after another when it opens, in order.
    static const QList<DocumentList> &readOnOpen();
    // One of them, the first of each code (ignoring case) kept; the series
    // are those of `type`. Failures reach the caller.
    QCoro::Task<QList<LookupEntry>> list(DocumentList which, QString type = {}) const;
    // A customer's addresses ("0": the company's), as the server gives them.
    QCoro::Task<RowList> addresses(QString entity) const;
    // Those addresses as a value list, and, for those with a street, code →
    // the address line the map shows.
    static QList<LookupEntry> addressList(const RowList &rows);
    static QHash<QString, QString> mapAddresses(const RowList &rows);
    // The company header the editor shows; "" when the server has none.
    QCoro::Task<QString> companyHeader() const;

    // Customers with open documents, found by `text` (all when empty).
    QCoro::Task<RowList> customersWithOpenDocuments(QString text) const;
    // The company's active customer document types, receipts left out.
    QCoro::Task<QList<LookupEntry>> customerDocumentTypes() const;
    // Customers for a new document: none under 3 characters, at most 50.
    QCoro::Task<RowList> newDocumentCustomers(QString text) const;
    // A customer's record; empty when the server has none.
    QCoro::Task<Row> customer(QString code) const;
    // The first series of a document type; "" when there is none.
    QCoro::Task<QString> firstSeries(QString type) const;

    // The search module's lists and the company header, read at once; the
    // first failure (in that order) is thrown once all have ended. A list
    // the server does not know under the search module's name is asked
    // again under its plain "Lookup." name.
    QCoro::Task<DocumentSearchChoices> searchChoices() const;

private:
    QCoro::Task<RowList> _query(QString action, QString key) const;
    // Every list here changes nothing (SessionClient::read).
    QCoro::Task<RowList> _read(QString action, QString key, Row fields) const;

    SessionClient _requests;
};
