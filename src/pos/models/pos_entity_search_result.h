#pragma once

#include <QMetaType>
#include <QString>

// The customer or supplier a point-of-sale search hands back. Any text may
// be empty.
struct PosEntitySearchResult {
    QString entityCode;
    QString name;
    QString taxId;
    QString email;

    bool operator==(const PosEntitySearchResult &other) const = default;
};

// Carried in a QVariant as the result of the customer search page.
Q_DECLARE_METATYPE(PosEntitySearchResult)
