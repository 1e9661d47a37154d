#include "services/agenda/agenda_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

AgendaService::AgendaService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

QCoro::Task<RowList> AgendaService::lookups() const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    RowList rows = co_await client->execute(_session, QStringLiteral("Agenda.Lookup"), {.readOnly = true});
    co_return rows;
}

QCoro::Task<RowList> AgendaService::bookings(AgendaQuery query) const
{
    BrevantExecuteOptions options;
    options.fields = Row{{"Data_Inicio", query.from},      {"Data_Fim", query.to},
                         {"Estado", query.state},          {"Posicao", query.position},
                         {"Atendente", query.attendant}, {"Pesquisa", query.search.trimmed()}};
    options.readOnly = true;
    const std::shared_ptr<BrevantService> client = _client;
    RowList rows = co_await client->execute(_session, QStringLiteral("Agenda.Query"), options);
    co_return rows;
}

QCoro::Task<std::optional<Row>> AgendaService::booking(QString number) const
{
    BrevantExecuteOptions options;
    options.query = number;
    options.readOnly = true;
    const std::shared_ptr<BrevantService> client = _client;
    const RowList rows = co_await client->execute(_session, QStringLiteral("Agenda.Read"), options);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

namespace {

Row _fields(const AgendaBooking &booking)
{
    return Row{{"Data_Agenda", booking.date},    {"Hora_Agenda", booking.time},     {"Atendente", booking.attendant},
               {"Posicao", booking.position},    {"Nome", booking.name},            {"Telefone", booking.phone},
               {"Telemovel", booking.mobile},    {"eMail", booking.email},          {"Cartao_Cliente", booking.card},
               {"Chave", booking.keyId},         {"Estado", booking.state},         {"Observacoes", booking.notes}};
}

} // namespace

WriteOutcomes::Sent AgendaService::sent(const AgendaBooking &booking)
{
    WriteOutcomes::Sent sent = WriteOutcomes::Sent::of(_fields(booking));
    // A period's rows give the day and time as one start.
    sent.add(QStringLiteral("Inicio"), booking.date + u'T' + booking.time);
    return sent;
}

QCoro::Task<> AgendaService::save(AgendaBooking booking, std::optional<Row> stored) const
{
    Row fields = _fields(booking);
    if (stored)
        fields.insert(QStringLiteral("Data"), stored->value(u"Data", QString()));
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.includeEmptyFields = true;
    options.query = stored ? stored->value(u"Agenda", QString()) : QString();
    const QString action = stored ? QStringLiteral("Agenda.Update") : QStringLiteral("Agenda.Create");
    const std::shared_ptr<BrevantService> client = _client;
    const RowList rows = co_await client->execute(_session, action, options);
    if (rows.isEmpty() || rows.first().value(u"Confirmado") != u"1")
        throw BrevantException(unconfirmedText, BrevantException::unconfirmed);
}
