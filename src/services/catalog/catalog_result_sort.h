#pragma once

#include "models/row.h"

#include <QString>
#include <functional>

// The text a catalog row is ordered by.
using CatalogSortValue = std::function<QString(const Row &)>;

// A new list of the rows ordered by their values. Text columns go in the
// natural, case- and accent-insensitive order of the entity lists. Numeric
// columns read a comma or a point as the decimal mark (a thousands point
// does not read); values that do not read go last in both directions, and
// ties keep their order.
RowList sortCatalogResults(const RowList &rows, bool ascending, bool numeric, const CatalogSortValue &value);
