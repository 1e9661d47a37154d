#pragma once

#include <QString>

// The outcome kind of a tax-number check. Compared only for identity.
enum class EntityTaxIdStatus {
    empty, // no number given
    invalid, // fails its country's offline rules
    unchecked, // the country has no online check
    checked, // valid: a final-consumer number, or confirmed by the EU VAT service
    notRegistered, // unknown to the EU VAT service
    unavailable, // the service gave no usable answer
};

// "EntityTaxIdStatus.notRegistered".
inline QString toString(EntityTaxIdStatus status)
{
    const char *name = "";
    switch (status) {
    case EntityTaxIdStatus::empty:
        name = "empty";
        break;
    case EntityTaxIdStatus::invalid:
        name = "invalid";
        break;
    case EntityTaxIdStatus::unchecked:
        name = "unchecked";
        break;
    case EntityTaxIdStatus::checked:
        name = "checked";
        break;
    case EntityTaxIdStatus::notRegistered:
        name = "notRegistered";
        break;
    case EntityTaxIdStatus::unavailable:
        name = "unavailable";
        break;
    }
    return QStringLiteral("EntityTaxIdStatus.") + QLatin1String(name);
}
