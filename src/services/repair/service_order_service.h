#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/repair/repair_service.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// The repair a new service order creates, as its form holds it.
struct ServiceOrderRepair {
    QString customer;
    QString state;
    QString model;
    QString condition;
    QString contact;
    QString phone;
    QString email;
    QString serial;
    QString description;
    QString type;
    QString unlockCode;
    QString leftWith;
    QDate opened;
    std::optional<QDate> diagnosis; // none: the day it opened
};

// A new order's repair create, ready to send: its customer, the fields it
// carries and, built from them, what the data read back shows of it.
struct ServiceOrderCreate {
    QString customer;
    Row fields;
    WriteOutcomes::Sent sent;
};

// What an order's save stores.
struct ServiceOrderEntry {
    QString repair;
    QString company; // empty: not sent
    std::optional<QDate> diagnosis; // none: not sent
    QString imei;
    bool counterEntry = false;
    bool carrierEntry = false;
    QString simPin;
    QString unlockPattern;
};

// The service order's road to the back end: customers by tax number, their
// repairs, an order, its pick lists, the creation of a new order's repair
// and the order's save. A value:
// copies share the client. An operation touches the service only before its
// first wait, so the service may go meanwhile.
class ServiceOrderService {
public:
    ServiceOrderService() = default;
    ServiceOrderService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const std::shared_ptr<BrevantService> &client() const { return _client; }
    const BrevantSession &session() const { return _session; }
    // The server's address; empty without a client.
    QString api() const;
    // The same client and session, for the repair list's requests (a
    // customer's repairs, a lost create looked for there).
    RepairService repairs() const { return RepairService(_client, _session); }

    // The customers whose tax number is `nif` (normalised), of this company.
    QCoro::Task<RowList> customersWithTaxId(QString nif) const;
    // The repairs of one customer in this session, each with its number.
    QCoro::Task<RowList> customerRepairs(QString customer) const;
    // The order of a repair (of `company` when given): exactly one, else
    // `notFoundText`.
    QCoro::Task<Row> order(QString repair, QString company) const;
    // The repair's `Fechado` as its record holds it, for an order without
    // one; none when the record has none.
    QCoro::Task<std::optional<QString>> closedState(QString repair, QString company) const;
    // A new order's pick list: the rows with a code.
    QCoro::Task<RowList> lookup(QString name) const;
    // The create of a new order's repair, ready to send.
    static ServiceOrderCreate repairCreate(const ServiceOrderRepair &repair);
    // Creates a new order's repair: the one confirmed row with its number;
    // else `unconfirmedText`. A failure whose outcome is unknown is thrown as
    // it came.
    QCoro::Task<Row> createRepair(ServiceOrderCreate create) const;
    QCoro::Task<> save(ServiceOrderEntry entry) const;

    static inline const QString notFoundText = QStringLiteral("Ordem de Serviço não encontrada.");
    static inline const QString unconfirmedText =
        QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir.");

private:
    // `readOnly`: the operation changes nothing (BrevantService::ferv).
    QCoro::Task<RowList> _rows(QString operation, Row fields, bool readOnly) const;
    // The row is of `repair` (its number `identifier`), of this session and,
    // when given, of `company`.
    static bool _belongs(const Row &row, const QString &identifier, const QString &repair, const QString &company,
                         const BrevantSession &session);

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
