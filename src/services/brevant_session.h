#pragma once

// The session is a record that the point-of-sale models read too; this path
// stays for the services and screens that include it from here.
#include "models/brevant_session.h"
