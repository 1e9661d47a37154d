#pragma once

#include "models/row.h"

// One row of a report's result: column name (without prefix) to text, in
// the reply's column order; empty columns stay.
struct PosReportRow {
    Row values;

    bool operator==(const PosReportRow &other) const = default;
};
