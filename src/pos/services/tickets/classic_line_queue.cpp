/*
 * Sends ticket lines to the server one at a time, in the order they were queued, and asks for a
 * read-back once sending has settled. enqueue starts a single worker, _work, which takes lines
 * from the shared state until none wait. A failed line is reported and dropped, and the next one
 * follows. Each finished send schedules a refresh, which _fire puts off while lines are pending or
 * another refresh runs. The worker holds the state itself and only a guarded pointer to the queue,
 * so it can outlive the queue object.
 */
#include "pos/services/tickets/classic_line_queue.h"

#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_service.h"
#include "services/client/brevant_error_text.h"
#include "support/format_exception.h"
#include "support/pause.h"
#include "support/task_starter.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <QQueue>
#include <exception>

// Kept apart from the queue object, so that taps already queued are still
// sent when the screen that queued them has gone.
struct ClassicLineQueue::State {
    Sender sender;
    QQueue<ClassicPendingMutation> waiting;
    // Includes the line being sent, which has already left waiting, so it reaches 0 only when the
    // last send has ended.
    int pending = 0;
    // True while a worker runs; this is what keeps a second one from starting and lines from
    // overtaking each other.
    bool sending = false;
};

ClassicLineQueue::ClassicLineQueue(Sender sender, Refresh refresh, QObject *parent)
    : QObject(parent), _state(std::make_shared<State>()), _refresh(std::move(refresh)), _refreshPause(new Pause(refreshDelay, this))
{
    _state->sender = std::move(sender);
    connect(_refreshPause, &Pause::elapsed, this, &ClassicLineQueue::_fire);
}

// Delegates with an empty sender, since the real one needs a pointer to this object and is set in
// the body.
ClassicLineQueue::ClassicLineQueue(GlobalData session, Refresh refresh, QObject *parent)
    : ClassicLineQueue(Sender(), std::move(refresh), parent)
{
    // The sender keeps its own session: lines queued still go after the
    // queue has gone.
    _state->sender = [session = std::move(session), queue = QPointer<ClassicLineQueue>(this)](
                         ClassicPendingMutation mutation) { return _sendToServer(session, queue, std::move(mutation)); };
}

ClassicLineQueue::~ClassicLineQueue() = default;

QCoro::Task<> ClassicLineQueue::_sendToServer(GlobalData session, QPointer<ClassicLineQueue> queue,
                                              ClassicPendingMutation mutation)
{
    if (mutation.entryOnly) {
        const PosTemporaryResult result = co_await PosTemporaryService::insertTemporary(
            mutation.command, session, mutation.table, mutation.positionFlag, mutation.quantity, mutation.article.code,
            mutation.price, mutation.discount);
        // The entry's reply carries its lines: shown at once.
        if (queue)
            Q_EMIT queue->entryLinesRead(mutation.table, result.lines());
        co_return;
    }
    co_await PosTicketService::insertPOS(session, mutation.command, mutation.table, mutation.positionFlag, mutation.quantity,
                                   mutation.article.code, mutation.version, mutation.price, mutation.discount);
}

QString ClassicLineQueue::failureReason(std::exception_ptr error)
{
    if (!error)
        return QString();
    static const BrevantErrorText::FailureArea area{
        [](const std::exception &failure) -> std::optional<QString> {
            // A request error gets the wording for failed writes; other failures keep the general
            // point-of-sale wording.
            if (const auto *request = dynamic_cast<const PosRequestError *>(&failure))
                return ClassicPosRepository::writeFailureMessage(*request);
            return BrevantErrorText::pointOfSale().own(failure);
        },
        BrevantErrorText::pointOfSale().unexpected};
    return BrevantErrorText::forDisplay(std::move(error), area);
}

void ClassicLineQueue::enqueue(ClassicPendingMutation mutation)
{
    _state->waiting.enqueue(std::move(mutation));
    ++_state->pending;
    Q_EMIT pendingChanged(_state->pending);
    if (!_state->sending) {
        // Set before _work is called: a QCoro task runs at once up to its first suspension, and
        // _work clears the flag itself when it ends.
        _state->sending = true;
        TaskStarter::start(this, _work(_state, QPointer<ClassicLineQueue>(this)));
    }
}

int ClassicLineQueue::pending() const
{
    return _state->pending;
}

QCoro::Task<> ClassicLineQueue::drained()
{
    // With nothing pending no idle signal is due, and waiting for one would last until some later
    // line had been sent.
    if (_state->pending == 0)
        co_return;
    co_await qCoro(this, &ClassicLineQueue::idle);
}

// The queue may be destroyed during a send, so its pointer is tested before each use, while the
// shared state stays alive through the parameter.
QCoro::Task<> ClassicLineQueue::_work(std::shared_ptr<State> state, QPointer<ClassicLineQueue> queue)
{
    // Lines queued during a send are picked up by this same loop.
    while (!state->waiting.isEmpty()) {
        ClassicPendingMutation mutation = state->waiting.dequeue();
        // Table and code are copied now because the mutation is moved into the sender, and a
        // failure report still needs them.
        const QString table = mutation.table;
        const QString reference = mutation.article.code;
        std::exception_ptr failure;
        try {
            co_await state->sender(std::move(mutation));
        } catch (...) {
            failure = std::current_exception();
        }
        // Dropped, never sent again; the read-back shows the server's ticket.
        if (failure) {
            const QString reason = failureReason(failure);
            qWarning() << "Classic line insertion failed:" << reason;
            if (queue)
                Q_EMIT queue->lineFailed(table, reference, reason);
        }
        if (state->pending > 0)
            --state->pending;
        if (queue)
            queue->_afterSend();
    }
    // Cleared before idle is emitted, so that a slot which queues a new line starts a new worker.
    state->sending = false;
    if (queue && state->pending == 0)
        Q_EMIT queue->idle();
}

void ClassicLineQueue::_afterSend()
{
    // Runs after failed sends too, so the read-back also follows a dropped line.
    Q_EMIT pendingChanged(_state->pending);
    scheduleRefresh();
}

void ClassicLineQueue::scheduleRefresh()
{
    _refreshRequested = true;
    _refreshPause->start();
}

bool ClassicLineQueue::refreshScheduled() const
{
    return _refreshPause->isActive();
}

void ClassicLineQueue::setClock(ManualClock *clock)
{
    _refreshPause->setClock(clock);
}

void ClassicLineQueue::_fire()
{
    if (_state->pending > 0 || _refreshRunning) {
        // Tries again after another pause, so the ticket is not read back between two queued
        // lines.
        scheduleRefresh();
        return;
    }
    _refreshRunning = true;
    // Cleared before the refresh starts, so a request made while it runs sets the flag again and
    // is seen when it ends.
    _refreshRequested = false;
    TaskStarter::start(this, _runRefresh());
}

QCoro::Task<> ClassicLineQueue::_runRefresh()
{
    QPointer<ClassicLineQueue> self(this);
    bool ok = true;
    try {
        co_await _refresh();
    } catch (...) {
        ok = false;
    }
    // The object may have gone during the await, so no member is touched before this test.
    if (!self)
        co_return;
    _refreshRunning = false;
    Q_EMIT refreshFinished();
    if (ok && _refreshRequested)
        scheduleRefresh();
}
