/*
 * Holds the one process-wide handler for escaped failures, which by default logs when NDEBUG is
 * defined and otherwise aborts.
 */
#include "support/task_starter.h"

#include <QtGlobal>
#include <utility>

namespace {

void _defaultHandler(const char *what)
{
#ifdef NDEBUG
    qCritical("A task nobody awaited failed: %s", what);
#else
    qFatal("A task nobody awaited failed: %s", what);
#endif
}

TaskStarter::EscapeHandler _handler = _defaultHandler;

} // namespace

namespace TaskStarter {

void reportEscaped(const char *what)
{
    _handler(what);
}

EscapeHandler setEscapeHandler(EscapeHandler handler)
{
    // Null restores the default, so reportEscaped can call the handler without a check.
    return std::exchange(_handler, handler ? handler : _defaultHandler);
}

} // namespace TaskStarter
