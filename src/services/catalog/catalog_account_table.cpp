/*
 * Turns the stock-movement rows of one article into a table ready to show. page() takes the
 * columns from columns(), gives each a kind by its name, orders row positions instead of moving
 * rows, cuts out one page and writes its cells with display(). The kind decides both how a column
 * sorts and how its cells read. Only constant tables last between calls, so a new sort or page is
 * worked out again from the rows.
 */
#include "services/catalog/catalog_account_table.h"

#include "support/number_text.h"
#include "texts/bv_number_format.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <vector>

namespace CatalogAccount {

namespace {

// views() copies this list at its first call, so that call must come after this file's statics are
// set up, not from another file's static initialiser.
const QStringList _movements{"Entidade",       "Nome",          "Descricao",   "Armazem",       "Data_Documento",
                             "Data_Movimento", "Entrada",       "Saida",       "Entrada_Caixa", "Saida_Caixa",
                             "Entrada_Barras", "Saida_Barras",  "Tipo_Documento", "Preco_Linha"};

} // namespace

const QList<View> &views()
{
    static const QList<View> all{
        {"conta", "Conta corrente", "Conta corrente", _movements},
        {"todos", "Todos", "Todos os movimentos", _movements},
        {"aberto", "Abertos", "Movimentos abertos",
         {"Entidade", "Nome", "Descricao", "Data_Documento", "Data_Movimento", "Entrada", "Saida", "Tipo_Documento",
          "Preco_Linha"}},
        {"final_mes", "Final mês", "Final mês",
         {"Ano", "Mes", "Dia", "Referencia", "Existencias", "Preco_Ultima_Compra", "Activo", "Servico", "Data",
          "Processo"}},
        {"imerla", "iMerla", "iMerla",
         {"Referencia", "Unidade", "Quantidade", "Data", "Utilizador", "Diferenca", "Processado", "Eliminado"}},
    };
    return all;
}

const View &view(const QString &key)
{
    for (const View &candidate : views())
        if (candidate.key == key)
            return candidate;
    // An unknown key ends here, so "conta" has to stay the first entry of views().
    return views().first();
}

// Goes by the name alone. The number prefixes are tried first, so a name such as "Entrada_Data" is
// a number and not a date.
Kind kind(const QString &wire)
{
    for (const char *prefix : {"Saida", "Entrada", "Preco", "Quantidade", "Diferenca", "Existencias"})
        if (wire.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return Kind::number;
    if (wire.compare(u"Data", Qt::CaseInsensitive) == 0 || wire.contains(u"Data_", Qt::CaseInsensitive)
        || wire.contains(u"_Data", Qt::CaseInsensitive) || wire.contains(u"Date", Qt::CaseInsensitive))
        return Kind::date;
    return Kind::text;
}

bool hidden(const QString &wire)
{
    static const QSet<QString> names{"Empresa", "Documento",  "Sistema",  "Tipo",  "Talao", "Numero_Linha_Documento",
                                     "Numero_LInha_Documento", "Apresenta", "Estado"};
    return names.contains(wire);
}

// The English table in catalog_account_text.cpp is keyed by these Portuguese heads, so a spelling
// changed here has to change there too.
QString head(const QString &wire)
{
    static const QHash<QString, QString> heads{
        {"Tipo_Documento", "Tipo"},       {"Data_Documento", "Data"},   {"Data_Movimento", "Data movimento"},
        {"Descricao", "Descrição"},       {"Saida", "Saída"},           {"Entrada", "Entrada"},
        {"Nome", "Entidade"},             {"Preco_Linha", "Preço Un."}, {"Saida_Caixa", "Saída/Cx"},
        {"Entrada_Caixa", "Entrada/Cx"},  {"Saida_Barras", "Saída/Br"}, {"Entrada_Barras", "Entrada/Br"},
        {"Estado", "Estado"},             {"Ano", "Ano"},               {"Mes", "Mês"},
        {"Existencias", "Existências"},   {"Activo", "Activo"},         {"Referencia", "Referência"},
        {"Serie", "Série"},               {"Lote", "Lote"},             {"Observacoes", "Obs."},
        {"Unidade", "Unidade"},           {"Quantidade", "Quantidade"}, {"Diferenca", "Diferença"},
        {"Utilizador", "Utilizador"},     {"Processado", "Processado"}, {"Eliminado", "Eliminado"},
        {"Data", "Data"},                 {"Armazem", "Armazém"},       {"Preco_Ultima_Compra", "Preço última compra"},
    };
    const auto it = heads.constFind(wire);
    return it != heads.constEnd() ? it.value() : QString(wire).replace(u'_', u' ');
}

QStringList columns(const QString &viewKey, const RowList &rows)
{
    QStringList shown = view(viewKey).base;
    QSet<QString> known(shown.cbegin(), shown.cend());
    QStringList previous;
    for (const Row &row : rows) {
        QStringList keys = row.keys();
        // The rows of one reply nearly all carry the same names.
        if (keys == previous)
            continue;
        for (const QString &key : keys) {
            if (!known.contains(key)) {
                known.insert(key);
                shown << key;
            }
        }
        previous = std::move(keys);
    }
    // Done last, so that the rule covers a view's base columns as well as the keys found in the
    // rows.
    shown.removeIf([](const QString &wire) { return hidden(wire); });
    return shown;
}

std::optional<double> number(const QString &text)
{
    // A blank cell is no number: it stays empty.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return NumberText::readCommaDecimal(text);
}

QString display(const QString &value, Kind kind)
{
    if (kind == Kind::number) {
        if (const std::optional<double> read = number(value))
            return bvFormatQuantity(*read, 3);
    } else if (kind == Kind::date) {
        // Anchored at the start only, so what follows the seconds is dropped:
        // "2025-03-31T14:05:09.123" becomes "2025-03-31 14:05:09". A time without seconds does not
        // match the optional group, and "2025-03-31T14:05" gives just the day. A value of another
        // shape is returned as received.
        static const QRegularExpression pattern(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2}:\\d{2}))?"));
        const QRegularExpressionMatch match = pattern.match(value);
        if (match.hasMatch())
            return match.hasCaptured(2) ? match.captured(1) + u' ' + match.captured(2) : match.captured(1);
    }
    return value;
}

