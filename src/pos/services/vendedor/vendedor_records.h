#pragma once

#include <QString>

// One customer as the salesperson terminal holds it; every field is text as
// the server sent it.
struct VendedorEntity {
    QString code;
    QString name;
    QString alias;
    QString taxNumber;
    QString country;
    QString activity;
    QString color;
    QString address;
    QString doorNumber;
    QString locality;
    QString state; // description
    QString city; // description
    QString postalCode;
    QString postalDescription;
    QString contact;
    QString phone;
    QString mobile;
    QString email;
    QString notes;

    // Field by field, the other's text when it is not blank, else this one's.
    VendedorEntity mergedWith(const VendedorEntity &other) const;

    bool operator==(const VendedorEntity &other) const = default;
};

// One entry of a country, activity, state or city list.
struct VendedorLookup {
    QString code;
    QString description;

    bool operator==(const VendedorLookup &other) const = default;
};

// One delivery address of a customer.
struct VendedorAddress {
    QString code;
    QString description;

    bool operator==(const VendedorAddress &other) const = default;
};

// One order line as sent. A line whose request brought no reply at all is
// kept unconfirmed: the server may or may not hold it.
struct VendedorLine {
    QString reference;
    QString description;
    QString quantity; // as typed
    QString price; // as sent
    QString unit; // as typed
    bool confirmed = true;

    bool operator==(const VendedorLine &other) const = default;
};
