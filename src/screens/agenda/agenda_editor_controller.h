#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/agenda/agenda_service.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The booking editor's values and its save: defaults from the booking or the
// slot, the lookup choices, the length limits, and a save that counts only
// when the server confirms it.
class AgendaEditorController : public QObject {
    Q_OBJECT
public:
    using Choice = std::pair<QString, QString>; // code, label

    AgendaEditorController(AgendaService agenda, RowList lookups, std::optional<Row> booking, QDateTime slot,
                           QObject *parent = nullptr);

    bool isNew() const { return !_booking; }
    QString number() const; // the booking number, "0" for a new one
    bool saving() const { return _saving; }
    const std::optional<QString> &error() const { return _error; }

    // Text fields by name: "date", "name", "phone", "mobile", "email", "card",
    // "keyId", "notes"; and "time", "attendant", "position", "state".
    QString value(const QString &field) const { return _values.value(field); }
    // Cut to the field's length limit.
    void setValue(const QString &field, const QString &text);
    static int maxLength(const QString &field);

    // The 48 half hours, with the current time in its sorted place when it
    // is not one of them.
    QStringList times() const;
    // The lookup rows of a kind, one per code, the current code first when
    // no row has it.
    QList<Choice> choices(const QString &kind, const QString &current) const;

    // Confirmed, or unknown and the data read again shows it: true (the
    // latter with the error line saying so). Otherwise the error line is set
    // and the values stay. A new booking's day is read first, so that a
    // save whose outcome is unknown finds what it made among what is new.
    QCoro::Task<bool> save();

    // A text that reads as an integer gives that integer ("007" gives 7);
    // else the text trimmed when not blank; else the fallback.
    static QString code(const QString &text, const QString &fallback);
    static QString firstCode(const RowList &lookups, const QString &kind);
    // A stored time as HH:mm ("9:00" gives 09:00, "09:15:00" gives 09:15);
    // a time that does not read is given back unchanged.
    static QString normalTime(const QString &text);

Q_SIGNALS:
    void changed();

private:
    // The save from its request on; `before`, a new booking's day as read
    // when the save started.
    QCoro::Task<bool> _send(AgendaBooking booking, RowList before);
    // A failed save, settled: true when it counts as done.
    bool _settled(const WriteOutcomes::Settlement &settled);
    AgendaBooking _typed() const;

    AgendaService _agenda;
    RowList _lookups;
    std::optional<Row> _booking;
    Row _values;
    bool _saving = false;
    std::optional<QString> _error;
};