// Reads each key once, then sorts indexes into `rows`. Descending swaps the operands instead of
// reversing the result, which keeps equal keys in reply order: keys 5, 2, 5 give 1, 0, 2 ascending
// and 0, 2, 1 descending.
QList<int> sortedOrder(const RowList &rows, const QString &column, bool ascending)
{
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (kind(column) == Kind::number) {
        std::vector<double> keys;
        keys.reserve(rows.size());
        for (const Row &row : rows)
            keys.push_back(number(row.value(column)).value_or(0));
        std::stable_sort(order.begin(), order.end(),
                         [&keys, ascending](int a, int b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
    } else {
        std::vector<QString> keys;
        keys.reserve(rows.size());
        for (const Row &row : rows)
            keys.push_back(row.value(column));
        std::stable_sort(order.begin(), order.end(), [&keys, ascending](int a, int b) {
            return ascending ? QStringView(keys[a]) < QStringView(keys[b]) : QStringView(keys[b]) < QStringView(keys[a]);
        });
    }
    return order;
}

int pageCount(qsizetype rows, int perPage)
{
    if (perPage <= 0)
        return 1;
    // Rounds up: 51 rows at 25 a page give 75 / 25 = 3. No rows give 0, raised to one empty page.
    return qMax(1, int((rows + perPage - 1) / perPage));
}

Page page(const QString &viewKey, const RowList &rows, const std::optional<QString> &sortColumn, bool ascending,
          int pageIndex, int perPage)
{
    Page shown;
    shown.columns = columns(viewKey, rows);
    for (const QString &column : shown.columns)
        shown.kinds << kind(column);
    shown.count = pageCount(rows.size(), perPage);
    QList<int> order;
    if (sortColumn) {
        order = sortedOrder(rows, *sortColumn, ascending);
    } else {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
    }
    // `pageIndex` counts from 0: page 2 of 60 rows at 25 covers positions 50 to 59. An index past
    // the end starts at or after `last` and gives no cells; a negative one is held at 0 by the
    // loop and ends there too.
    const int first = perPage <= 0 ? 0 : pageIndex * perPage;
    const int last = perPage <= 0 ? int(rows.size()) : qMin(int(rows.size()), first + perPage);
    for (int position = qMax(0, first); position < last; ++position) {
        const Row &row = rows.at(order.at(position));
        QStringList cells;
        cells.reserve(shown.columns.size());
        for (qsizetype c = 0; c < shown.columns.size(); ++c)
            cells << display(row.value(shown.columns.at(c)), shown.kinds.at(c));
        shown.cells << cells;
        // This is the place in the sorted order, not the index in `rows`; to reach the row itself,
        // go through the same order again.
        shown.positions << position;
    }
    return shown;
}

} // namespace CatalogAccount

QDate catalogAccountStart(const QDate &day)
{
    int year = day.year();
    int month = day.month() - 3;
    // January to March fall into the year before: 2025-02-10 gives month -1, then 11, so
    // 2024-11-10.
    if (month < 1) {
        month += 12;
        --year;
    }
    // The first of the month always exists, so it can tell the month's length before the day is
    // cut to fit. An invalid `day` has day number 0 and gives an invalid date back.
    const QDate first(year, month, 1);
    return QDate(year, month, qMin(day.day(), first.daysInMonth()));
}
