#pragma once

#include "services/values/lookup_values.h"
#include "models/row.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class WorkspaceController;

// The document search module's flows over the workspace's list: a search
// with its criteria frozen, and further server pages loaded in order only
// when the results grid asks for them.
class WorkspaceDocumentSearch : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceDocumentSearch(WorkspaceController &workspace, QObject *parent = nullptr);

    // Reads the currencies, document types, customers (at most 1000) and the
    // company header at once; a lookup the server does not know is asked
    // again under its "Lookup." name. Failures show in the workspace.
    QCoro::Task<> prepare();
    bool preparing() const { return _preparing; }
    bool prepared() const { return _prepared; }
    const QList<LookupEntry> &currencies() const { return _currencies; }
    const QList<LookupEntry> &documentTypes() const { return _types; }
    const QList<LookupEntry> &customers() const { return _customers; }
    // The company header's HTML; none until read.
    const std::optional<QString> &companyHeader() const { return _header; }

    // The currency to select after a preparation: the one default of the
    // rows on the first time, else the current one while offered, else
    // "EUR" when offered, else "%". Throws BrevantException on two defaults.
    static QString chooseCurrency(const RowList &rows, const QString &current, bool firstTime);

    // Freezes the criteria (a number searches everywhere; dates in order,
    // written back to the fields) and loads the first page. Invalid dates
    // show their message and send nothing.
    QCoro::Task<> search();
    // Loads further pages until `count` rows are held (0: all of the total).
    // False when a page failed, added nothing, or the search changed.
    QCoro::Task<bool> requireRows(int count);

Q_SIGNALS:
    void changed();

private:
    WorkspaceController &_workspace;
    bool _preparing = false;
    bool _prepared = false;
    QList<LookupEntry> _currencies;
    QList<LookupEntry> _types;
    QList<LookupEntry> _customers;
    std::optional<QString> _header;
};
