/*
 * Turns a period, three filters and a search text into booking queries, and keeps the answer in a
 * form the agenda views can read. Navigation goes through shift, which derives the period from the
 * focused day and the view and then awaits load; prepare fetches the lookups first and then loads
 * as well. A load empties the bookings, queries, and stores the rows together with an index by
 * start day, announcing both steps through changed(). Every await is followed by a check that the
 * controller still exists, and load also checks that its ticket is still current.
 */
#include "screens/agenda/agenda_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

const QColor AgendaController::defaultColour{0x08, 0x75, 0x8A};

AgendaController::AgendaController(std::shared_ptr<BrevantService> service, BrevantSession session, QDate today,
                                   QObject *parent)
    : QObject(parent), _agenda(std::move(service), std::move(session)),
      _today(today.isValid() ? today : QDate::currentDate())
{
    // The period starts as a single day, matching the initial day view; nothing is requested until
    // prepare or load runs.
    _from = _to = date(_today);
    _focused = _today;
}

AgendaController::~AgendaController() = default;

QString AgendaController::filter(const QString &kind) const
{
    if (kind == u"Estado")
        return _estado;
    if (kind == u"Posicao")
        return _posicao;
    return _atendente;
}

void AgendaController::setFilter(const QString &kind, const QString &code)
{
    // An empty code is stored as "%", so a filter never holds an empty string. A kind other than
    // "Estado" or "Posicao" lands in the attendant filter, as in filter(). No query starts here;
    // the new code takes effect with the next load.
    const QString value = code.isEmpty() ? QStringLiteral("%") : code;
    if (kind == u"Estado")
        _estado = value;
    else if (kind == u"Posicao")
        _posicao = value;
    else
        _atendente = value;
    Q_EMIT changed();
}

RowList AgendaController::lookupsOf(const QString &kind) const
{
    RowList out;
    for (const Row &row : _lookups) {
        if (row.value(u"Kind") == kind)
            out.append(row);
    }
    return out;
}

// Only the displayed code falls back to "%"; the stored filter is left as it is, and load keeps
// sending the stored one.
QString AgendaController::shownFilter(const QString &kind) const
{
    const QString code = filter(kind);
    for (const Row &row : lookupsOf(kind)) {
        if (row.value(u"Code") == code)
            return code;
    }
    return QStringLiteral("%");
}

void AgendaController::_setError(std::exception_ptr error)
{
    _error = BrevantErrorText::forDisplay(error);
}

