/*
 * Turns reply rows into the repair list's cells and order. The table in `columns` names the keys
 * that `value` tries, and both the cell text and the sort keys come from that lookup, so a change
 * to the table changes what is shown and how it sorts. `compare` and `sort` share `_compareKeys`,
 * which keeps comparing two rows consistent with sorting a whole list. `capped` sorts twice: once
 * to choose which rows stay, then to arrange them.
 */
#include "services/repair/repair_list.h"

#include "services/repair/repair_cells.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace RepairList {

namespace {

// Whole numbers of any size, compared as numbers; nullopt when either is not one.
std::optional<int> _compareIntegers(QStringView a, QStringView b)
{
    // Strips one sign and the leading zeros and leaves bare ASCII digits; a lone sign or any other
    // character gives nullopt.
    auto split = [](QStringView text, bool &negative) -> std::optional<QStringView> {
        negative = false;
        if (text.startsWith(u'-') || text.startsWith(u'+')) {
            negative = text.front() == u'-';
            text = text.mid(1);
        }
        if (text.isEmpty())
            return std::nullopt;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        while (text.size() > 1 && text.front() == u'0')
            text = text.mid(1);
        // Zero loses its sign, so "-0" and "0" compare equal.
        if (text == u"0")
            negative = false;
        return text;
    };
    bool negativeA = false, negativeB = false;
    const auto x = split(a, negativeA);
    const auto y = split(b, negativeB);
    if (!x || !y)
        return std::nullopt;
    if (negativeA != negativeB)
        return negativeA ? -1 : 1;
    // Without leading zeros the longer text is the larger number, and equal lengths compare digit
    // by digit, so nothing is converted and nothing can overflow. For -12 and -5 the magnitude is
    // 1, negated to -1: -12 comes first.
    int magnitude = x->size() != y->size() ? (x->size() < y->size() ? -1 : 1) : x->compare(*y);
    magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
    return negativeA ? -magnitude : magnitude;
}

int _sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int _compareIdentifiers(const QString &a, const QString &b)
{
    if (const auto numeric = _compareIntegers(a, b))
        return *numeric;
    return _sign(a.compare(b));
}

} // namespace

const QList<Column> &columns()
{
    static const QList<Column> table{
        {"#", {"Reparacao", "FERV", "Codigo"}},
        {"Avaria/Sintoma", {"Descricao"}},
        {"Contacto", {"Contacto"}},
        {"Estado", {"Descricao_Estado", "Estado_Descricao", "Estado"}},
        {"Data Início", {"Data_Inicio"}},
        {"Data Fim", {"Data_Fim"}},
        {"SLA", {"SLA"}},
        {"Serie", {"Serie"}},
        {"Cond.", {"Descricao_Condicao_Equipamento", "Condicao_Equipamento"}},
    };
    return table;
}

QString value(const Row &row, int column)
{
    // `column` must be an index into the table, 0 to 8.
    for (const QString &key : columns().at(column).keys) {
        const QString text = row.value(key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString calendarDay(const QString &text)
{
    auto digits = [&](qsizetype from, qsizetype count) {
        for (qsizetype i = from; i < from + count; ++i) {
            if (!text.at(i).isDigit() || text.at(i).unicode() > 0x7f)
                return false;
        }
        return true;
    };
    // The size test comes first because `digits` reads by position. Only the shape is checked, so
    // "2024-99-99" passes as a date.
    if (text.size() >= 10 && digits(0, 4) && text.at(4) == u'-' && digits(5, 2) && text.at(7) == u'-'
        && digits(8, 2))
        return text.left(10);
    return text;
}

QString cell(const Row &row, int column)
{
    const QString text = value(row, column);
    // 4 and 5 are the positions of the two date columns in `columns`; `_key` relies on the same
    // numbers.
    return column == 4 || column == 5 ? RepairCells::day(calendarDay(text)) : text;
}

namespace {

// A row's comparable text for a column: the value as it stands for the
// number, the calendar day for the dates, lower case for the rest.
QString _key(const Row &row, int column)
{
    const QString text = value(row, column);
    if (column == 4 || column == 5)
        return calendarDay(text);
    return column == 0 ? text : text.toLower();
}

int _compareKeys(const QString &x, const QString &y, const QString &idX, const QString &idY, int column,
                 bool ascending)
{
    const int result = column == 0 ? _compareIdentifiers(x, y) : _sign(x.compare(y));
    if (result != 0 || column == 0)
        return ascending ? result : -result;
    // The direction is not applied here: with equal states, repair 12 stands before repair 7 in
    // ascending and descending order alike.
    return -_compareIdentifiers(idX, idY);
}

} // namespace

int compare(const Row &a, const Row &b, int column, bool ascending)
{
    return _compareKeys(_key(a, column), _key(b, column), value(a, 0), value(b, 0), column, ascending);
}

void sort(RowList &rows, int column, bool ascending)
{
    // Each row's keys are read once, not at every comparison.
    struct Keyed {
        QString key;
        QString id;
        qsizetype at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(rows.size()));
    // For column 0 the id stays empty, since `_compareKeys` never looks at it there.
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.push_back({_key(rows.at(i), column), column == 0 ? QString() : value(rows.at(i), 0), i});
    std::stable_sort(keyed.begin(), keyed.end(), [column, ascending](const Keyed &a, const Keyed &b) {
        return _compareKeys(a.key, b.key, a.id, b.id, column, ascending) < 0;
    });
    RowList sorted;
    sorted.reserve(rows.size());
    // Each index occurs once in `keyed`, so no row is moved from twice.
    for (const Keyed &entry : keyed)
        sorted.append(std::move(rows[entry.at]));
    rows = std::move(sorted);
}

RowList capped(RowList rows, int column, bool ascending)
{
    // The cut must follow a descending sort by number: of repairs 1 to 150, 150 down to 51 stay.
    // Sorting by the chosen column first would keep other rows.
    sort(rows, 0, false);
    if (rows.size() > rowCap)
        rows.resize(rowCap);
    sort(rows, column, ascending);
    return rows;
}

} // namespace RepairList
