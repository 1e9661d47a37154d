#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One option of a repair pick list.
struct RepairOption {
    QString code;
    QString label;
    bool operator==(const RepairOption &other) const = default;
};

// The repair record as the editor reads and writes it: its 29 fields, how
// they are read from a reply row, the defaults of a new repair, and the
// conversions its writes make. Every value is text.
namespace RepairRecord {

struct Field {
    QString name;
    QStringList readFrom; // the first non-blank wins, trimmed
    QString newDefault; // for a new repair whose value is still empty; "today" for dates
};

// Always in this order; the first is the identifier.
const QList<Field> &fields();

// Exactly "1", "true", "True", "sim" or "Sim".
bool isTrue(QStringView value);
QString trueFalse(QStringView value);
QString oneZero(QStringView value);

// The repair identifier of a list row: `Reparacao`, else `FERV`, else
// `Codigo`, the first present and not empty, as it stands.
QString identifier(const Row &row);

// "2024-05-02T10:00:00" → "2024-05-02"; a text that does not start with a
// year-month-day date stays as it is.
QString cutDate(const QString &text);

// The record fields read from the record values, with the defaults of a new
// repair (dated `today`) and the dates cut.
QHash<QString, QString> read(const Row &record, bool isNew, QDate today);

// The label the record gives a field's code (the state's description, the
// customer's name, ...); none when the record has none. Brand and model
// always give one, empty when the record has neither.
std::optional<QString> displayLabel(const Row &record, QStringView field);
// `Empresa_Reparacao`, else `Empresa`, else the session's company.
QString company(const Row &record, const QString &sessionCompany);

// The 28 fields that Repair.Save and Repair.Create send, in record order:
// amounts with a decimal point (checked before, see decimalPoint); Create sends the four truth fields as
// "true"/"false", Save as held.
Row writeFields(const QHash<QString, QString> &values, bool create);

// What a Repair.Create or Repair.Save request (its `fields`) shows in the
// record read back: each field under the names the record is read from
// (its own name for a field the record table does not hold), the truth
// fields as truth values and the dates by their day. A create's empty
// `Data` is left out: the new record's date is the server's to set.
WriteOutcomes::Sent sent(const Row &fields, bool create);

// The amounts the repair sends with a decimal point.
const QStringList &amountFields();
// A typed number with a decimal point in place of a comma ("12,5" gives
// "12.5"), a blank one as it is; nothing for a text that is no number.
std::optional<QString> decimalPoint(const QString &text);
// "2024-05-02T10:20:30.123" → "2024-05-02 10:20:30".
QString variableDate(QString text);
// The media type a file name's extension gives.
QString mediaType(const QString &fileName);

// Pick-list options from lookup rows, in reply order, headed by an empty
// option (except for `Ordem`); a current code not offered is added last
// with `displayLabel`, else the code, as its label.
QList<RepairOption> options(const QString &list, const RowList &rows, const QString &current,
                            const std::optional<QString> &displayLabel);
// "0" to "25", each its own label.
QList<RepairOption> orderOptions();

} // namespace RepairRecord
