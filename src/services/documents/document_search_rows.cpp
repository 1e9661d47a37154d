/*
 * Works out the texts, order, filter matches and page limits of a document search, as plain
 * functions over rows. Rows are never moved: sorting gives a list of row positions, filtering
 * keeps some of them in that order, and paging gives the range to show. The column labels tie the
 * parts together, since cell texts and sort keys are chosen by comparing them. The caller supplies
 * the text of the columns not worked out here.
 */
#include "services/documents/document_search_rows.h"

#include "support/money_text.h"

#include <QStringList>
#include <algorithm>
#include <numeric>

bool documentFlag(const Row &row, QStringView key)
{
    const QString value = row.value(key).trimmed().toLower();
    // Any other text, blank included, reads as not set.
    return value == u"1" || value == u"true" || value == u"sim";
}

QString documentSearchStatus(const Row &row)
{
    // The first flag set wins, so a document both cancelled and closed shows as cancelled.
    if (documentFlag(row, u"Anulado"))
        return QStringLiteral("Documento anulado");
    if (documentFlag(row, u"Interno"))
        return QStringLiteral("Documento interno/sistema");
    if (documentFlag(row, u"Fechado"))
        return QStringLiteral("Documento fechado");
    return QStringLiteral("Documento aberto");
}

QString documentSearchIdentity(const Row &row)
{
    QString number = row.value(u"Numero_Visivel").trimmed();
    if (number.isEmpty())
        number = row.value(u"Numero_Documento").trimmed();
    QStringList parts;
    // Empty parts are left out so no double blanks appear: type "FT", no series and number "12"
    // give "FT 12".
    for (const QString &part : {row.value(u"Tipo_Documento").trimmed(), row.value(u"Serie").trimmed(), number}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u' ');
}

QString documentSearchEntity(const Row &row)
{
    return row.firstNonBlank({u"Nome_Entidade", u"Nome", u"Nome_Cliente", u"Cliente"});
}

const QList<DocumentSearchColumn> &documentSearchColumns()
{
    // The labels also serve as keys in documentSearchCell, _sortText and the numeric test of
    // documentSearchOrder, so a renamed label must be changed there too. The order here is the
    // order of the cells.
    static const QList<DocumentSearchColumn> columns{
        {QStringLiteral("Descrição"), 260, false},   {QStringLiteral("Documento"), 200, false},
        {QStringLiteral("Entidade"), 300, false},    {QStringLiteral("Data"), 112, false},
        {QStringLiteral("Vencimento"), 112, false},  {QStringLiteral("Valor Doc."), 115, true},
        {QStringLiteral("Valor Dívida"), 115, true},
    };
    return columns;
}

QString documentSearchCell(const QString &label, const Row &row, const DocumentSearchCellText &owner)
{
    if (label == u"Documento")
        return documentSearchIdentity(row);
    if (label == u"Entidade")
        return documentSearchEntity(row);
    // Without an owner function the remaining columns are empty, not an error.
    return owner ? owner(label, row) : QString();
}

namespace {

QString _sortText(const QString &label, const Row &row, const DocumentSearchCellText &owner)
{
    // Sorts by the number alone; type and series take no part. The fallback applies when the
    // visible number is null, not when it is merely empty.
    if (label == u"Documento") {
        const QString visible = row.value(u"Numero_Visivel");
        return visible.isNull() ? row.value(u"Numero_Documento") : visible;
    }
    if (label == u"Valor Doc.") {
        const QString total = row.value(u"Valor_Total");
        return total.isNull() ? row.value(u"Valor") : total;
    }
    if (label == u"Valor Dívida")
        return row.value(u"Valor_Divida", QString(""));
    return documentSearchCell(label, row, owner);
}

// Grouped amounts ("1.234,50") read as the money reader reads them.
double _number(const QString &text)
{
    // Unreadable or blank amounts count as 0 and sort among the zeros.
    return MoneyText::readNumberIfValid(text.trimmed()).value_or(0.0);
}

} // namespace

