#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;
class RepairEditorService;

// The dashboard's figures: its first row and the activities of its second set.
struct RepairDashboard {
    Row summary;
    RowList activities;
};

// The repair modules' road to the back end: the dashboard, the repair list
// and its states, a customer's repairs (where a new repair whose create lost
// its reply is looked for) and the customer search of the editor's picker. A value:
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
    // The repairs of one customer in this session, each with its number.
    QCoro::Task<RowList> customerRepairs(QString customer) const;

    // One repair's whole record as `Read` gives it: the row of that
    // identifier, of this session and, when `company` is given, of that
    // owner; none when the reply has no such row.
    QCoro::Task<std::optional<Row>> record(QString repair, QString company) const;

    // A new repair's create, when its reply may be lost: the customer's
    // repairs read just before it goes; none when that read fails.
    QCoro::Task<std::optional<RowList>> repairsBefore(QString customer) const;
    // After a create for `customer` whose outcome is unknown: the customer's
    // repairs read again against `before`. The one new repair that holds
    // every value `sent` is the one made; a new repair whose row lacks a
    // value sent is judged on its record. Without this customer's list from
    // before, nothing can tell.
    QCoro::Task<WriteOutcomes::Created> findCreated(QString customer, std::optional<RowList> before,
                                                    WriteOutcomes::Sent sent) const;
    // What such a create's read-back found, and, when it cannot tell, where
    // to look before repeating.
    static QString createdText(WriteOutcomes::Reread found);
    static inline const QString lookInListText =
        QStringLiteral("Procure a reparação entre as reparações do cliente antes de criar outra.");

    // The rows of every result set of a repair reply, in order.
    static RowList joined(const QList<RowList> &sets);

private:
    // Every operation of the home reads: sent readOnly.
    QCoro::Task<RowList> _rows(QString operation, Row fields) const;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
