/*
 * Decides access from three session texts: the level is read as a number, the flags through
 * enabled(), and the terminal kind picks the rule. Kinds that break out of the switch share the
 * rule at the end.
 */
#include "pos/models/pos_access_policy.h"

#include <optional>

namespace {

// Unreadable text gives nothing rather than 0, since 0 would count as a low level and open
// terminals.
std::optional<int> _level(const QString &nivel)
{
    bool ok = false;
    const int level = nivel.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(level) : std::nullopt;
}

} // namespace

namespace PosAccessPolicy {

bool enabled(const QString &flag)
{
    const QString value = flag.trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim" || value == u"yes" || value == u"s";
}

bool allows(PosTerminal terminal, const QString &nivel, const QString &pos, const QString &vendedor)
{
    const std::optional<int> level = _level(nivel);
    const bool low = level && (*level == 0 || *level == 1);
    const bool two = level && *level == 2;
    switch (terminal) {
    case PosTerminal::stock:
        return !enabled(vendedor) && !enabled(pos) && (low || two);
    case PosTerminal::vendedor:
        // The point-of-sale flag shuts this terminal, yet opens the selling ones below.
        return !enabled(pos) && (low || (two && enabled(vendedor)));
    case PosTerminal::mesaZero:
    case PosTerminal::restaurante:
    case PosTerminal::restaurante2:
    case PosTerminal::balcao:
    case PosTerminal::varejo:
        break;
    }
    return low || enabled(pos);
}

} // namespace PosAccessPolicy
