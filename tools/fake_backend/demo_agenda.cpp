/*
 * Answers the agenda requests of the fake backend from one list of bookings held in memory. The
 * install function seeds the list with a week of bookings, then registers a fixed reply for the
 * lookups and four responders that share the list, so what a create or an update writes is what
 * the next query or read returns. Requests arrive as rows of text: _apply copies one into a
 * booking, and _listRow and _fullRow turn a booking back into the short row of a list and the full
 * row of a single read.
 */
#include "demo_agenda.h"

#include "fake_backend.h"

#include <QDateTime>
#include <memory>

namespace {

// Start and length are typed because the end is worked out from them; the other columns stay as
// text in the row, under the names the client uses.
struct Booking {
    int number = 0;
    QDateTime start;
    int minutes = 30;
    Row fields; // Nome, Telefone, ..., Atendente, Posicao, Estado
};

const QHash<QString, QString> _attendantColours{{"1", "#1F77B4"}, {"2", "#D62728"}, {"3", "#2CA02C"}};

// The end is not stored but added up here: a start of 14:30 with 45 minutes gives a "Fim" of
// 15:15:00. An attendant with no entry in the colour table gets the fallback colour.
Row _listRow(const Booking &booking)
{
    return Row{{"Agenda", QString::number(booking.number)},
               {"Nome", booking.fields.value(u"Nome", QString())},
               {"Inicio", booking.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
               {"Fim", booking.start.addSecs(booking.minutes * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
               {"Cor", _attendantColours.value(booking.fields.value(u"Atendente"), QStringLiteral("08758A"))},
               {"Estado", booking.fields.value(u"Estado", QString())},
               {"Posicao", booking.fields.value(u"Posicao", QString())},
               {"Atendente", booking.fields.value(u"Atendente", QString())}};
}

// The start goes out split into a date and a time, the same two names _apply reads back. The text
// fields are copied as they are, so a field added to a booking shows up here without a change.
Row _fullRow(const Booking &booking)
{
    Row row{{"Agenda", QString::number(booking.number)},
            {"Data_Agenda", booking.start.date().toString(QStringLiteral("yyyy-MM-dd"))},
            {"Hora_Agenda", booking.start.time().toString(QStringLiteral("HH:mm:ss"))},
            {"Data", booking.start.date().toString(QStringLiteral("yyyy-MM-dd"))}};
    for (const auto &[name, value] : booking.fields)
        row.insert(name, value);
    return row;
}

// Overwrites the start and the text fields but leaves the number and the minutes alone. A field
// the request leaves out is stored as empty text, not kept, so an update has to send the whole
// booking.
void _apply(Booking &booking, const Row &request)
{
    const QDate date = QDate::fromString(request.value(u"Data_Agenda"), Qt::ISODate);
    // Only the first five characters count, so "09:30:00" and "09:30" both read as half past nine.
    // A time that can't be read becomes 08:00.
    const QTime time = QTime::fromString(request.value(u"Hora_Agenda").left(5), QStringLiteral("HH:mm"));
    booking.start = QDateTime(date, time.isValid() ? time : QTime(8, 0));
    for (const char *name : {"Nome", "Telefone", "Telemovel", "eMail", "Cartao_Cliente", "Chave", "Observacoes",
                                "Atendente", "Posicao", "Estado"})
        booking.fields.insert(QString::fromLatin1(name), request.value(QString::fromLatin1(name), QString()));
}

FakeBackend::Reply _confirmed(int number)
{
    return FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}, {"Agenda", QString::number(number)}}}));
}

} // namespace

