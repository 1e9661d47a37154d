/*
 * Holds one user's permissions on one card as the last row received, and changes them through the
 * service. Reads and writes run through _operation, which lets one run at a time and whose
 * callbacks keep _errorText and changed() in step with it. A single switch, the two bulk shortcuts
 * and the state action all end in _guardedWrite(), so they share one way of settling a write that
 * failed. The state action takes two runs: one reads the offered states, then the user chooses,
 * then a second one writes.
 */
#include "screens/kanban/kanban_permissions_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"

#include <QPointer>
#include <memory>

KanbanPermissionsController::KanbanPermissionsController(KanbanService api, QString cardId, QString userId,
                                                         QObject *parent)
    : QObject(parent), _api(std::move(api), std::move(cardId), std::move(userId)),
      _operation(this, {.setBusy =
                            [this](bool busy) {
                                // Cleared only when a run starts, so a text set during the run is
                                // still there once it ends.
                                if (busy)
                                    _errorText.reset();
                                Q_EMIT changed();
                            },
                        .failed =
                            [this](std::exception_ptr failure) {
                                _errorText = BrevantErrorText::forDisplay(failure);
                            }})
{ }

bool KanbanPermissionsController::isOn(const QString &column) const
{
    return _row && KanbanPermissionsService::isYes(_row->value(column, QString()));
}

QCoro::Task<> KanbanPermissionsController::load()
{
    co_await _operation.run([this] { return _read(); });
}

QCoro::Task<> KanbanPermissionsController::_read()
{
    const KanbanPermissionsService api = _api;
    Row row = co_await whileAlive(this, api.read());
    // Reached only when the read gave a row; a failure leaves at the await, so the previous row
    // stays.
    _row = std::move(row);
}

QCoro::Task<bool> KanbanPermissionsController::_guardedWrite(Write write, WriteOutcomes::Sent sent)
{
    auto done = std::make_shared<bool>(false);
    const auto guarded = [this, write, sent, done] { return _write(write, sent, done); };
    const bool ran = co_await _operation.run(guarded);
    // A run that ended normally is not enough: _write() also returns normally after a failed
    // write, with the failure in the error text.
    co_return ran && *done;
}

QCoro::Task<> KanbanPermissionsController::_write(Write write, WriteOutcomes::Sent sent, std::shared_ptr<bool> done)
{
    // Kept for after the handler, because C++ allows no co_await inside a catch block and settling
    // needs one.
    std::exception_ptr failure;
    try {
        Row row = co_await whileAlive(this, write());
        _row = std::move(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        *done = true;
        co_return;
    }
    // Must come before any use of a member, since the controller no longer exists in this case.
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    // A lost reply: the user's permissions are read again before a repeat.
    const Row before = _row.value_or(Row());
    auto read = std::make_shared<RowList>();
    const auto readBack = [api = _api, before, sent, read] { return api.reread(before, sent, read); };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      // The busy state does not change while settling, so this text needs its own
                      // signal to show.
                      _errorText = text;
                      Q_EMIT changed();
                  },
                  readBack));
    // A row read back replaces the old one even when the write is judged not done, so the switches
    // show what was read.
    if (!read->isEmpty())
        _row = read->first();
    _errorText = settled.text;
    *done = settled.done();
}

QCoro::Task<> KanbanPermissionsController::setPermission(QString id, bool on)
{
    const KanbanPermissionsService api = _api;
    const auto set = [api, id, on] { return api.set(id, on); };
    co_await _guardedWrite(set, KanbanPermissionsService::sentBySet(id, on));
}

QCoro::Task<> KanbanPermissionsController::setAll(bool on)
{
    return setPermission(QStringLiteral("todos"), on);
}

QCoro::Task<> KanbanPermissionsController::viewOnly()
{
    return setPermission(QStringLiteral("ver"), true);
}

QCoro::Task<> KanbanPermissionsController::_readStates(bool copy, std::shared_ptr<QList<KanbanOption>> states)
{
    const KanbanPermissionsService api = _api;
    // No whileAlive() here: the result goes into the shared list and no member is touched after
    // the await.
    QList<KanbanOption> options = co_await api.states(copy);
    *states = std::move(options);
}

QCoro::Task<> KanbanPermissionsController::stateAction(bool copy)
{
    auto states = std::make_shared<QList<KanbanOption>>();
    const auto readStates = [this, copy, states] { return _readStates(copy, states); };
    const bool read = co_await _operation.run(readStates);
    // Not read: busy, failed (shown) or the dialog went.
    if (!read || !_chooser)
        co_return;
    QPointer<KanbanPermissionsController> self(this);
    const StateChooser chooser = _chooser;
    // The choice is made outside _operation, so the controller is not busy meanwhile; the write
    // below may therefore be refused, which counts as not done.
    const std::optional<KanbanStateChoice> chosen = co_await whileAlive(self, chooser(*states, copy, kept(copy)));
    if (!chosen)
        co_return;
    const KanbanPermissionsService api = _api;
    const auto apply = [api, copy, choice = *chosen] { return api.applyState(copy, choice); };
    // A state's switches are the server's: nothing to recognise them by.
    const bool done = co_await whileAlive(self, _guardedWrite(apply, WriteOutcomes::Sent()));
    // Not done: the chooser opens on this choice again.
    (copy ? _keptCopy : _keptSave) = done ? std::nullopt : chosen;
}
