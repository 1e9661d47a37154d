#pragma once

#include "screens/workspace/workspace_cells.h"
#include "screens/workspace/workspace_filters.h"
#include "models/row.h"
#include "services/finance/current_account_service.h"
#include "support/guarded_operation.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class WorkspaceController;

// The current-account module's side of the workspace: the company header,
// the currency, customer and address lists behind its filter card, the
// checked search (the workspace's loader sends it and adds the running
// balance) and the statement print. It lives as long as the workspace
// screen, so the lists and the dates survive visits to other modules. Its
// requests go through the workspace's client.
class WorkspaceCurrentAccount : public QObject {
    Q_OBJECT
public:
    using OpenStatement = std::function<QCoro::Task<>(Row row)>;

    explicit WorkspaceCurrentAccount(WorkspaceController *workspace, QObject *parent = nullptr);

    const CurrentAccountService &service() const { return _service; }
    void setStatementOpener(OpenStatement open) { _openStatement = std::move(open); }

    const QList<LookupEntry> &currencies() const { return _currencies; }
    const QList<LookupEntry> &entities() const { return _entities; }
    const QList<LookupEntry> &addresses() const { return _addresses; }
    bool currenciesLoading() const { return _currenciesLoading; }
    bool entitiesLoading() const { return _entitiesLoading; }
    bool addressesLoading() const;
    const std::optional<QString> &companyHeader() const { return _companyHeader; }
    bool statementPrinting() const { return _printing.isBusy(); }

    bool canSearch() const;
    bool canPrint() const;

    // Header, currencies (once), customers, empty results; when the module
    // is chosen and by the customers' refresh button.
    QCoro::Task<> prepare();
    QCoro::Task<> loadCurrencies();
    QCoro::Task<> loadEntities();
    QCoro::Task<> loadAddresses(QString code);

    QCoro::Task<> changeEntity(QString code);
    void changeAddress(const QString &code);
    void changeCurrency(const QString &code);
    // A typed or picked date: the results go.
    void setStartDate(const QString &text);
    void setEndDate(const QString &text);
    void resetResults();

    // "Pesquisar": checks the filters, then the workspace loads.
    QCoro::Task<> search();
    // "Imprimir": the statement of the last search that brought rows.
    QCoro::Task<> printAccount();

Q_SIGNALS:
    void changed();

private:
    bool _current() const;
    void _setAddressesLoading(bool loading);
    void _changeFilters(const std::function<void(WorkspaceFilters::AccountFilters &)> &change);

    QPointer<WorkspaceController> _workspace;
    CurrentAccountService _service;
    OpenStatement _openStatement;
    QList<LookupEntry> _currencies;
    QList<LookupEntry> _entities;
    QList<LookupEntry> _addresses;
    bool _currenciesLoading = false;
    bool _entitiesLoading = false;
    LatestRequest _addressRequest;
    std::optional<QString> _companyHeader;
    GuardedOperation _printing;
};
