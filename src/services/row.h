#pragma once

// Row is a record shared by every layer from the models up; this path stays
// for the services and screens that include it from here.
#include "models/row.h"
