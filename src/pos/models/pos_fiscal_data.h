#pragma once

#include "models/row.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The fiscal identity and printed values of a closed document, as the server
// sent them back. Amounts stay the server's texts. A default instance has
// every value absent and no fields: nothing found yet.
struct PosFiscalData {
    std::optional<QString> documentNumber;
    std::optional<QString> internalId;
    std::optional<QString> documentType;
    std::optional<QString> series;
    std::optional<QDateTime> date;
    std::optional<QString> atcud;
    std::optional<QString> qrText;
    std::optional<QString> hash;
    std::optional<QString> uniqueId;
    std::optional<QString> companyName;
    std::optional<QString> companyAddress;
    std::optional<QString> companyVat;
    std::optional<QString> companyPhone;
    std::optional<QString> companyHeader;
    QString customerName; // empty when none
    QString customerVat; // empty when none
    std::optional<QString> notes;
    std::optional<QString> netAmount;
    std::optional<QString> taxAmount;
    std::optional<QString> discountAmount;
    std::optional<QString> totalAmount;
    std::optional<QString> certification;
    std::optional<QString> atSubmission;
    Row fields; // the whole flattened reply

    // A number, or an ATCUD or QR text that is not a placeholder.
    bool hasFiscalIdentity() const;

    // Present and not blank.
    static bool hasValue(const std::optional<QString> &value);
    // hasValue, and not empty or "0" once "ATCUD" and ':' are taken out.
    static bool hasFiscalValue(const std::optional<QString> &value);

    bool operator==(const PosFiscalData &other) const = default;
};

// The rules that pick fiscal data from a reply's flattened fields: each
// value from a list of alias names. Reading a reply into those fields
// (parse, parseFields) is in pos/services/tickets/pos_fiscal_parser.h.
namespace PosFiscalParser {

PosFiscalData fromFields(const Row &fields);
QString customerNameFromFields(const Row &fields);
QString customerVatFromFields(const Row &fields);

// The first alias whose value is not blank, trimmed; failing that, the
// first entry in row order whose key matches an alias once both are
// reduced to lower-case ASCII letters and digits.
std::optional<QString> first(const Row &row, const QStringList &aliases);
// Every non-blank value of the aliases, exact keys first, each once.
QStringList valuesFor(const Row &row, const QStringList &aliases);
// The first value above zero, else the first value.
std::optional<QString> firstMoney(const Row &row, const QStringList &aliases);
// The first value that is not zero-like.
std::optional<QString> firstFiscalValue(const Row &row, const QStringList &aliases);
// An ISO-8601 date and time, blanks read as 'T'.
std::optional<QDateTime> parseDate(const std::optional<QString> &text);
// Empty, or a number equal to zero, once "ATCUD" and ':' are taken out.
bool isZeroLike(const QString &value);
// Only ASCII letters and digits, lower case.
QString normalizeKey(QStringView key);

} // namespace PosFiscalParser
