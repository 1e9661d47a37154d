#pragma once

#include "services/values/lookup_values.h"
#include "models/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the document editor's complementary panels that need no
// request: the loading and delivery moment, the installment checks, and the
// cells of the payment, tax and installment tables.
namespace DocumentComplementRules {

struct Moment {
    QString date; // yyyy-MM-dd
    QString time; // HH:mm
};
// Loading and delivery "now": date and time of one moment five minutes
// ahead, so that both fall on the same day.
Moment deliveryMoment(const QDateTime &now);

// The installment request's checks on the record, in order; the first
// failing one's message, translated. Nothing when the request may go out.
std::optional<QString> duplicateCheck(const Row &record);
// The installment quantity asked for; none when it does not read.
std::optional<int> duplicateQuantity(const Row &record);

// A tax row the server marks internal ("1" or "true", any case).
bool isInternalTax(const Row &row);
// A tax row's six cells: name, base, rate, legal reference, value, rounded.
QStringList taxCells(const Row &row);
// An installment row's six cells: number, value, due date, protest date,
// day, date.
QStringList duplicateCells(const Row &row);
// The payment method's description for a row's code (ignoring case);
// "Sem descrição" translated when the list lacks it.
QString paymentMethodText(const QString &code, const QList<LookupEntry> &methods);

// The type of a file attached to a document: "application/" and its
// extension (the text after the last point, else the whole name), trimmed
// and in lower case; "application/octet-stream" when that is empty.
QString attachmentType(const QString &fileName);

} // namespace DocumentComplementRules