void installDemoAgenda(FakeBackend &backend, QDate today)
{
    // Shared by the responders below, each holding its own pointer to it, because they run long
    // after this function has returned.
    auto bookings = std::make_shared<QList<Booking>>();
    // Qt counts Monday as 1 and Sunday as 7: on a Wednesday this goes back two days, on a Sunday
    // six, so Sunday still belongs to the week that is ending.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Day of the week (0 Monday), time, minutes, name, phone, attendant, position, state.
    struct Seed {
        int day;
        QTime time;
        int minutes;
        const char *name;
        const char *phone;
        const char *attendant;
        const char *position;
        const char *state;
    };
    const Seed seeds[] = {
        {0, {9, 0}, 60, "Maria Fernandes – revisão de portátil", "912 345 678", "1", "1", "C"},
        {0, {9, 0}, 30, "João Almeida – entrega de telemóvel", "913 222 104", "2", "2", "M"},
        {0, {14, 30}, 45, "Ana Sousa – orçamento impressora", "926 118 440", "3", "1", "M"},
        {1, {10, 0}, 30, "Rui Carvalho – troca de ecrã", "934 771 902", "2", "2", "C"},
        {1, {10, 0}, 60, "Sofia Martins – instalação de software", "917 550 331", "1", "1", "M"},
        {1, {10, 0}, 30, "Pedro Lopes – recolha de equipamento", "961 204 876", "3", "2", "M"},
        {1, {16, 0}, 30, "Carla Ribeiro – formação POS", "915 640 227", "1", "1", "F"},
        {2, {11, 30}, 90, "Pastelaria Estrela – manutenção balança", "239 812 455", "2", "2", "C"},
        {3, {9, 30}, 30, "Miguel Costa – diagnóstico", "968 330 119", "3", "1", "M"},
        {3, {9, 30}, 30, "Inês Pereira – garantia", "927 884 013", "1", "2", "A"},
        {4, {15, 0}, 60, "Café Avenida – visita técnica", "222 045 981", "2", "1", "M"},
        {5, {10, 0}, 30, "Tiago Gomes – desbloqueio", "936 117 650", "3", "2", "M"},
    };
    // Raised before use, so the twelve seeds get 1001 to 1012 and the first booking created by
    // hand becomes 1013.
    int number = 1000;
    for (const Seed &seed : seeds) {
        Booking booking;
        booking.number = ++number;
        booking.start = QDateTime(monday.addDays(seed.day), seed.time);
        booking.minutes = seed.minutes;
        const QString name = QString::fromUtf8(seed.name);
        // Fields a seed has no value for go in as empty text, and the one phone number fills both
        // phone columns.
        booking.fields = Row{{"Nome", name},
                             {"Telefone", QString::fromUtf8(seed.phone)},
                             {"Telemovel", QString::fromUtf8(seed.phone)},
                             {"eMail", QString()},
                             {"Cartao_Cliente", QString()},
                             {"Chave", QString()},
                             {"Observacoes", QString()},
                             {"Atendente", seed.attendant},
                             {"Posicao", seed.position},
                             {"Estado", seed.state}};
        bookings->append(booking);
    }

    // A fixed reply, as these codes don't change while the demo runs. They have to cover the
    // states, positions and attendants used in the seeds above.
    backend.setReply(QStringLiteral("Agenda.Lookup"),
                     FakeBackend::ok(FakeBackend::rows({
                         Row{{"Kind", "Estado"}, {"Code", "M"}, {"Description", "Marcada"}},
                         Row{{"Kind", "Estado"}, {"Code", "C"}, {"Description", "Confirmada"}},
                         Row{{"Kind", "Estado"}, {"Code", "F"}, {"Description", "Concluída"}},
                         Row{{"Kind", "Estado"}, {"Code", "A"}, {"Description", "Anulada"}},
                         Row{{"Kind", "Posicao"}, {"Code", "1"}, {"Description", "Balcão"}},
                         Row{{"Kind", "Posicao"}, {"Code", "2"}, {"Description", "Oficina"}},
                         Row{{"Kind", "Atendente"}, {"Code", "1"}, {"Description", "Ana Ribeiro"}},
                         Row{{"Kind", "Atendente"}, {"Code", "2"}, {"Description", "Rui Tavares"}},
                         Row{{"Kind", "Atendente"}, {"Code", "3"}, {"Description", "Marta Sousa"}},
                     })));
    backend.setResponder(QStringLiteral("Agenda.Query"), [bookings](const FakeBackend::Request &request) {
        const Row sent = request.children(QStringLiteral("xml"));
        const QDate from = QDate::fromString(sent.value(u"Data_Inicio"), Qt::ISODate);
        const QDate to = QDate::fromString(sent.value(u"Data_Fim"), Qt::ISODate);
        // "%" stands for no filter, and a filter that was not sent counts as "%". Otherwise the
        // whole value has to be equal.
        const auto matches = [&sent](const Booking &booking, QStringView field) {
            const QString wanted = sent.value(field, QStringLiteral("%"));
            return wanted == u"%" || booking.fields.value(field) == wanted;
        };
        RowList rows;
        for (const Booking &booking : *bookings) {
            const QDate day = booking.start.date();
            // Both days are included. A date that is absent or can't be read leaves its side of
            // the range open.
            if ((from.isValid() && day < from) || (to.isValid() && day > to))
                continue;
            if (!matches(booking, u"Estado") || !matches(booking, u"Posicao") || !matches(booking, u"Atendente"))
                continue;
            // Looks in the name only and ignores case but not accents: "joao" does not find
            // "João".
            const QString search = sent.value(u"Pesquisa", QString());
            if (!search.isEmpty() && !booking.fields.value(u"Nome").contains(search, Qt::CaseInsensitive))
                continue;
            rows.append(_listRow(booking));
        }
        return FakeBackend::ok(FakeBackend::rows(rows));
    });
    backend.setResponder(QStringLiteral("Agenda.Read"), [bookings](const FakeBackend::Request &request) {
        // Text that is no number reads as 0, which no booking has, so it ends in the empty reply
        // below.
        const int wanted = request.elementText(QStringLiteral("Query")).toInt();
        for (const Booking &booking : *bookings) {
            if (booking.number == wanted)
                return FakeBackend::ok(FakeBackend::rows({_fullRow(booking)}));
        }
        return FakeBackend::ok(FakeBackend::rows({}));
    });
    backend.setResponder(QStringLiteral("Agenda.Create"), [bookings](const FakeBackend::Request &request) {
        Booking booking;
        // One past the highest number in use, with 1000 as the floor for an empty list. The length
        // is left at the 30 minutes a Booking starts with.
        int last = 1000;
        for (const Booking &one : *bookings)
            last = std::max(last, one.number);
        booking.number = last + 1;
        _apply(booking, request.children(QStringLiteral("xml")));
        bookings->append(booking);
        return _confirmed(booking.number);
    });
    backend.setResponder(QStringLiteral("Agenda.Update"), [bookings](const FakeBackend::Request &request) {
        const int wanted = request.elementText(QStringLiteral("Query")).toInt();
        // By reference, so that _apply changes the booking in the shared list and not a copy.
        for (Booking &booking : *bookings) {
            if (booking.number == wanted) {
                _apply(booking, request.children(QStringLiteral("xml")));
                return _confirmed(booking.number);
            }
        }
        // An unknown number gets a reply with no rows, and the absence of "Confirmado" is what
        // tells the client nothing was saved.
        return FakeBackend::ok(FakeBackend::rows({}));
    });
}
