/*
 * Runs one session-expired warning at a time for the whole process. The installed reactions and
 * the running warning sit in one static state. The first caller starts a shared task and later
 * callers join it until it ends or fails, after which the next call starts a new one.
 */
#include "pos/services/transport/pos_session_navigation.h"

#include "support/shared_task.h"

#include <optional>
#include <utility>

namespace {

struct Installed {
    PosSessionNavigation::ReactionId id = 0;
    PosSessionNavigation::Reaction reaction;
};

struct NavigationState {
    std::optional<Installed> handler;
    std::optional<Installed> navigator;
    PosSessionNavigation::ReactionId lastId = 0;
    std::optional<SharedTask<bool>> inFlight;
    quint64 warnings = 0;
};

NavigationState &_state()
{
    static NavigationState state;
    return state;
}

// The number keeps a warning that ends late from clearing a newer one.
void _forget(quint64 warning)
{
    if (_state().warnings == warning)
        _state().inFlight.reset();
}

QCoro::Task<bool> _showWarning(quint64 warning)
{
    // A copy: the reaction may be replaced or cleared while it runs.
    PosSessionNavigation::Reaction reaction;
    // The handler wins over the navigator; they never both run.
    if (_state().handler)
        reaction = _state().handler->reaction;
    else if (_state().navigator)
        reaction = _state().navigator->reaction;
    try {
        if (reaction)
            co_await reaction();
    } catch (...) {
        _forget(warning);
        throw;
    }
    _forget(warning);
    co_return true;
}

SharedTask<bool> _warning()
{
    NavigationState &state = _state();
    if (state.inFlight)
        return *state.inFlight;
    const quint64 warning = ++state.warnings;
    // If the task ends during construction, _forget has already run, so storing it would leave
    // inFlight set for good.
    SharedTask<bool> task([warning] { return _showWarning(warning); });
    // A reaction that finished at once has nothing left to join.
    if (!task.isDone())
        state.inFlight = task;
    return task;
}

PosSessionNavigation::ReactionId _install(std::optional<Installed> &slot, PosSessionNavigation::Reaction reaction)
{
    // Both slots share one counter that starts at 1, so an id is not reused and 0 matches no
    // reaction.
    const auto id = ++_state().lastId;
    slot = Installed{id, std::move(reaction)};
    return id;
}

void _clear(std::optional<Installed> &slot, PosSessionNavigation::ReactionId id)
{
    // With reaction 1 replaced by 2, clearing 1 does nothing.
    if (slot && slot->id == id)
        slot.reset();
}

} // namespace

PosSessionNavigation::ReactionId PosSessionNavigation::setExpiredHandler(Reaction handler)
{
    return _install(_state().handler, std::move(handler));
}

void PosSessionNavigation::clearExpiredHandler(ReactionId id)
{
    _clear(_state().handler, id);
}

bool PosSessionNavigation::hasExpiredHandler()
{
    return _state().handler.has_value();
}

PosSessionNavigation::ReactionId PosSessionNavigation::setNavigator(Reaction navigator)
{
    return _install(_state().navigator, std::move(navigator));
}

void PosSessionNavigation::clearNavigator(ReactionId id)
{
    _clear(_state().navigator, id);
}

QCoro::Task<> PosSessionNavigation::warnAndReturnToLogin()
{
    const SharedTask<bool> warning = _warning();
    co_await warning.result();
}

bool PosSessionNavigation::isWarningInFlight()
{
    return _state().inFlight.has_value();
}
