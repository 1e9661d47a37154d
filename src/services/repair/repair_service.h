#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class BrevantService;
class RepairEditorService;

// The dashboard's figures: its first row and the activities of its second set.
struct RepairDashboard {
    Row summary;
    RowList activities;
};

// The repair modules' road to the back end: the dashboard, the repair list
// and its states, and the customer search of the editor's picker. A value:
// copies share the client. An operation touches the service only before its
// first wait, so the service may go meanwhile.
class RepairService {
public:
    RepairService() = default;
    RepairService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const std::shared_ptr<BrevantService> &client() const { return _client; }
    const BrevantSession &session() const { return _session; }
    // The server's address; empty without a client.
    QString api() const;

    // The editor's service for one repair (an empty identifier: a new one).
    RepairEditorService editor(QString identifier) const;

    QCoro::Task<RepairDashboard> dashboard() const;
    // The repair states, the rows with a code (`Codigo` or `Estado`).
    QCoro::Task<RowList> states() const;
    // The list: at most 100 repairs of any customer whose text holds
    // `search` (blanks kept; empty: all) in the state `state` ("%": any).
    QCoro::Task<RowList> list(QString search, QString state) const;
    // The customers whose text holds `text` (trimmed), at most 50.
    QCoro::Task<RowList> searchCustomers(QString text) const;

    // The rows of every result set of a repair reply, in order.
    static RowList joined(const QList<RowList> &sets);

private:
    QCoro::Task<RowList> _rows(QString operation, Row fields) const;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
