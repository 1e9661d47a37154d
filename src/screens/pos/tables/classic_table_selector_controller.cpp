/*
 * Holds the state of the table selector and announces each change by signal. load() reads the
 * tables and then their open tickets, working on local values and storing them together at the
 * end, so readers never see half a load. tile() turns a stored table into what is shown, while
 * press() and setNumber() edit the typed number that select() checks against the offered tables.
 * Typing and choosing are ignored while a load runs.
 */
#include "screens/pos/tables/classic_table_selector_controller.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "support/guarded_operation.h"
#include "support/money_text.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QPointer>

namespace {

// A terminal other than these four is shown as "POS 0".
QString _terminalName(PosTerminal terminal)
{
    switch (terminal) {
    case PosTerminal::restaurante:
        return QStringLiteral("POS 1");
    case PosTerminal::restaurante2:
        return QStringLiteral("POS 2");
    case PosTerminal::balcao:
        return QStringLiteral("POS 3");
    case PosTerminal::varejo:
        return QStringLiteral("POS 4");
    default:
        return QStringLiteral("POS 0");
    }
}

} // namespace

ClassicTableSelectorController::ClassicTableSelectorController(ClassicTableChoice choice,
                                                               QObject *parent)
    : QObject(parent), _choice(std::move(choice)), _number(_choice.position)
{ }

QString ClassicTableSelectorController::unknownTableText()
{
    return QStringLiteral("Desconhecida");
}

QString ClassicTableSelectorController::notOfferedText()
{
    return QStringLiteral("Selecione uma mesa cadastrada.");
}

QString ClassicTableSelectorController::statusesUnreadText()
{
    return QStringLiteral("Não foi possível ler o estado das mesas. Nenhuma mesa é mostrada como livre.");
}

QString ClassicTableSelectorController::tablesUnreadText()
{
    return QStringLiteral("Não foi possível ler a lista de mesas. São mostradas as mesas predefinidas.");
}

QCoro::Task<> ClassicTableSelectorController::load()
{
    if (_loading)
        co_return;
    QPointer<ClassicTableSelectorController> self(this);
    // Set before the first wait, so a second call during the load returns at once. It is cleared
    // after the results are stored.
    _loading = true;
    _error.reset();
    Q_EMIT changed();

    // Copied into locals, so the requests do not depend on the controller still being there after
    // a wait.
    const GlobalData session = _choice.session;
    const QString documentType = _choice.documentType;
    QStringList tables;
    QMap<QString, ClassicTableStatus> statuses;
    bool tablesRead = false;
    bool statusesRead = false;
    try {
        // One after the other, never together; a list that does not read
        // leaves the other one shown.
        try {
            const RowList listed = co_await whileAlive(this, PosTicketService::getPosTables(session));
            tables = classicTableNumbers(listed);
            tablesRead = true;
        } catch (const PosRequestError &) {
        }
        try {
            const RowList open = co_await PosTicketService::getMesasAbertas(session);
            statuses = classicOpenTableStatuses(open, documentType);
            statusesRead = true;
        } catch (const PosRequestError &) {
        }
    } catch (...) {
        // The expired session (the transport has already led the user back
        // to sign-in) or any other failure: nothing was read.
    }
    // The controller may have been destroyed during a wait, and no member may be touched in that
    // case.
    if (!self)
        co_return;

    // A company without tables of its own gets the default ones quietly; a
    // list that could not be read says so.
    if (tables.isEmpty())
        tables = classicDefaultTables(_choice.tableCount);
    // Table 0 is always offered: a list of 5 and 7 becomes 0, 5, 7.
    if (!tables.contains(QStringLiteral("0")))
        tables.prepend(QStringLiteral("0"));
    _tables = tables;
    _statuses = statusesRead ? statuses : QMap<QString, ClassicTableStatus>();
    _statusesKnown = statusesRead;
    _loadProblems.clear();
    if (!tablesRead)
        _loadProblems.append(tablesUnreadText());
    if (!statusesRead)
        _loadProblems.append(statusesUnreadText());
    _loading = false;
    // Emitted once loading is off and the new state is stored, because listeners read tables(),
    // tile() and loading() straight from their handlers.
    Q_EMIT tablesChanged();
    Q_EMIT changed();
}

