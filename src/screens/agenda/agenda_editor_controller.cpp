/*
 * Holds the values of one booking form as text keyed by field name, and runs its save as a
 * coroutine. The values start from a stored booking or an empty slot, the form changes them
 * through setValue(), and save() checks them, packs them into an AgendaBooking and hands that to
 * _send(). An error from the request does not settle the matter: the agenda is read again to learn
 * whether the booking was written. The flag _saving keeps a second save out and stays on after a
 * success, while changed() tells the form to look at the flag and the error line again.
 */
#include "screens/agenda/agenda_editor_controller.h"

#include "services/client/brevant_error_text.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QStringList _textFields{"date", "name", "phone", "mobile", "email", "card", "keyId", "notes"};

} // namespace

AgendaEditorController::AgendaEditorController(AgendaService agenda, RowList lookups, std::optional<Row> booking,
                                               QDateTime slot, QObject *parent)
    : QObject(parent), _agenda(std::move(agenda)), _lookups(std::move(lookups)),
      _booking(std::move(booking))
{
    // A new booking reads from an empty row, so the same reads serve both cases and its text
    // fields start blank.
    const Row row = _booking.value_or(Row());
    const auto read = [&row](QStringView name) { return row.value(name, QString()); };
    _values.insert(QStringLiteral("date"),
                   _booking ? read(u"Data_Agenda") : slot.date().toString(QStringLiteral("yyyy-MM-dd")));
    _values.insert(QStringLiteral("name"), read(u"Nome"));
    _values.insert(QStringLiteral("phone"), read(u"Telefone"));
    _values.insert(QStringLiteral("mobile"), read(u"Telemovel"));
    _values.insert(QStringLiteral("email"), read(u"eMail"));
    _values.insert(QStringLiteral("card"), read(u"Cartao_Cliente"));
    _values.insert(QStringLiteral("keyId"), read(u"Chave"));
    _values.insert(QStringLiteral("notes"), read(u"Observacoes"));
    QString time;
    // A booking without a time starts at 08:00, as a new one at midnight;
    // one whose time does not read keeps it as stored.
    if (_booking && !read(u"Hora_Agenda").trimmed().isEmpty())
        time = normalTime(read(u"Hora_Agenda"));
    else if (_booking)
        time = QStringLiteral("08:00");
    else
        time = slot.time().hour() != 0 ? slot.time().toString(QStringLiteral("HH:mm")) : QStringLiteral("08:00");
    _values.insert(QStringLiteral("time"), time);
    // Codes take the same form here as in choices(), so a stored "007" finds the entry with code
    // 7; a blank one falls back to a lookup code.
    _values.insert(QStringLiteral("attendant"), code(read(u"Atendente"), firstCode(_lookups, QStringLiteral("Atendente"))));
    _values.insert(QStringLiteral("position"), code(read(u"Posicao"), firstCode(_lookups, QStringLiteral("Posicao"))));
    _values.insert(QStringLiteral("state"), _booking ? read(u"Estado") : QStringLiteral("M"));
}

QString AgendaEditorController::number() const
{
    return _booking ? _booking->value(u"Agenda", QString()) : QStringLiteral("0");
}

// Gives -1 for a field without a limit, such as the date, which setValue() then stores uncut.
int AgendaEditorController::maxLength(const QString &field)
{
    static const QHash<QString, int> limits{{"name", 50},  {"phone", 50}, {"mobile", 50},
                                            {"email", 100}, {"card", 25}, {"keyId", 25}, {"notes", 2000}};
    return limits.value(field, -1);
}

void AgendaEditorController::setValue(const QString &field, const QString &text)
{
    const int limit = maxLength(field);
    _values.insert(field, limit >= 0 ? text.left(limit) : text);
}

QStringList AgendaEditorController::times() const
{
    QStringList out;
    // Half hour 17 gives 17 / 2 = 8 and, being odd, 30 minutes: "08:30". The last one, 47, gives
    // "23:30".
    for (int half = 0; half < 48; ++half)
        out.append(QStringLiteral("%1:%2").arg(half / 2, 2, 10, QLatin1Char('0')).arg(half % 2 ? 30 : 0, 2, 10,
                                                                                      QLatin1Char('0')));
    const QString current = value(QStringLiteral("time"));
    // Two-digit hours and minutes make the text order the time order: "09:15" lands between
    // "09:00" and "09:30".
    if (!out.contains(current)) {
        out.append(current);
        std::sort(out.begin(), out.end());
    }
    return out;
}

QList<AgendaEditorController::Choice> AgendaEditorController::choices(const QString &kind,
                                                                      const QString &current) const
{
    QList<Choice> out;
    for (const Row &row : _lookups) {
        if (row.value(u"Kind") != kind)
            continue;
        const QString rowCode = code(row.value(u"Code", QString()), QString());
        // Codes are compared after code() has normalised them, so "01" and "1" are one choice and
        // the first row's description wins.
        if (std::any_of(out.cbegin(), out.cend(), [&rowCode](const Choice &c) { return c.first == rowCode; }))
            continue;
        out.append({rowCode, row.value(u"Description", QString())});
    }
    // A current code that no row has is kept as its own label, so opening the form does not
    // replace it.
    if (!std::any_of(out.cbegin(), out.cend(), [&current](const Choice &c) { return c.first == current; }))
        out.prepend({current, current});
    return out;
}

