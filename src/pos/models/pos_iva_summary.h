#pragma once

#include <QString>

// One VAT row of a closed document, as the server's texts, trimmed; a field
// the reply lacks is empty.
struct PosIvaSummary {
    QString imposto; // tax name
    QString incidencia; // taxable base
    QString taxa; // rate
    QString lei; // exemption law
    QString valor; // tax amount

    bool hasAnyValue() const;
    // For diagnostics.
    QString toString() const;

    bool operator==(const PosIvaSummary &other) const = default;
};