DocumentSearchCells documentSearchCells(const Row &row, const DocumentSearchCellText &owner)
{
    DocumentSearchCells cells;
    const auto &columns = documentSearchColumns();
    // Relies on the column list having at least as many entries as the cell array.
    for (std::size_t c = 0; c < cells.size(); ++c)
        cells[c] = documentSearchCell(columns[qsizetype(c)].label, row, owner);
    return cells;
}

DocumentSearchCells documentSearchFolded(const DocumentSearchCells &cells)
{
    DocumentSearchCells folded;
    for (std::size_t c = 0; c < cells.size(); ++c)
        folded[c] = cells[c].toLower();
    return folded;
}

QList<qsizetype> documentSearchOrder(const RowList &rows, const DocumentSearchSort &sort,
                                     const DocumentSearchCellText &owner)
{
    // Starts as the positions 0, 1, 2 and so on, which is also the result when no column is
    // chosen.
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (!sort.column)
        return order;
    const QString &label = *sort.column;
    // Numeric columns compare by value, so 9 comes before 10; as texts "10" would come first.
    const bool numeric = label == u"Documento" || label.startsWith(u"Valor ");
    // Each key read once, not once per comparison.
    QList<double> numbers(numeric ? rows.size() : 0);
    QStringList texts(numeric ? 0 : rows.size());
    for (qsizetype at = 0; at < rows.size(); ++at) {
        const QString key = _sortText(label, rows[at], owner);
        if (numeric)
            numbers[at] = _number(key);
        else
            texts[at] = key.toLower();
    }
    const bool ascending = sort.ascending;
    // Descending order flips the comparison instead of reversing the result, so rows with equal
    // keys keep their received order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int compared = numeric ? (numbers[a] < numbers[b]       ? -1
                                            : numbers[b] < numbers[a] ? 1
                                                                      : 0)
                                     : texts[a].compare(texts[b]);
        return ascending ? compared < 0 : compared > 0;
    });
    return order;
}

QList<qsizetype> documentSearchFiltered(const QList<qsizetype> &order, const QList<DocumentSearchCells> &folded,
                                        const QString &filter)
{
    // With no filter `folded` is not read, so it may be empty; otherwise it needs an entry for
    // every position in `order`.
    if (filter.isEmpty())
        return order;
    // The cells are already lower case, so lowering the filter too makes the match ignore case.
    const QString wanted = filter.toLower();
    QList<qsizetype> kept;
    kept.reserve(order.size());
    for (const qsizetype at : order) {
        const DocumentSearchCells &cells = folded[at];
        if (std::any_of(cells.begin(), cells.end(), [&wanted](const QString &cell) { return cell.contains(wanted); }))
            kept.append(at);
    }
    return kept;
}

QList<qsizetype> documentSearchKept(const RowList &rows, const QString &filter, const DocumentSearchSort &sort,
                                    const DocumentSearchCellText &owner)
{
    // Does the whole chain in one call and folds every row each time; the grid keeps the folded
    // texts between calls instead.
    QList<DocumentSearchCells> folded;
    folded.reserve(rows.size());
    for (const Row &row : rows)
        folded.append(documentSearchFolded(documentSearchCells(row, owner)));
    return documentSearchFiltered(documentSearchOrder(rows, sort, owner), folded, filter);
}

DocumentSearchPage documentSearchPage(qsizetype kept, int pageSize, int page)
{
    if (pageSize <= 0)
        return {1, 0, 0, kept};
    // Rounds up, with at least one page even when nothing is kept. For 25 rows at 10 per page, (25
    // + 9) / 10 gives 3 pages; asking for page 7 shows page 2, positions 20 up to but not
    // including 25. The upper limit keeps the count within an int.
    const qsizetype pages = std::clamp<qsizetype>((kept + pageSize - 1) / pageSize, 1, 1000000000);
    const int shown = int(std::clamp<qsizetype>(page, 0, pages - 1));
    const qsizetype first = std::min<qsizetype>(qsizetype(shown) * pageSize, kept);
    return {int(pages), shown, first, std::min<qsizetype>(first + pageSize, kept)};
}
