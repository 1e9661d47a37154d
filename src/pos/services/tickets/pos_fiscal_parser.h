#pragma once

#include "models/row.h"
#include "pos/models/pos_fiscal_data.h"

#include <QString>

// Reads fiscal data from any reply shape: the reply, and documents escaped
// inside its elements up to two levels deep, are flattened into one map of
// element names, and each value is picked from a list of alias names
// (pos_fiscal_data.h).
namespace PosFiscalParser {

// Both throw XmlParseException (a FormatException with the XML reader's
// error) when the reply itself is not well-formed; escaped documents that do
// not read are skipped. A blank reply gives no fields.
PosFiscalData parse(const QString &reply);
Row parseFields(const QString &reply);

} // namespace PosFiscalParser