QCoro::Task<> AgendaController::prepare()
{
    QPointer<AgendaController> self(this);
    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block, and because the lifetime check must come before any member is touched.
    std::exception_ptr failure;
    RowList rows;
    try {
        QCoro::Task<RowList> reading = _agenda.lookups();
        RowList read = co_await std::move(reading);
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Without lookups the bookings are not queried. The loading flag starts as true, so it has to
    // be cleared here, where load never gets to do it.
    if (failure) {
        _loading = false;
        _setError(failure);
        Q_EMIT changed();
        co_return;
    }
    _lookups = std::move(rows);
    co_await load();
}

QCoro::Task<> AgendaController::load()
{
    const QDate start = QDate::fromString(_from, Qt::ISODate);
    const QDate end = QDate::fromString(_to, Qt::ISODate);
    // Both ends must read as ISO dates and be in order: "2024-05-10" to "2024-05-06" sets the
    // error without sending anything and leaves the current bookings in place.
    if (!start.isValid() || !end.isValid() || start > end) {
        _error = FervText::tr(QStringLiteral("Indique um intervalo de datas válido."));
        Q_EMIT changed();
        co_return;
    }
    const LatestRequest::Ticket ticket = _requests.next();
    QPointer<AgendaController> self(this);
    _loading = true;
    _error.reset();
    // The old rows go before the wait, so the views don't show one period's bookings under another
    // period's dates.
    _setBookings({});
    Q_EMIT changed();

    AgendaQuery query{.from = _from,
                      .to = _to,
                      .state = _estado,
                      .position = _posicao,
                      .attendant = _atendente,
                      .search = _search};
    std::exception_ptr failure;
    RowList rows;
    try {
        QCoro::Task<RowList> reading = _agenda.bookings(std::move(query));
        RowList read = co_await std::move(reading);
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded load leaves without touching the loading flag, since that flag now belongs to
    // the newer load. The self test must come first, because _requests is itself a member.
    if (!self || !_requests.isCurrent(ticket))
        co_return;
    _loading = false;
    if (failure) {
        _setError(failure);
    } else {
        _setBookings(std::move(rows));
        // After a successful load the focus sits on the period's first day, so in the week view it
        // becomes the Monday. A failed load leaves the focus alone.
        _focused = start;
    }
    Q_EMIT changed();
}

QCoro::Task<> AgendaController::shift(int step)
{
    QDate day = _focused;
    switch (_view) {
    case AgendaView::month:
        // addMonths shortens the day where needed: 31 January 2024 plus one month is 29 February,
        // and the period becomes 2024-02-01 to 2024-02-29.
        day = day.addMonths(step);
        break;
    case AgendaView::week:
    case AgendaView::agenda:
        day = day.addDays(7 * step);
        break;
    case AgendaView::day:
        day = day.addDays(step);
        break;
    }
    QDate first = day, last = day;
    if (_view == AgendaView::month) {
        first = QDate(day.year(), day.month(), 1);
        last = first.addMonths(1).addDays(-1);
    } else if (_view != AgendaView::day) {
        // Week and agenda both cover Monday to Sunday: from Wednesday 2024-05-08, step 1 gives the
        // 15th and the period 2024-05-13 to 2024-05-19.
        first = monday(day);
        last = first.addDays(6);
    }
    _from = date(first);
    _to = date(last);
    _focused = day;
    co_await load();
}

QCoro::Task<> AgendaController::changeView(AgendaView view)
{
    // The view is set first because shift reads it; step 0 keeps the focused day and only
    // recomputes the period around it.
    _view = view;
    co_await shift(0);
}

QCoro::Task<> AgendaController::goToday()
{
    _focused = _today;
    co_await shift(0);
}

QCoro::Task<> AgendaController::openDay(QDate day)
{
    _focused = day;
    co_await changeView(AgendaView::day);
}

QCoro::Task<std::optional<Row>> AgendaController::readBooking(Row booking)
{
    QPointer<AgendaController> self(this);
    std::exception_ptr failure;
    std::optional<Row> full;
    try {
        QCoro::Task<std::optional<Row>> reading = _agenda.booking(booking.value(u"Agenda", QString()));
        std::optional<Row> read = co_await std::move(reading);
        // Thrown inside the try, so a booking that isn't found takes the same path to the error
        // line as a failed request.
        if (!read)
            throw BrevantException(QStringLiteral("Marcação não encontrada."), BrevantException::serviceError);
        full = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        _setError(failure);
        Q_EMIT changed();
        co_return std::nullopt;
    }
    co_return full;
}

void AgendaController::report(const QString &text)
{
    _error = text;
    Q_EMIT changed();
}

void AgendaController::close()
{
    _requests.invalidate();
}

QString AgendaController::title() const
{
    static const QStringList months{
        QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),    QStringLiteral("abril"),
        QStringLiteral("maio"),    QStringLiteral("junho"),     QStringLiteral("julho"),    QStringLiteral("agosto"),
        QStringLiteral("setembro"), QStringLiteral("outubro"),  QStringLiteral("novembro"), QStringLiteral("dezembro")};
    switch (_view) {
    case AgendaView::month: {
        const QLocale locale;
        return FervText::tr(locale.standaloneMonthName(_focused.month()) + u' ' + QString::number(_focused.year()));
    }
    case AgendaView::week:
        return FervText::tr(QStringLiteral("Semana de ")) + date(monday(_focused));
    case AgendaView::day: {
        // Written out in Portuguese for a Portuguese interface; any other
        // language takes its own long date, as no catalogue can hold a date.
        const QLocale locale = PosLocaleController::effectiveDefinition().locale.toQLocale();
        if (locale.language() != QLocale::Portuguese)
            return locale.toString(_focused, QLocale::LongFormat);
        // Months count from 1 and the list from 0: month 5 takes entry 4, giving "6 de maio de
        // 2024".
        return QString::number(_focused.day()) + QStringLiteral(" de ") + months[_focused.month() - 1]
            + QStringLiteral(" de ") + QString::number(_focused.year());
    }
    case AgendaView::agenda:
        return _from + QStringLiteral(" – ") + _to;
    }
    return {};
}

void AgendaController::_setBookings(RowList rows)
{
    _bookings = std::move(rows);
    _byDay.clear();
    for (const Row &booking : _bookings) {
        // A booking whose start can't be read stays in _bookings but enters no day, so onDay and
        // openingHour never see it.
        if (const auto start = eventDate(booking))
            _byDay[start->date()].append(booking);
    }
}

RowList AgendaController::onDay(QDate day) const
{
    return _byDay.value(day);
}

int AgendaController::openingHour(QDate day) const
{
    int hour = -1;
    for (const Row &booking : _byDay.value(day)) {
        // Dereferencing without a test relies on _setBookings indexing only bookings whose start
        // reads. Starts at 10:15 and 07:40 give 7.
        const int start = eventDate(booking)->time().hour();
        if (hour < 0 || start < hour)
            hour = start;
    }
    return hour < 0 ? workdayStartHour : hour;
}

QDate AgendaController::monday(QDate day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 2 days, a Sunday
    // 6, and a Monday stays.
    return day.addDays(1 - day.dayOfWeek());
}

QDate AgendaController::monthGridStart(QDate day)
{
    return monday(QDate(day.year(), day.month(), 1));
}

std::optional<QDateTime> AgendaController::eventDate(const Row &booking)
{
    QString text = booking.value(u"Inicio", QString()).trimmed();
    const qsizetype blank = text.indexOf(u' ');
    // Only the first blank is replaced, after trimming: "2024-05-06 09:30" is read as
    // "2024-05-06T09:30".
    if (blank >= 0)
        text[blank] = u'T';
    const QDateTime read = QDateTime::fromString(text, Qt::ISODate);
    if (!read.isValid())
        return std::nullopt;
    return read;
}

QColor AgendaController::eventColor(const Row &booking)
{
    QString text = booking.value(u"Cor", QString());
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0)
        text.remove(hash, 1);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    // Anything but exactly six hex digits after removing one "#" gets the default colour, so the
    // conversion below can't fail; the added top byte makes the colour opaque.
    if (!hex.match(text).hasMatch())
        return defaultColour;
    return QColor(QRgb(0xFF000000u | text.toUInt(nullptr, 16)));
}

QString AgendaController::eventTimes(const Row &booking)
{
    const auto start = eventDate(booking);
    if (!start)
        return {};
    Row end;
    // The end text is put under "Inicio" in a temporary row so that eventDate parses both ends by
    // the same rules.
    end.insert(QStringLiteral("Inicio"), booking.value(u"Fim", QString()));
    const auto finish = eventDate(end);
    const QString first = start->toString(QStringLiteral("HH:mm"));
    return finish ? first + u'–' + finish->toString(QStringLiteral("HH:mm")) : first;
}
