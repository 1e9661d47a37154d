/*
 * Orders rows by a text or a number taken from them: text goes to sortEntityResults, while numbers
 * are read once per row and sorted with their indices, from which the new list is built.
 */
#include "services/catalog/catalog_result_sort.h"

#include "services/entities/entity_results.h"
#include "support/number_text.h"

#include <algorithm>
#include <optional>

RowList sortCatalogResults(const RowList &rows, bool ascending, bool numeric, const CatalogSortValue &value)
{
    if (!numeric)
        return sortEntityResults(rows, ascending, value);
    struct Keyed {
        std::optional<double> amount;
        qsizetype index;
    };
    QList<Keyed> keyed;
    keyed.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.append({NumberText::readCommaAsPoint(value(rows[i])), i});
    // Two unreadable values compare as equal, which keeps the ordering valid and leaves them in
    // their old order.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed &a, const Keyed &b) {
        if (!a.amount || !b.amount)
            return a.amount.has_value() && !b.amount.has_value();
        return ascending ? *a.amount < *b.amount : *a.amount > *b.amount;
    });
    RowList sorted;
    sorted.reserve(rows.size());
    for (const Keyed &k : keyed)
        sorted.append(rows[k.index]);
    return sorted;
}
