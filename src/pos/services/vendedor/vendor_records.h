#pragma once

#include <QString>

// One customer as the salesperson terminal holds it; every field is text as
// the server sent it.
struct VendorEntity {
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
    VendorEntity mergedWith(const VendorEntity &other) const;

    bool operator==(const VendorEntity &other) const = default;
};

// One entry of a country, activity, state or city list.
struct VendorLookup {
    QString code;
    QString description;

    bool operator==(const VendorLookup &other) const = default;
};

// One delivery address of a customer.
struct VendorAddress {
    QString code;
    QString description;

    bool operator==(const VendorAddress &other) const = default;
};

// One order line as sent. A line whose request brought no reply at all is
// kept unconfirmed: the server may or may not hold it.
struct VendorLine {
    QString reference;
    QString description;
    QString quantity; // as typed
    QString price; // as sent
    QString unit; // as typed
    bool confirmed = true;

    bool operator==(const VendorLine &other) const = default;
};