ClassicTableSelectorController::Tile ClassicTableSelectorController::tile(const QString &table) const
{
    const PosText t = PosText::of();
    Tile tile;
    tile.table = table;
    // Pads to two digits for display: "7" becomes "07", while "12" and "123" stay as they are. The
    // table field keeps the plain number, which is what select() looks up.
    tile.number = table.rightJustified(2, u'0');
    if (!_statusesKnown) {
        tile.state = TileState::unknown;
        tile.text = FervText::tr(unknownTableText());
    } else if (const auto status = _statuses.constFind(table); status != _statuses.cend()) {
        tile.state = TileState::occupied;
        // An occupied table never reads "free": without an amount worth
        // showing it says it is occupied.
        const std::optional<qint64> total = status->totalCents;
        tile.text = total && *total != 0 ? MoneyText::formatCents(*total) + QStringLiteral(" €")
                                         : t.ui(QStringLiteral("occupied"));
    } else {
        tile.state = TileState::free;
        tile.text = t.ui(QStringLiteral("free"));
    }
    tile.accessibleName = t.ui(QStringLiteral("table")) + u' ' + tile.number + QStringLiteral(", ") + tile.text;
    return tile;
}

QString ClassicTableSelectorController::title() const
{
    return FervText::format(QStringLiteral("{p0} · {p1}"),
                            {_terminalName(_choice.terminal), PosText::of().ui(QStringLiteral("table"))});
}

void ClassicTableSelectorController::setNumber(const QString &number)
{
    if (number == _number)
        return;
    _number = number;
    _error.reset();
    Q_EMIT changed();
}

QString ClassicTableSelectorController::errorText() const
{
    if (!_error)
        return {};
    // A text known to the translations is shown translated; anything else is replaced by the
    // general server error.
    return BvTranslations::contains(*_error) ? FervText::tr(*_error) : PosText::of().serverError();
}

QString ClassicTableSelectorController::loadProblemText() const
{
    QStringList lines;
    for (const QString &problem : _loadProblems)
        lines.append(FervText::tr(problem));
    return lines.join(u'\n');
}

void ClassicTableSelectorController::press(const QString &key)
{
    if (_loading)
        return;
    if (key == u"C") {
        _number.clear();
    } else if (key == u"⌫") {
        if (!_number.isEmpty())
            _number.chop(1);
    } else if (key.size() == 1 && key.front() >= u'0' && key.front() <= u'9') {
        // The number stops growing at ten characters. A further digit is dropped, though it still
        // clears the error like any other known key.
        if (_number.size() < 10)
            _number.append(key);
    } else {
        return;
    }
    _error.reset();
    Q_EMIT changed();
}

// A text that is given takes precedence over the typed number, so a tile can choose its table
// without changing the display.
std::optional<QString> ClassicTableSelectorController::select(const std::optional<QString> &text)
{
    if (_loading)
        return std::nullopt;
    const QString typed = text.value_or(_number).trimmed();
    bool ok = false;
    const qlonglong value = typed.toLongLong(&ok);
    // Going through a number drops leading zeros: "007" is looked up as "7". Empty text, letters
    // or a number too large for 64 bits fail the conversion and end in the same error as a table
    // not offered.
    const QString table = QString::number(value);
    if (!ok || !_tables.contains(table)) {
        _setError(notOfferedText());
        return std::nullopt;
    }
    Q_EMIT chosen(table);
    return table;
}

void ClassicTableSelectorController::_setError(std::optional<QString> error)
{
    _error = std::move(error);
    Q_EMIT changed();
}
