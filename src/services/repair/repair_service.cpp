#include "services/repair/repair_service.h"

#include "services/client/brevant_service.h"
#include "services/repair/repair_editor_service.h"
#include "services/repair/service_order_rules.h"

RepairService::RepairService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

QString RepairService::api() const
{
    return _client ? _client->api() : QString();
}

RepairEditorService RepairService::editor(QString identifier) const
{
    return RepairEditorService(_client, _session, std::move(identifier));
}

RowList RepairService::joined(const QList<RowList> &sets)
{
    RowList rows;
    for (const RowList &set : sets)
        rows += set;
    return rows;
}

QCoro::Task<RowList> RepairService::_rows(QString operation, Row fields) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    const QList<RowList> sets = co_await client->ferv(session, std::move(operation), std::move(fields), true);
    co_return joined(sets);
}

QCoro::Task<RepairDashboard> RepairService::dashboard() const
{
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    const QList<RowList> sets = co_await client->ferv(session, QStringLiteral("Dashboard"), {}, true);
    RepairDashboard dashboard;
    if (!sets.isEmpty() && !sets.first().isEmpty())
        dashboard.summary = sets.first().first();
    if (sets.size() >= 2)
        dashboard.activities = sets.at(1);
    co_return dashboard;
}

QCoro::Task<RowList> RepairService::states() const
{
    Row lookup;
    lookup.insert(QStringLiteral("Lookup"), QStringLiteral("Estado"));
    const RowList rows = co_await _rows(QStringLiteral("Repair.Lookup"), std::move(lookup));
    RowList states;
    for (const Row &row : rows) {
        if (!row.value(u"Codigo").isEmpty() || !row.value(u"Estado").isEmpty())
            states.append(row);
    }
    co_return states;
}

QCoro::Task<RowList> RepairService::list(QString search, QString state) const
{
    const Row fields{{"Limite", "100"},
                     {"Entidade", "-1"},
                     {"FERV", "0"},
                     {"Filtro", search.isEmpty() ? QStringLiteral("%") : u'%' + search + u'%'},
                     {"Estado", state},
                     {"Fechado", "%"},
                     {"Aberto", "%"}};
    return _rows(QStringLiteral("Query"), fields);
}

QCoro::Task<RowList> RepairService::searchCustomers(QString text) const
{
    BrevantExecuteOptions options;
    options.query = text.trimmed();
    options.fields.insert(QStringLiteral("Limite"), QStringLiteral("50"));
    options.readOnly = true;
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    RowList rows = co_await client->execute(session, QStringLiteral("Entity.Query"), options);
    co_return rows;
}

QCoro::Task<RowList> RepairService::customerRepairs(QString customer) const
{
    const BrevantSession session = _session;
    const Row fields{{"Entidade", customer}, {"FERV", "0"},     {"Filtro", "%"},
                     {"Estado", "%"},        {"Fechado", "%"}, {"Aberto", "%"}};
    const RowList repairs = co_await _rows(QStringLiteral("Query"), fields);
    RowList kept;
    for (const Row &row : repairs) {
        if (row.value(u"Entidade") == customer && ServiceOrderRules::inSession(row, session)
            && !ServiceOrderRules::repairIdentifier(row).isEmpty())
            kept.append(row);
    }
    co_return kept;
}

QCoro::Task<std::optional<RepairsBefore>> RepairService::repairsBefore(QString customer,
                                                                      std::optional<RepairsBefore> known) const
{
    if (known && known->customer == customer)
        co_return known;
    std::optional<RepairsBefore> read;
    try {
        RowList rows = co_await customerRepairs(customer);
        read = RepairsBefore{customer, std::move(rows)};
    } catch (...) {
        // Without it a lost reply cannot be told apart: the create is then held.
    }
    co_return read;
}

QCoro::Task<WriteOutcomes::Created> RepairService::findCreated(QString customer, std::optional<RepairsBefore> before,
                                                               QString serial) const
{
    if (!before || before->customer != customer)
        co_return WriteOutcomes::Created{.reread = WriteOutcomes::Reread::unclear};
    const BrevantSession session = _session;
    const RowList after = co_await customerRepairs(customer);
    co_return WriteOutcomes::findCreated(
        before->rows, after,
        [&session](const Row &row) {
            return ServiceOrderRules::owner(row, session) + u'|' + ServiceOrderRules::repairIdentifier(row);
        },
        WriteOutcomes::Sent().add(QStringLiteral("Serie"), serial));
}
