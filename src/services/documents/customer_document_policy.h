#pragma once

#include <QString>
#include <optional>

// Which point-of-sale documents need a real customer or a real tax number,
// and how a ticket writes its customer code. The final-consumer tax numbers
// and entity code are placeholders and count as absent. Nothing here fails.
class CustomerDocumentPolicy {
public:
    // The trimmed code; "-1" (no customer) is written "0".
    static QString ticketEntity(const QString &entityCode);
    // A whole number of at least 1 other than the final consumer 99999990.
    static bool hasCustomer(const std::optional<QString> &entityCode);
    // RC, TC, DB and NC (any case, blanks around ignored).
    static bool requiresCustomer(const QString &documentType);
    // FAC, FT, FR, RC, TC, FACREC, NC, DB and ND.
    static bool requiresTaxId(const QString &documentType);
    // Not blank and not a placeholder once upper-cased without blanks, dots,
    // hyphens and slashes.
    static bool hasTaxId(const QString &taxId);
    // False only when the type requires a tax number and has none.
    static bool canIssue(const QString &documentType, const QString &taxId);
};