QString AgendaEditorController::code(const QString &text, const QString &fallback)
{
    bool ok = false;
    // A number too large for 64 bits fails to parse and is kept as trimmed text.
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (ok)
        return QString::number(number);
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString AgendaEditorController::firstCode(const RowList &lookups, const QString &kind)
{
    QStringList codes;
    for (const Row &row : lookups) {
        if (row.value(u"Kind") == kind)
            codes.append(code(row.value(u"Code", QString()), QString()));
    }
    // Code 0 wins wherever it stands: 3, 0, 5 gives "0", while 3, 5 gives "3".
    if (codes.isEmpty() || codes.contains(QStringLiteral("0")))
        return QStringLiteral("0");
    return codes.first().isEmpty() ? QStringLiteral("0") : codes.first();
}

QString AgendaEditorController::normalTime(const QString &text)
{
    // A date and time as well ("1899-12-30T09:00:00"): its time part.
    static const QRegularExpression time(
        QStringLiteral("^(?:\\d{4}-\\d{2}-\\d{2}[T ])?(\\d{1,2}):(\\d{2})(?::\\d{2}(?:\\.\\d+)?)?$"));
    // Anything else is shown and kept as stored: a time nobody chose is
    // never written back.
    const QRegularExpressionMatch match = time.match(text.trimmed());
    if (!match.hasMatch())
        return text;
    const int hour = match.captured(1).toInt(), minute = match.captured(2).toInt();
    // The pattern lets two digits such as 24:10 or 09:75 through; they are refused here.
    if (hour > 23 || minute > 59)
        return text;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QCoro::Task<bool> AgendaEditorController::save()
{
    // A second click while a save runs ends here, with the error line and the flag untouched.
    if (_saving)
        co_return false;
    if (value(QStringLiteral("name")).trimmed().isEmpty()
        || !QDate::fromString(value(QStringLiteral("date")), Qt::ISODate).isValid()) {
        _error = FervText::tr(QStringLiteral("Indique o nome e uma data válida."));
        Q_EMIT changed();
        co_return false;
    }
    // Set before the first co_await, since control then returns to the event loop, where save()
    // could be called again.
    _saving = true;
    _error.reset();
    Q_EMIT changed();

    // Copied once, so the values sent and the ones looked for afterwards are the same.
    const AgendaBooking booking = _typed();
    RowList before;
    if (isNew()) {
        // Read before anything is sent: a day that cannot be read leaves
        // the booking unsent.
        std::exception_ptr failure;
        try {
            // The copy lives in the coroutine's frame, so the call does not hang on a member that
            // goes with the controller.
            const AgendaService agenda = _agenda;
            RowList read = co_await whileAlive(this, agenda.day(booking.date));
            before = std::move(read);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Passed on before a member is touched: the controller no longer exists in this case.
            if (isOwnerGone(failure))
                std::rethrow_exception(failure);
            _error = BrevantErrorText::forDisplay(failure);
            // Cleared before changed(), because the form reads the flag in its slot and would stay
            // locked otherwise.
            _saving = false;
            Q_EMIT changed();
            co_return false;
        }
    }
    const bool saved = co_await _send(booking, std::move(before));
    co_return saved;
}

QCoro::Task<bool> AgendaEditorController::_send(AgendaBooking booking, RowList before)
{
    std::exception_ptr failure;
    try {
        const AgendaService agenda = _agenda;
        co_await whileAlive(this, agenda.save(booking, _booking));
    } catch (...) {
        // Kept for later, because C++ allows no co_await inside a handler and the settling below
        // has to wait.
        failure = std::current_exception();
    }
    if (failure && isOwnerGone(failure))
        std::rethrow_exception(failure);
    if (!failure)
        co_return true; // the dialog closes; saving stays on until then
    const QString failureText = BrevantErrorText::forDisplay(failure)
        + FervText::tr(QStringLiteral(" Consulte a Agenda antes de repetir a gravação."));
    // Leaves _saving alone, so the form stays locked while this text shows.
    const auto announce = [this](const QString &text) {
        _error = text;
        Q_EMIT changed();
    };
    if (_booking) {
        // The lambda holds its own copies, so reading again needs nothing from the controller.
        const auto reread = [agenda = _agenda, opened = *_booking, booking] {
            return agenda.findUpdated(opened, booking);
        };
        const WriteOutcomes::Settlement settled =
            co_await whileAlive(this, WriteOutcomes::settle(failure, failureText, announce, reread));
        co_return _settled(settled);
    }
    // A new booking has no number yet to look up, so it is sought with the help of the day as read
    // before the request.
    const auto find = [agenda = _agenda, before, booking] { return agenda.findNew(before, booking); };
    const WriteOutcomes::CreateSettlement settled =
        co_await whileAlive(this, WriteOutcomes::settleCreate(failure, failureText, announce, find));
    co_return _settled(settled);
}

bool AgendaEditorController::_settled(const WriteOutcomes::Settlement &settled)
{
    // Set on success as well: after the dialog closes, the agenda screen shows this line.
    _error = settled.text;
    if (settled.done())
        return true; // written: the dialog closes as after a confirmed save
    _saving = false;
    Q_EMIT changed();
    return false;
}

AgendaBooking AgendaEditorController::_typed() const
{
    // C++20 wants these designators in the order in which AgendaBooking declares its members.
    return AgendaBooking{.date = value(QStringLiteral("date")),
                         .time = value(QStringLiteral("time")),
                         .attendant = value(QStringLiteral("attendant")),
                         .position = value(QStringLiteral("position")),
                         .name = value(QStringLiteral("name")),
                         .phone = value(QStringLiteral("phone")),
                         .mobile = value(QStringLiteral("mobile")),
                         .email = value(QStringLiteral("email")),
                         .card = value(QStringLiteral("card")),
                         .keyId = value(QStringLiteral("keyId")),
                         .state = value(QStringLiteral("state")),
                         .notes = value(QStringLiteral("notes"))};
}
