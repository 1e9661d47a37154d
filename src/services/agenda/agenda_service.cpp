/*
 * Carries agenda reads and saves to the back end as named actions, and works out afterwards what a
 * save with no clear answer left behind. The reads return rows as they come; a save sends a full
 * set of fields and counts only on an explicit confirmation. When that is missing, findNew reads
 * the day again and findUpdated the booking, and both compare the rows with the same field list
 * the save was built from. The helpers in the unnamed namespace settle the different ways a day
 * and a time are written on the two sides.
 */
#include "services/agenda/agenda_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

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

QCoro::Task<RowList> AgendaService::day(QString date) const
{
    // One day is a period that starts and ends on the same date. This is no coroutine: it hands on
    // the task of bookings, which takes the query by value, so the local may go when this returns.
    const AgendaQuery query{
        .from = date, .to = date, .state = QStringLiteral("%"), .position = QStringLiteral("%"),
        .attendant = QStringLiteral("%")};
    return bookings(query);
}

QCoro::Task<std::optional<Row>> AgendaService::booking(QString number) const
{
    BrevantExecuteOptions options;
    options.query = number;
    options.readOnly = true;
    const std::shared_ptr<BrevantService> client = _client;
    const RowList rows = co_await client->execute(_session, QStringLiteral("Agenda.Read"), options);
    // Tested before first(), which needs a row. Further rows, if the reply had them, are ignored.
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

namespace {

// Both save and sent build on this one list, so a field added here is sent and also compared when
// the outcome is looked up later.
Row _fields(const AgendaBooking &booking)
{
    return Row{{"Data_Agenda", booking.date},    {"Hora_Agenda", booking.time},     {"Atendente", booking.attendant},
               {"Posicao", booking.position},    {"Nome", booking.name},            {"Telefone", booking.phone},
               {"Telemovel", booking.mobile},    {"eMail", booking.email},          {"Cartao_Cliente", booking.card},
               {"Chave", booking.keyId},         {"Estado", booking.state},         {"Observacoes", booking.notes}};
}

QString _number(const Row &booking)
{
    return booking.value(u"Agenda").trimmed();
}

// The day of a date, or of a date and time ("2025-03-12 10:00:00").
QDate _day(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A longer text must have a blank or a T after the date: "2025-03-123" gives an invalid day
    // instead of passing for 2025-03-12.
    if (trimmed.size() > 10 && trimmed.at(10) != u' ' && trimmed.at(10) != u'T')
        return {};
    return QDate::fromString(trimmed.left(10), Qt::ISODate);
}

// The time of a time, or of a date and time, to the second.
QTime _time(const QString &text)
{
    // Seconds are optional and a fraction is dropped: "9:05" becomes 09:05:00, as a group that
    // took no part reads as 0. "25:00" fits the pattern but makes an invalid QTime.
    static const QRegularExpression time(
        QStringLiteral("^(?:\\d{4}-\\d{2}-\\d{2}[T ])?(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?$"));
    const QRegularExpressionMatch match = time.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// A day's rows give the day and time as one start, "Inicio"; a booking's
// read gives them apart, the time maybe with seconds.
bool _sameDay(const QString &held, const QString &sent)
{
    // The held "2025-03-12 10:00:00" equals the sent "2025-03-12". If either side is no day, such
    // as a blank, the texts themselves are compared.
    const QDate a = _day(held), b = _day(sent);
    return a.isValid() && b.isValid() ? a == b : WriteOutcomes::sameValue(held, sent);
}

bool _sameTime(const QString &held, const QString &sent)
{
    const QTime a = _time(held), b = _time(sent);
    return a.isValid() && b.isValid() ? a == b : WriteOutcomes::sameValue(held, sent);
}

} // namespace

WriteOutcomes::Sent AgendaService::sent(const AgendaBooking &booking)
{
    WriteOutcomes::Sent sent;
    // The day and the time are both looked for under "Inicio" too, each with a comparison that
    // picks its own half of that value.
    for (const auto &[name, value] : _fields(booking)) {
        if (name == u"Data_Agenda")
            sent.add(QStringList{name, QStringLiteral("Inicio")}, value, _sameDay);
        else if (name == u"Hora_Agenda")
            sent.add(QStringList{name, QStringLiteral("Inicio")}, value, _sameTime);
        else
            sent.add(name, value);
    }
    return sent;
}

QCoro::Task<WriteOutcomes::Created> AgendaService::findNew(RowList before, AgendaBooking booking) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const AgendaService agenda = *this;
    RowList after = co_await agenda.day(booking.date);
    // Holds its own copy of the service and is no coroutine: the number is taken from the row
    // before booking starts, and booking owns that text.
    const WriteOutcomes::RecordReader read = [agenda](Row listed) { return agenda.booking(_number(listed)); };
    WriteOutcomes::Created found =
        co_await WriteOutcomes::findCreated(std::move(before), std::move(after), _number, sent(booking), read);
    co_return found;
}

QCoro::Task<WriteOutcomes::Reread> AgendaService::findUpdated(Row opened, AgendaBooking booking) const
{
    const AgendaService agenda = *this;
    const std::optional<Row> stored = co_await agenda.booking(_number(opened));
    co_return WriteOutcomes::changed(opened, stored, sent(booking));
}

QCoro::Task<> AgendaService::save(AgendaBooking booking, std::optional<Row> stored) const
{
    Row fields = _fields(booking);
    // An update also returns the record's "Data" as it was read. It is added here and not in
    // _fields, so sent does not compare it.
    if (stored)
        fields.insert(QStringLiteral("Data"), stored->value(u"Data", QString()));
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.includeEmptyFields = true;
    options.query = stored ? stored->value(u"Agenda", QString()) : QString();
    const QString action = stored ? QStringLiteral("Agenda.Update") : QStringLiteral("Agenda.Create");
    const std::shared_ptr<BrevantService> client = _client;
    const RowList rows = co_await client->execute(_session, action, options);
    // No rows, or a first row with anything but "1", counts as unconfirmed even though the call
    // itself came back; the booking may still have been stored.
    if (rows.isEmpty() || rows.first().value(u"Confirmado") != u"1")
        throw BrevantException(unconfirmedText, BrevantException::unconfirmed);
}
