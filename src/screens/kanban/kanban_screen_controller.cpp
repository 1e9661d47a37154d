/*
 * Holds the state of the kanban page and runs its traffic with the service. prepare fetches the
 * lookup rows, takes the first template and passes on to _load, which reads the boards for the
 * template and date range; the const methods derive columns, cards and widths from those boards
 * for display. Creating, moving and painting go through _writes, which drives _busy, and
 * _boardWrite works out what became of a write whose call failed. State changes are announced
 * through changed. Coroutines may resume after the controller is destroyed, so members are touched
 * only after a liveness check or behind whileAlive.
 */
#include "screens/kanban/kanban_screen_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/kanban_card_colors.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// An ISO 8601 date or date-time; invalid when the text is neither.
QDateTime _isoMoment(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A plain date counts as its midnight, so one day given as both begin and end is a valid
    // range.
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return QDateTime::fromString(trimmed, Qt::ISODateWithMs);
}

} // namespace

KanbanScreenController::KanbanScreenController(std::shared_ptr<BrevantService> client, BrevantSession session,
                                               QObject *parent)
    : QObject(parent), _api(std::move(client), std::move(session)), _refreshTimer(new QTimer(this)),
      _writes(this, {.setBusy =
                         [this](bool busy) {
                             _busy = busy;
                             // Only the start of a write clears the last error. Clearing it at the
                             // end too would wipe the message the write has just left.
                             if (busy)
                                 _errorText.reset();
                             Q_EMIT changed();
                         },
                     .failed = [this](std::exception_ptr failure) { _fail(failure); }})
{
    const QDate today = QDate::currentDate();
    // The first range is the last thirty days up to today: on 31 March it starts on 1 March.
    _beginDate = today.addDays(-30).toString(QStringLiteral("yyyy-MM-dd"));
    _endDate = today.toString(QStringLiteral("yyyy-MM-dd"));
    connect(_refreshTimer, &QTimer::timeout, this, [this] { TaskStarter::start(this, tick()); });
}

KanbanScreenController::~KanbanScreenController()
{
    _loads.invalidate();
}

// Keeps the order of the lookup, which matters because prepare selects the first entry.
RowList KanbanScreenController::options() const
{
    RowList templates;
    for (const Row &row : _lookupRows) {
        if (row.value(u"Kind") == u"Template")
            templates.append(row);
    }
    return templates;
}

// Only stores the text. The caller emits changed, so the error and the end of loading can appear
// together.
void KanbanScreenController::_fail(std::exception_ptr error)
{
    _errorText = BrevantErrorText::forDisplay(error);
}

