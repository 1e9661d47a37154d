#include "services/repair/repair_list.h"

#include <algorithm>

namespace RepairList {

namespace {

// Whole numbers of any size, compared as numbers; nullopt when either is not one.
std::optional<int> _compareIntegers(QStringView a, QStringView b)
{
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
    if (text.size() >= 10 && digits(0, 4) && text.at(4) == u'-' && digits(5, 2) && text.at(7) == u'-'
        && digits(8, 2))
        return text.left(10);
    return text;
}

QString cell(const Row &row, int column)
{
    const QString text = value(row, column);
    return column == 4 || column == 5 ? calendarDay(text) : text;
}

int compare(const Row &a, const Row &b, int column, bool ascending)
{
    const QString x = value(a, column), y = value(b, column);
    int result = 0;
    if (column == 0)
        result = _compareIdentifiers(x, y);
    else if (column == 4 || column == 5)
        result = _sign(calendarDay(x).compare(calendarDay(y)));
    else
        result = _sign(x.toLower().compare(y.toLower()));
    if (result != 0 || column == 0)
        return ascending ? result : -result;
    return -_compareIdentifiers(value(a, 0), value(b, 0));
}

void sort(RowList &rows, int column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [column, ascending](const Row &a, const Row &b) { return compare(a, b, column, ascending) < 0; });
}

RowList capped(RowList rows, int column, bool ascending)
{
    sort(rows, 0, false);
    if (rows.size() > rowCap)
        rows.resize(rowCap);
    sort(rows, column, ascending);
    return rows;
}

} // namespace RepairList
