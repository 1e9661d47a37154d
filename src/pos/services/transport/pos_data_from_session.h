#pragma once

#include "pos/models/global_data.h"
#include "services/brevant_session.h"

#include <QString>

// The point-of-sale session made from a back-office session: its own fields,
// and the rest read from the session row (each value the first of its names
// that is not blank, trimmed). `endpoint` is the back-office client's service
// address, where the point-of-sale requests of this session go.
GlobalData posDataFromSession(const BrevantSession &session, const QString &endpoint);
