/*
 * Turns reply rows into table numbers and, for tables with an open ticket, into their totals. Both
 * jobs pass the Mesa value through one number check and write the result back as text, so "007"
 * and "7" are the same table and share one key. The overloads that take reply text only split it
 * into rows and hand over to the row versions.
 */
#include "pos/services/tickets/classic_table_statuses.h"

#include "pos/services/tickets/classic_pos_repository.h"
#include "support/money_text.h"

#include <algorithm>

namespace {

// A Mesa value as a table number: ASCII digits only (after trimming), up to
// the highest table a request can carry; none otherwise. A value too large
// to be a table is not one, rather than a reason to distrust the whole list.
std::optional<qint64> _tableNumber(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // The limit is tested after each digit, so the number never gets past 9999999 (999999 * 10
        // + 9) and a long run of digits cannot overflow.
        number = number * 10 + (c.unicode() - u'0');
        if (number > classicMaxTable)
            return std::nullopt;
    }
    return number;
}

} // namespace

QStringList classicTableNumbers(const QString &reply)
{
    return classicTableNumbers(ClassicPosRepository::rows(reply));
}

QStringList classicTableNumbers(const RowList &rows)
{
    QList<qint64> numbers;
    for (const Row &row : rows) {
        const std::optional<qint64> number = _tableNumber(row.value(u"Mesa"));
        // Comparing numbers instead of texts makes "5" and "05" one entry.
        if (number && *number > 0 && !numbers.contains(*number))
            numbers.append(*number);
    }
    // Sorting happens before the conversion to text, since as text "10" would come before "9".
    std::sort(numbers.begin(), numbers.end());
    QStringList tables;
    tables.reserve(numbers.size());
    for (const qint64 number : std::as_const(numbers))
        tables.append(QString::number(number));
    return tables;
}

QStringList classicDefaultTables(int tableCount)
{
    const int last = std::clamp(tableCount, 1, 999);
    QStringList tables;
    // Table 0 comes on top of the count: a count of 10 gives eleven entries, "0" to "10".
    tables.reserve(last + 1);
    for (int table = 0; table <= last; ++table)
        tables.append(QString::number(table));
    return tables;
}

QMap<QString, ClassicTableStatus> classicOpenTableStatuses(const QString &reply, const QString &documentType)
{
    return classicOpenTableStatuses(ClassicPosRepository::rows(reply), documentType);
}

QMap<QString, ClassicTableStatus> classicOpenTableStatuses(const RowList &rows, const QString &documentType)
{
    QStringList tables;
    for (const Row &row : rows) {
        if (const std::optional<qint64> number = _tableNumber(row.value(u"Mesa"))) {
            const QString table = QString::number(*number);
            if (!tables.contains(table))
                tables.append(table);
        }
    }
    QMap<QString, ClassicTableStatus> statuses;
    for (const QString &table : std::as_const(tables)) {
        const std::optional<Row> ticket = ClassicPosRepository::openTicket(rows, table, documentType);
        if (!ticket)
            continue;
        // A total that is there but does not read as an amount still leaves the table in the map,
        // with no totalCents.
        const QString total = ticket->firstPresent({u"Total", u"Valor_Total", u"Valor_Linha_Total", u"Valor"},
                                                   QStringLiteral("0"));
        statuses.insert(table, ClassicTableStatus{MoneyText::readCents(total)});
    }
    return statuses;
}
