#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// The period and filters of an agenda query; "%" is any.
struct AgendaQuery {
    QString from;
    QString to;
    QString state;
    QString position;
    QString attendant;
    QString search; // sent trimmed
};

// A booking as the editor saves it.
struct AgendaBooking {
    QString date;
    QString time;
    QString attendant;
    QString position;
    QString name;
    QString phone;
    QString mobile;
    QString email;
    QString card;
    QString keyId;
    QString state;
    QString notes;
};

// The agenda's road to the back end: its lookups, the bookings of a period,
// one booking, and a booking's save. A value: copies share the client. An
// operation touches the service only before its first wait, so the service
// may go meanwhile.
class AgendaService {
public:
    AgendaService() = default;
    AgendaService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _session; }

    // The filters' and the editor's choices, each row with its `Kind`.
    QCoro::Task<RowList> lookups() const;
    QCoro::Task<RowList> bookings(AgendaQuery query) const;
    // The booking numbered `number` as stored; none when the reply has no row.
    QCoro::Task<std::optional<Row>> booking(QString number) const;
    // The bookings of one day, whatever their state, position or
    // attendant: where a new booking is looked for.
    QCoro::Task<RowList> day(QString date) const;
    // A new booking; or, with `stored` (the booking as read), its update.
    // Every field goes, blank ones too. Counts only when the server confirms
    // it; else `unconfirmedText`.
    QCoro::Task<> save(AgendaBooking booking, std::optional<Row> stored) const;
    // What a save sends, as a day's rows and a booking's read give it back
    // (the record's own date stamp, the server's to change, left out).
    static WriteOutcomes::Sent sent(const AgendaBooking &booking);

    // After a new booking's save whose outcome is unknown: its day read
    // again against `before`, the day as read when the save started. A
    // day's rows carry no phone, e-mail or notes: a new row that holds
    // what they carry is judged on its own read.
    QCoro::Task<WriteOutcomes::Created> findNew(RowList before, AgendaBooking booking) const;
    // After an update's: the booking read again, what the save sent against
    // what the editor opened.
    QCoro::Task<WriteOutcomes::Reread> findUpdated(Row opened, AgendaBooking booking) const;

    static inline const QString unconfirmedText =
        QStringLiteral("A marcação não foi confirmada. Consulte a Agenda antes de repetir.");

private:
    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
