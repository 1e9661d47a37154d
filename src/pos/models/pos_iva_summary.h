#pragma once

#include "models/row.h"

#include <QString>
#include <optional>

// One VAT row of a closed document, as the server's texts, trimmed; a field
// the reply lacks is empty.
struct PosIvaSummary {
    QString imposto; // tax name
    QString incidencia; // taxable base
    QString taxa; // rate
    QString lei; // exemption law
    QString valor; // tax amount

    // The row an element's fields (child name, trimmed text) make. A row
    // needs a tax name, base, rate or amount; an exemption law alone is not
    // a VAT row. Names are matched loosely.
    static std::optional<PosIvaSummary> fromFields(const Row &fields);

    bool hasAnyValue() const;
    // For diagnostics.
    QString toString() const;

    bool operator==(const PosIvaSummary &other) const = default;
};
