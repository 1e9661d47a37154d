#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of a service order that need no window: how its keys, tax
// numbers, companies and dates are read, and which fields may be changed.
namespace ServiceOrderRules {

// The eighteen text fields of the form, by wire key, in sheet order.
const QStringList &fieldKeys();
// The keys "Order.Save" stores; every other field of a stored order is
// only shown.
bool savedByOrderSave(const QString &key);

// A tax number for comparison: trimmed, spaces, full stops and hyphens gone.
QString nif(const QString &text);
// `Reparacao`, else `FERV`.
QString repairIdentifier(const Row &row);
// `Empresa_Reparacao`, else `Empresa`, else the session's company.
QString owner(const Row &row, const BrevantSession &session);
// No `Empresa`, or the session's company as `Empresa` or `Empresa_Afiliada`.
bool inSession(const Row &row, const BrevantSession &session);
// `Contribuinte`, else `NIF`, else `VatNumber`, normalised.
QString customerNif(const Row &row);
// The row's tax number is `normalisedNif` (as every customer lookup by tax
// number compares them: EntityTaxIdService::customersWithTaxId, with no
// country) and, when it names a company, that is the session's.
bool customerMatches(const Row &row, const QString &normalisedNif, const BrevantSession &session);
// "1", "true" or "sim", in any case.
bool checked(const QString &value);
// A server date for display: "yyyy-MM-dd..." becomes "dd/MM/yyyy"; other
// date-times are formatted so; anything else stays.
QString displayDate(const QString &text);
// `Fechado` read as "0", "1" or empty (no known state).
QString normaliseClosed(const QString &value);
// A typed "dd/MM/yyyy" date: none when blank, an invalid date when it does
// not read.
std::optional<QDate> typedDate(const QString &text);

// What the form allows in its present state.
struct Editability {
    bool isNew = false;
    QString repair;
    QString closed; // the normalised `Fechado`
    bool fromEditor = false;

    bool canEdit() const { return isNew || (!repair.isEmpty() && closed == u"0"); }
    // A stored order keeps read-only what its save would not store, so the
    // print shows what the server holds.
    bool readOnly(const QString &key) const;
};

} // namespace ServiceOrderRules
