/*
 * Finds customers by tax number, reads a service order with its pick lists, creates the order's
 * repair and saves the order's own fields. Requests to the repair operations go through _rows,
 * which takes a flag saying whether the operation only reads; replies are then filtered here, and
 * a missing or ambiguous answer to an order read or a create becomes a service error. A new order
 * goes through repairCreate, then createRepair, and save needs the resulting repair number.
 * Customer repairs and the closed state are delegated to a RepairService built on the same client
 * and session.
 */
#include "services/repair/service_order_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/repair/repair_record.h"
#include "services/repair/repair_service.h"
#include "services/repair/service_order_rules.h"
#include "support/brevant_config.h"

#include <algorithm>

using namespace ServiceOrderRules;

namespace {

BrevantException _serviceError(const QString &text)
{
    return BrevantException(text, BrevantException::serviceError);
}

// Dates are sent in this form, while the form's own text uses "dd/MM/yyyy".
const QString _iso = QStringLiteral("yyyy-MM-dd");

} // namespace

ServiceOrderService::ServiceOrderService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

QString ServiceOrderService::api() const
{
    return _client ? _client->api() : QString();
}

QCoro::Task<RowList> ServiceOrderService::_rows(QString operation, Row fields, bool readOnly) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    const QList<RowList> sets = co_await client->ferv(_session, std::move(operation), std::move(fields), readOnly);
    co_return RepairService::joined(sets);
}

QCoro::Task<RowList> ServiceOrderService::customersWithTaxId(QString nif) const
{
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    const RowList rows = co_await client->query(session, QStringLiteral("Entity.Query"), 0, nif);
    RowList kept;
    for (const Row &row : rows) {
        // The query's rows are narrowed to exact matches. The number must arrive normalised, since
        // only the row's side is cleaned up during the comparison.
        if (customerMatches(row, nif, session))
            kept.append(row);
    }
    co_return kept;
}

QCoro::Task<RowList> ServiceOrderService::customerRepairs(QString customer) const
{
    // The temporary service is gone once this returns, while the task may still be waiting. That
    // works because a QCoro task starts at once and customerRepairs copies what it needs before
    // its first wait; a member read after a wait would break it.
    return repairs().customerRepairs(std::move(customer));
}

bool ServiceOrderService::_belongs(const Row &row, const QString &identifier, const QString &repair,
                                   const QString &company, const BrevantSession &session)
{
    return identifier == repair && inSession(row, session) && (company.isEmpty() || owner(row, session) == company);
}

QCoro::Task<Row> ServiceOrderService::order(QString repair, QString company) const
{
    const BrevantSession session = _session;
    Row fields{{QStringLiteral("Reparacao"), repair}};
    if (!company.isEmpty())
        fields.insert(QStringLiteral("Empresa_Reparacao"), company);
    const RowList rows = co_await _rows(QStringLiteral("Order.Read"), fields, true);
    RowList kept;
    for (const Row &row : rows) {
        // Only "Reparacao" counts as the number here, with no fallback to "FERV" as in
        // repairIdentifier.
        if (_belongs(row, row.value(u"Reparacao"), repair, company, session))
            kept.append(row);
    }
    // Two matching rows fail just as none does, so an order is never picked arbitrarily.
    // RepairService::record, by contrast, takes the first match.
    if (kept.size() != 1)
        throw _serviceError(notFoundText);
    co_return kept.first();
}

QCoro::Task<std::optional<QString>> ServiceOrderService::closedState(QString repair, QString company) const
{
    const std::optional<Row> record = co_await repairs().record(std::move(repair), std::move(company));
    // Tests for the key, not its value: a blank "Fechado" comes back as empty text, and only a
    // missing record or key gives none.
    if (record && record->contains(u"Fechado"))
        co_return record->value(u"Fechado");
    co_return std::nullopt;
}