QCoro::Task<> KanbanScreenController::prepare()
{
    // The guard lives in the coroutine's own frame, so it can still be asked after the controller
    // is gone.
    QPointer<KanbanScreenController> self(this);
    _loading = true;
    _errorText.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        // A copy in the frame, so that the running call does not depend on a member of a
        // controller that may be destroyed meanwhile.
        const KanbanService api = _api;
        RowList rows = co_await whileAlive(self, api.lookup());
        // Reached only when the lookup succeeded. After a failed first lookup the rows stay empty,
        // which is how retry knows to start from here.
        _lookupRows = std::move(rows);
        const RowList templates = options();
        _templateCode = templates.isEmpty() ? QString() : templates.first().value(u"Code", QString());
        // No template is not an error. Loading has to be ended here, because _load returns at once
        // without a template and would leave _loading set.
        if (_templateCode.isEmpty()) {
            _loading = false;
            Q_EMIT changed();
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before any use of a member, as the failure just caught may be that the controller is
    // gone.
    if (!self)
        co_return;
    if (failure) {
        _loading = false;
        _fail(failure);
        Q_EMIT changed();
        co_return;
    }
    co_await _load();
}

QCoro::Task<> KanbanScreenController::load()
{
    return _load();
}

QCoro::Task<> KanbanScreenController::_load()
{
    if (_templateCode.isEmpty())
        co_return;
    QPointer<KanbanScreenController> self(this);
    // Tickets settle overlapping loads. If template A is still being read when B is chosen, B
    // takes a newer ticket and A's late answer is dropped, whichever arrives first.
    const LatestRequest::Ticket ticket = _loads.next();
    _loading = true;
    _errorText.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    QList<KanbanBoard> boards;
    try {
        const QDateTime begin = _isoMoment(_beginDate);
        const QDateTime end = _isoMoment(_endDate);
        // Thrown inside the try so that a bad range takes the same path as a failed read: no
        // request is sent, loading ends and the banner shows the text. Equal dates pass.
        if (!begin.isValid() || !end.isValid() || begin > end)
            throw BrevantException(QStringLiteral("Verifique o intervalo de datas."), BrevantException::serviceError);
        const KanbanService api = _api;
        QList<KanbanBoard> read = co_await api.boards(_templateCode, _beginDate, _endDate, _openOnly);
        boards = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load leaves even _loading alone, since that flag now belongs to the newer one.
    if (!self || !_loads.isCurrent(ticket))
        co_return;
    _loading = false;
    // On failure the boards read before stay on show beside the error.
    if (failure)
        _fail(failure);
    else
        _boards = std::move(boards);
    Q_EMIT changed();
}

QCoro::Task<> KanbanScreenController::retry()
{
    if (_lookupRows.isEmpty())
        return prepare();
    return _load();
}

QCoro::Task<> KanbanScreenController::tick()
{
    // A tick that falls on an open dialog, a load or a write is dropped, not queued; the timer
    // simply tries again at the next interval.
    if (_dialogOpen || _loading || _busy)
        co_return;
    co_await _load();
}

QCoro::Task<> KanbanScreenController::create()
{
    if (_busy || _templateCode.isEmpty())
        co_return;
    // The id is made once and survives attempts that were not confirmed, so trying again names the
    // same card and does not add a second one.
    if (!_pendingCardId)
        _pendingCardId = KanbanService::newId();
    // Copied because _create clears _pendingCardId on success, while the id is still needed to
    // open the card.
    const QString id = *_pendingCardId;
    // run only tells whether the operation was carried out. Whether the card was really written
    // comes back through this flag, shared so that it lives as long as either side needs it.
    auto written = std::make_shared<bool>(false);
    const auto create = [this, id, written] { return _create(id, written); };
    const bool ran = co_await _writes.run(create);
    // Not run: busy, or the screen went.
    if (!ran || !*written)
        co_return;
    // Found written after a lost reply: the line that says so stays once
    // the card is open and the board read again.
    const std::optional<QString> said = _errorText;
    QPointer<KanbanScreenController> self(this);
    // Built from the id alone, since the boards held here were read before the card existed.
    KanbanCard card{{{QStringLiteral("id"), id}, {QStringLiteral("label"), QStringLiteral("Novo cartão")}}, QString()};
    co_await whileAlive(self, open(std::move(card)));
    // open finishes with a load, and a load clears _errorText, so the line saved above has to be
    // put back.
    if (said) {
        _errorText = said;
        Q_EMIT changed();
    }
}

QCoro::Task<> KanbanScreenController::_create(QString id, std::shared_ptr<bool> written)
{
    const WriteOutcomes::Settlement settled = co_await _boardWrite(KanbanBoardWrite::create(id, _templateCode));
    // Either the call succeeded or the settlement found the card in place. Both free the id, so
    // the next create starts a new card.
    if (settled.outcome == WriteOutcome::confirmed || settled.done()) {
        _pendingCardId.reset();
        *written = true;
        co_return;
    }
    // The id is kept on this path, and the added line tells the user that a new attempt reuses it.
    _errorText = settled.text + u'\n'
        + FervText::tr(QStringLiteral("A próxima tentativa usa o mesmo identificador para não duplicar o cartão."));
}

QCoro::Task<WriteOutcomes::Settlement> KanbanScreenController::_boardWrite(KanbanBoardWrite change)
{
    // Fixed before the first wait, so the check reads the template the write was made for even if
    // the user picks another meanwhile.
    const QString templateCode = _templateCode;
    std::exception_ptr failure;
    try {
        const KanbanService api = _api;
        co_await whileAlive(this, api.write(change));
    } catch (...) {
        // The settlement below has to be awaited, and C++ allows no co_await inside a handler, so
        // the exception is carried out of it.
        failure = std::current_exception();
    }
    if (!failure)
        co_return WriteOutcomes::Settlement{.outcome = WriteOutcome::confirmed};
    // With the controller gone there is no state to settle, and the lines below would touch its
    // members.
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    const auto readBack = [this, change, templateCode] { return _reread(change, templateCode); };
    // An error does not prove that nothing was written, since the reply may have been lost. settle
    // therefore gets a way to read the boards back, and a callback that shows its messages while
    // it works.
    WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _errorText = text;
                      Q_EMIT changed();
                  },
                  readBack));
    _errorText = settled.text;
    co_return settled;
}

