#pragma once

#include "models/app_config.h"

#include <QString>

// Whether a user may open the kind of terminal the device is set up as,
// from the session's level and its point-of-sale and salesperson flags.
namespace PosAccessPolicy {

// Selling terminals: level 0 or 1, or the point-of-sale flag on.
// vendedor: point-of-sale flag off, and level 0 or 1, or level 2 with the
// salesperson flag on. stock: both flags off and level 0, 1 or 2.
// A level that is not a whole number matches none of these levels.
bool allows(PosTerminal terminal, const QString &nivel, const QString &pos, const QString &vendedor);
// "1", "true", "sim", "yes" or "s", trimmed, in any case.
bool enabled(const QString &flag);

} // namespace PosAccessPolicy
