#pragma once

#include <QString>

// The buyer of an invoice.
struct PosInvoiceCustomer {
    QString name;
    QString nif; // as the document carries it; empty when none

    QString displayName() const { return normalizeName(name, nif); }

    // The customer name a document shows: the trimmed name, "Consumidor
    // final" for that name in any case, and for an empty or placeholder name
    // ("none", "null", "0", "entidade 0", "cliente 0") "Consumidor final"
    // when the NIF is the final consumer's, else nothing.
    static QString normalizeName(const QString &name, const QString &nif);

    bool operator==(const PosInvoiceCustomer &other) const = default;
};