QCoro::Task<WriteOutcomes::Reread> KanbanScreenController::_reread(KanbanBoardWrite change, QString templateCode)
{
    const KanbanService api = _api;
    QList<KanbanBoard> boards =
        co_await whileAlive(this, api.boards(templateCode, _beginDate, _endDate, _openOnly));
    // Shown unless a load on its way brings the board itself.
    if (!_loading) {
        _boards = boards;
        Q_EMIT changed();
    }
    // The change is judged on the boards just read, not on _boards, which a running load may own.
    co_return KanbanService::judge(change, boards, templateCode);
}

QCoro::Task<> KanbanScreenController::open(KanbanCard card)
{
    if (_busy || _dialogOpen)
        co_return;
    QPointer<KanbanScreenController> self(this);
    // Holds off tick, so the boards are not replaced under an open dialog. Every path that finds
    // the controller alive clears it again, failure included.
    _dialogOpen = true;
    std::exception_ptr failure;
    try {
        if (_cardOpener) {
            // A copy keeps the callable and its captures alive across the wait, even if the opener
            // is replaced or the controller destroyed.
            const CardOpener opener = _cardOpener;
            co_await opener(std::move(card));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _dialogOpen = false;
    if (failure) {
        _fail(failure);
        Q_EMIT changed();
    }
    // Read again however the dialog ended, as the card may have been changed in it.
    co_await _load();
}

QCoro::Task<> KanbanScreenController::move(KanbanCard card, KanbanBoard target)
{
    // Dropping a card on its own column is no move and sends nothing.
    if (_busy || card.boardId == target.id())
        co_return;
    const KanbanBoardWrite change = KanbanBoardWrite::move(card.id(), card.boardId, target.id(), _templateCode);
    const auto move = [this, change] { return _writeThenLoad(change); };
    co_await _writes.run(move);
}

QCoro::Task<> KanbanScreenController::_writeThenLoad(KanbanBoardWrite change)
{
    // The reload belongs to the operation handed to _writes, so that operation is not finished
    // until the boards have been read again.
    const WriteOutcomes::Settlement settled = co_await _boardWrite(std::move(change));
    // A write settled after a lost reply has read the board already.
    if (settled.outcome == WriteOutcome::confirmed)
        co_await _load();
}

QCoro::Task<> KanbanScreenController::changeBoardColor(KanbanBoard board)
{
    if (_dialogOpen || _busy || !_colourPicker)
        co_return;
    QPointer<KanbanScreenController> self(this);
    _dialogOpen = true;
    // Qt gives lower-case hex, so #1a2b3c becomes #1A2B3C; the # is taken off and put back around
    // the change of case.
    const QString current = u'#' + kanbanColor(board.color()).name(QColor::HexRgb).mid(1).toUpper();
    std::optional<QString> chosen;
    std::exception_ptr failure;
    try {
        const ColourPicker picker = _colourPicker;
        std::optional<QString> picked = co_await picker(board, current);
        chosen = std::move(picked);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _dialogOpen = false;
    // _busy is asked again because a write may have begun while the palette was open. The colour
    // picked is then dropped, as is a cancelled choice.
    if (failure || !chosen || _busy) {
        if (failure) {
            _fail(failure);
            Q_EMIT changed();
        }
        co_return;
    }
    const KanbanBoardWrite change = KanbanBoardWrite::paintColumn(board.id(), board.color(), *chosen, _templateCode);
    const auto paint = [this, change] { return _writeThenLoad(change); };
    co_await _writes.run(paint);
}

// Stores the code only; the boards on show stay those of the former template until the caller
// starts a load.
void KanbanScreenController::setTemplateCode(const QString &code)
{
    _templateCode = code;
    Q_EMIT changed();
}

void KanbanScreenController::setOpenOnly(bool openOnly)
{
    _openOnly = openOnly;
    Q_EMIT changed();
}

void KanbanScreenController::setFilterText(const QString &text)
{
    _filterText = text;
    Q_EMIT changed();
}

void KanbanScreenController::setPriorityFilter(const QString &code)
{
    _priorityFilter = code;
    Q_EMIT changed();
}

void KanbanScreenController::setMinProgress(double value)
{
    // Values outside the scale are pulled in: -5 becomes 0 and 130 becomes 100.
    _minProgress = std::clamp(value, 0.0, 100.0);
    Q_EMIT changed();
}

void KanbanScreenController::setHideNonMatching(bool hide)
{
    _hideNonMatching = hide;
    Q_EMIT changed();
}

void KanbanScreenController::setFontScale(double scale)
{
    _fontScale = std::clamp(scale, smallestFontScale, largestFontScale);
    Q_EMIT changed();
}

void KanbanScreenController::setRefreshMinutes(int minutes)
{
    _refreshMinutes = std::clamp(minutes, 0, 20);
    // Stopped first, so that 0 leaves the timer off. Otherwise the interval starts afresh: 5
    // minutes are 300000 ms, and the limit of 20 keeps the product well inside an int.
    _refreshTimer->stop();
    if (_refreshMinutes > 0)
        _refreshTimer->start(_refreshMinutes * 60 * 1000);
    Q_EMIT changed();
}

// Resets what is applied to boards already held, so no load is needed. Template, dates, open-only
// and the refresh interval stay as set.
void KanbanScreenController::resetFilters()
{
    _priorityFilter.clear();
    _minProgress = 0;
    _filterText.clear();
    _hideNonMatching = true;
    _collapsed.clear();
    _reversed.clear();
    _wide.clear();
    _hidden.clear();
    _rotation.clear();
    _fontScale = 1;
    Q_EMIT changed();
}

bool KanbanScreenController::matches(const KanbanCard &card) const
{
    if (!_priorityFilter.isEmpty() && card.text(QStringLiteral("priority")).toLower() != _priorityFilter.toLower())
        return false;
    // The minimum itself passes: at 50 a card with 50 stays and one with 49 goes.
    if (card.progress() < _minProgress)
        return false;
    // The filter is searched as one piece of text, not word by word, and ignores case. Since the
    // fields are joined by spaces, a match may run from one into the next. An empty filter matches
    // every card.
    const QString haystack = (card.label() + u' ' + card.text(QStringLiteral("description")) + u' '
                              + card.text(QStringLiteral("title")))
                                 .toLower();
    return haystack.contains(_filterText.toLower());
}

QList<KanbanBoard> KanbanScreenController::shownBoards() const
{
    QList<KanbanBoard> shown;
    for (const KanbanBoard &board : _boards) {
        if (!_hidden.contains(board.id()))
            shown.append(board);
    }
    return shown;
}

QList<KanbanCard> KanbanScreenController::shownCards(const KanbanBoard &board) const
{
    QList<KanbanCard> cards;
    for (const KanbanCard &card : board.cards()) {
        if (!_hideNonMatching || matches(card))
            cards.append(card);
    }
    const QString id = board.id();
    // The order of steps counts: filter, then reverse, then rotate, so a rotation moves through
    // the cards as they are seen.
    if (_reversed.contains(id))
        std::reverse(cards.begin(), cards.end());
    if (!cards.isEmpty()) {
        const qsizetype count = cards.size();
        // C++ keeps the sign of a remainder, hence the second step. With 5 cards, a rotation of -1
        // gives 4 and brings the last card to the front; 7 gives 2. The check for an empty list
        // avoids a division by zero.
        const qsizetype r = ((_rotation.value(id) % count) + count) % count;
        std::rotate(cards.begin(), cards.begin() + r, cards.end());
    }
    return cards;
}

// Follows the order of the loaded boards and skips destinations that are not among them. Hidden
// columns still count as targets.
QList<KanbanBoard> KanbanScreenController::moveTargets(const KanbanBoard &board) const
{
    const QStringList destinations = board.destinations();
    QList<KanbanBoard> targets;
    for (const KanbanBoard &candidate : _boards) {
        if (destinations.contains(candidate.id()))
            targets.append(candidate);
    }
    return targets;
}

bool KanbanScreenController::canDrop(const KanbanCard &card, const KanbanBoard &target) const
{
    if (_busy)
        return false;
    const QString targetId = target.id();
    // The card's own column decides where it may go; if that column is not loaded, nothing accepts
    // the card.
    return std::any_of(_boards.cbegin(), _boards.cend(), [&](const KanbanBoard &board) {
        return board.id() == card.boardId && board.destinations().contains(targetId);
    });
}

int KanbanScreenController::_baseWidth(const QString &id) const
{
    return _wide.contains(id) ? 420 : 320;
}

int KanbanScreenController::columnWidth(const QString &id, int available) const
{
    // A collapsed column has a fixed width, whatever the font scale or the space available.
    if (_collapsed.contains(id))
        return 96;
    // A normal column at scale 0.65 is 320 * 0.65 = 208 wide, a wide one at 1.15 is 483, cut to
    // 400 if only 400 is available. An available width of 0 or less sets no limit.
    const int width = int(std::lround(_baseWidth(id) * _fontScale));
    return available > 0 ? std::min(width, available) : width;
}

QList<int> KanbanScreenController::columnWidths(int available) const
{
    QList<int> widths;
    // Goes through shownBoards, so position n here is the width of the nth column shown.
    for (const KanbanBoard &board : shownBoards())
        widths.append(columnWidth(board.id(), available));
    return widths;
}

void KanbanScreenController::toggleReversed(const QString &id)
{
    // remove reports whether the id was there, so one call both tests and clears, and a second
    // toggle undoes the first.
    if (!_reversed.remove(id))
        _reversed.insert(id);
    Q_EMIT changed();
}

void KanbanScreenController::toggleWide(const QString &id)
{
    if (!_wide.remove(id))
        _wide.insert(id);
    Q_EMIT changed();
}

void KanbanScreenController::hideColumn(const QString &id)
{
    // Goes one way only; resetFilters is what empties the set again.
    _hidden.insert(id);
    Q_EMIT changed();
}

void KanbanScreenController::toggleCollapsed(const QString &id)
{
    if (!_collapsed.remove(id))
        _collapsed.insert(id);
    Q_EMIT changed();
}

void KanbanScreenController::rotate(const KanbanBoard &board, int step)
{
    if (shownCards(board).isEmpty())
        return;
    // The sum is left to grow in either direction, since shownCards reduces it to the number of
    // cards shown at the time, which may change with the filter.
    _rotation[board.id()] += step;
    Q_EMIT changed();
}
