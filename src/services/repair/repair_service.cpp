/*
 * Reads repairs, customers and the dashboard through a shared back-end client. States, lists and
 * single records go through _rows, which sends a read-only request and flattens its result sets;
 * the dashboard and the customer search call the client themselves. A customer's repairs and
 * single records are filtered again here against the session. A create whose reply may be lost
 * needs two calls in order: repairsBefore takes the customer's list ahead of the create, and
 * findCreated later compares a fresh list with it. Requests need a client, and a default-built
 * service has none.
 */
#include "services/repair/repair_service.h"

#include "services/client/brevant_service.h"
#include "services/repair/repair_editor_service.h"
#include "services/repair/service_order_rules.h"
#include "texts/ferv_text.h"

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

// The order is kept but the set boundaries are lost: sets of 2 and 3 rows become one list of 5.
// The dashboard must know which set a row came from, so it reads the sets directly.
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
    // A reply may hold fewer sets than expected: with none the whole dashboard stays empty, with
    // one only the activities do.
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
    // The search goes out as a pattern: "ab" becomes "%ab%" and an empty search "%". The task of
    // _rows is handed on unawaited, so nothing in this method runs after the reply.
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
    // Copied for the filter below, which runs after the wait.
    const BrevantSession session = _session;
    const Row fields{{"Entidade", customer}, {"FERV", "0"},     {"Filtro", "%"},
                     {"Estado", "%"},        {"Fechado", "%"}, {"Aberto", "%"}};
    const RowList repairs = co_await _rows(QStringLiteral("Query"), fields);
    RowList kept;
    for (const Row &row : repairs) {
        // The request already names the customer, yet each row is checked again. A row without a
        // number is dropped because findCreated builds its key from that number.
        if (row.value(u"Entidade") == customer && ServiceOrderRules::inSession(row, session)
            && !ServiceOrderRules::repairIdentifier(row).isEmpty())
            kept.append(row);
    }
    co_return kept;
}

QCoro::Task<std::optional<Row>> RepairService::record(QString repair, QString company) const
{
    const BrevantSession session = _session;
    Row fields{{"FERV", repair}, {"Reparacao", repair}};
    if (!company.isEmpty())
        fields.insert(QStringLiteral("Empresa_Reparacao"), company);
    for (const auto &[name, value] : Row{{"Entidade", "-1"}, {"Filtro", "%"}, {"Estado", "%"}, {"Fechado", "%"},
                                         {"Aberto", "%"}})
        fields.insert(name, value);
    const RowList rows = co_await _rows(QStringLiteral("Read"), std::move(fields));
    // The first row that passes the checks wins. An empty company skips the owner check, so any
    // owner within the session will do.
    for (const Row &row : rows) {
        if (ServiceOrderRules::repairIdentifier(row) == repair && ServiceOrderRules::inSession(row, session)
            && (company.isEmpty() || ServiceOrderRules::owner(row, session) == company))
            co_return row;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<RowList>> RepairService::repairsBefore(QString customer) const
{
    // No list and an empty list differ: a customer without repairs yields an empty list, which
    // findCreated can compare against, while a failed read yields none and makes it answer
    // unclear.
    std::optional<RowList> read;
    try {
        RowList rows = co_await customerRepairs(std::move(customer));
        read = std::move(rows);
    } catch (...) {
        // Without it a lost reply cannot be told apart: the create then says so.
    }
    co_return read;
}

QCoro::Task<WriteOutcomes::Created> RepairService::findCreated(QString customer, std::optional<RowList> before,
                                                               WriteOutcomes::Sent sent) const
{
    if (!before)
        co_return WriteOutcomes::Created{.reread = WriteOutcomes::Reread::unclear};
    const BrevantSession session = _session;
    // This copy shares the client and serves both the list read and the record reader, so neither
    // depends on the original object after a wait.
    const RepairService repairs = *this;
    // Not caught here: a failure of this read reaches the caller as an exception, unlike in
    // repairsBefore.
    const RowList after = co_await repairs.customerRepairs(std::move(customer));
    // Owner and number form the key: owner "5" with repair "12" gives "5|12". A row that names no
    // company takes the session's, so it gets the same key as a row that names that company.
    const WriteOutcomes::RowKey key = [session](const Row &row) {
        return ServiceOrderRules::owner(row, session) + u'|' + ServiceOrderRules::repairIdentifier(row);
    };
    // The list gives a few of a repair's fields: the record gives the rest.
    // Its owner is asked for only where the list names one.
    const WriteOutcomes::RecordReader read = [repairs](Row listed) {
        return repairs.record(ServiceOrderRules::repairIdentifier(listed),
                              listed.firstNonBlank({u"Empresa_Reparacao", u"Empresa"}));
    };
    WriteOutcomes::Created found = co_await WriteOutcomes::findCreated(*before, after, key, std::move(sent), read);
    co_return found;
}

QString RepairService::createdText(WriteOutcomes::Reread found)
{
    const QString text = WriteOutcomes::rereadText(found);
    if (found == WriteOutcomes::Reread::unclear || found == WriteOutcomes::Reread::failed)
        return text + u' ' + FervText::tr(lookInListText);
    return text;
}
