#pragma once

#include "pos/models/global_data.h"
#include "models/brevant_session.h"

#include <QString>

// The point of sale's view over a signed-in session: the session itself, and
// the rest read from its row (each value the first of its names that is not
// blank, trimmed). `endpoint` is the back-office client's service address,
// where the point-of-sale requests of this session go; it becomes the
// session's address.
GlobalData posDataFromSession(BrevantSession session, const QString &endpoint);