QCoro::Task<RowList> ServiceOrderService::lookup(QString name) const
{
    Row asked;
    asked.insert(QStringLiteral("Lookup"), name);
    const RowList rows = co_await _rows(QStringLiteral("Repair.Lookup"), asked, true);
    RowList kept;
    for (const Row &row : rows) {
        // Stricter than RepairService::states, which also accepts a row that has only "Estado".
        if (!row.value(u"Codigo").isEmpty())
            kept.append(row);
    }
    co_return kept;
}

ServiceOrderCreate ServiceOrderService::repairCreate(const ServiceOrderRepair &repair)
{
    const QString opened = repair.opened.toString(_iso);
    // The one description fills three fields. Without a diagnosis date the end date repeats the
    // opening one: opened on 5 March 2024, both are sent as "2024-03-05".
    Row fields{
        {"Entidade", repair.customer},
        {"Activo", "true"},
        {"Estado", repair.state},
        {"Codigo_MM", repair.model},
        {"Condicao", repair.condition},
        {"Contacto", repair.contact},
        {"Telefone", repair.phone},
        {"Forma_Contacto", repair.email},
        {"Serie", repair.serial},
        {"Descricao", repair.description},
        {"Falha", repair.description},
        {"Observacoes", repair.description},
        {"Tipo_Reparacao", repair.type},
        {"Desbloqueio", repair.unlockCode},
        {"Deixou", repair.leftWith},
        {"Data_Inicio", opened},
        {"Data_Fim", repair.diagnosis ? repair.diagnosis->toString(_iso) : opened},
        {"Orcamentado", "0"},
        {"Caucao", "0"},
        {"Actual", "0"},
        {"Garantia", "false"},
        {"GarantiaProva", "false"},
        {"Anonimo", "false"},
    };
    // Must be built before the next line moves the fields away.
    WriteOutcomes::Sent sent = RepairRecord::sent(fields, true);
    return {repair.customer, std::move(fields), std::move(sent)};
}

QCoro::Task<Row> ServiceOrderService::createRepair(ServiceOrderCreate create) const
{
    // The fields are moved out of this call's own copy. A caller that may need findCreated
    // afterwards must keep the customer and the sent values itself.
    const RowList rows = co_await _rows(QStringLiteral("Repair.Create"), std::move(create.fields), false);
    RowList confirmed;
    for (const Row &row : rows) {
        if (row.value(u"Confirmado") == u"1" && !row.value(u"Reparacao").isEmpty())
            confirmed.append(row);
    }
    // The request has already gone out when this throws, so the repair may exist all the same, and
    // repeating the create at once could make a second one.
    if (confirmed.size() != 1)
        throw _serviceError(unconfirmedText);
    co_return confirmed.first();
}

QCoro::Task<> ServiceOrderService::save(ServiceOrderEntry entry) const
{
    Row fields{{QStringLiteral("Reparacao"), entry.repair}};
    if (!entry.company.isEmpty())
        fields.insert(QStringLiteral("Empresa_Reparacao"), entry.company);
    // A date that is present is sent as it stands. An invalid one formats to empty text, so
    // callers must rule it out first.
    if (entry.diagnosis)
        fields.insert(QStringLiteral("PrevisaoDiagnostico"), entry.diagnosis->toString(_iso));
    // Unlike the company and the diagnosis date, the fields from here on are sent even when blank,
    // so an emptied field reaches the server as empty.
    fields.insert(QStringLiteral("IMEI"), entry.imei);
    fields.insert(QStringLiteral("EntradaBalcao"), entry.counterEntry ? "1" : "0");
    fields.insert(QStringLiteral("EntradaTransportadora"), entry.carrierEntry ? "1" : "0");
    fields.insert(QStringLiteral("PinSIM"), entry.simPin);
    fields.insert(QStringLiteral("PadraoDesbloqueio"), entry.unlockPattern);
    fields.insert(QStringLiteral("CondicoesVersao"), BrevantConfig::conditionsVersion());
    // The reply's rows are dropped: a failure shows only as an exception from the request.
    co_await _rows(QStringLiteral("Order.Save"), fields, false);
}
