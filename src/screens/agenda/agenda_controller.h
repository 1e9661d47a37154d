#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/agenda/agenda_service.h"
#include "support/latest_request.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

enum class AgendaView { month, week, day, agenda };

// The agenda's state and flows: lookups, filters, the period "De"/"A", the
// bookings of the last query, the focused day and the view. Only the reply
// of the newest load is applied.
class AgendaController : public QObject {
    Q_OBJECT
public:
    AgendaController(std::shared_ptr<BrevantService> service, BrevantSession session, QDate today = {},
                     QObject *parent = nullptr);
    ~AgendaController() override;

    const AgendaService &agenda() const { return _agenda; }
    const BrevantSession &session() const { return _agenda.session(); }
    QDate today() const { return _today; }
    void setToday(QDate today) { _today = today; }

    const QString &from() const { return _from; }
    const QString &to() const { return _to; }
    const QString &search() const { return _search; }
    void setFrom(const QString &text) { _from = text; }
    void setTo(const QString &text) { _to = text; }
    void setSearch(const QString &text) { _search = text; }

    const RowList &lookups() const { return _lookups; }
    const RowList &bookings() const { return _bookings; }
    // Sets the bookings as a query reply would (benchmarks, tests).
    void setBookings(RowList rows) { _setBookings(std::move(rows)); }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }
    QDate focused() const { return _focused; }
    AgendaView view() const { return _view; }

    // Filter codes by lookup kind ("Estado", "Posicao", "Atendente"); "%" is all.
    QString filter(const QString &kind) const;
    void setFilter(const QString &kind, const QString &code);
    // The lookup rows of a kind, in reply order.
    RowList lookupsOf(const QString &kind) const;
    // The code a filter menu shows: the stored one when a row of the kind
    // has it, else "%" ("<Todos>").
    QString shownFilter(const QString &kind) const;

    QCoro::Task<> prepare();
    QCoro::Task<> load();
    QCoro::Task<> shift(int step);
    QCoro::Task<> changeView(AgendaView view);
    // "Hoje": the focused day becomes today, then the period follows.
    QCoro::Task<> goToday();
    // A tap on a day cell elsewhere than a chip: that day in the day view.
    QCoro::Task<> openDay(QDate day);
    // The full booking for the editor; none (with the error line set) when
    // it cannot be read.
    QCoro::Task<std::optional<Row>> readBooking(Row booking);
    // A line for the user in the error line, until the next load.
    void report(const QString &text);
    // The screen goes: replies still on their way are dropped.
    void close();

    QString title() const;
    // The bookings that start on the day, in reply order.
    RowList onDay(QDate day) const;
    // The hour row the day view opens at: the day's earliest booking's,
    // else the working day's first hour, so the bookings are in sight.
    int openingHour(QDate day) const;
    static constexpr int workdayStartHour = 8;
    // The first day of the month grid: the Monday on or before the 1st.
    static QDate monthGridStart(QDate day);
    static QDate monday(QDate day);
    static std::optional<QDateTime> eventDate(const Row &booking);
    static QColor eventColor(const Row &booking);
    // "HH:mm–HH:mm", the start alone when the end does not read, "" when
    // the start does not.
    static QString eventTimes(const Row &booking);
    static QString date(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
    static const QColor defaultColour;

Q_SIGNALS:
    void changed();

private:
    void _setError(std::exception_ptr error);
    void _setBookings(RowList rows);

    AgendaService _agenda;
    QDate _today;
    QString _from;
    QString _to;
    QString _search;
    RowList _lookups;
    RowList _bookings;
    // Bookings by the day they start, kept with the bookings: the grid asks
    // for 42 days at a time.
    QHash<QDate, RowList> _byDay;
    QString _estado = QStringLiteral("%");
    QString _posicao = QStringLiteral("%");
    QString _atendente = QStringLiteral("%");
    std::optional<QString> _error;
    bool _loading = true;
    LatestRequest _requests;
    QDate _focused;
    AgendaView _view = AgendaView::day;
};
