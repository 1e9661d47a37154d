#include "widgets/column_fit.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <numeric>

namespace ColumnFit {

namespace {

// Every column as wide as its text, then the width left shared out towards
// the columns' own widths by how far each is from its own.
QList<int> _grown(const QList<Column> &columns, qint64 spare)
{
    QList<int> widths;
    qint64 wanted = 0;
    for (const Column &column : columns) {
        widths << column.needed;
        wanted += std::max(0, column.preferred - column.needed);
    }
    if (wanted <= spare) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            widths[i] = std::max(columns[i].preferred, columns[i].needed);
        return widths;
    }
    qint64 given = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const qint64 growth = std::max(0, columns[i].preferred - columns[i].needed);
        const qint64 share = growth * spare / wanted;
        widths[i] += int(share);
        given += share;
    }
    // What rounding left over, a pixel each to the columns still short.
    for (qsizetype i = 0; i < columns.size() && given < spare; ++i) {
        if (widths[i] < columns[i].preferred) {
            ++widths[i];
            ++given;
        }
    }
    return widths;
}

// The narrow columns whole, the widest sharing what is left alike.
QList<int> _cut(const QList<Column> &columns, qint64 room)
{
    QList<qsizetype> order(columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&columns](qsizetype a, qsizetype b) { return columns[a].needed < columns[b].needed; });
    QList<int> widths(columns.size(), 0);
    qint64 left = room;
    qsizetype remaining = columns.size();
    qsizetype at = 0;
    for (; at < order.size(); ++at) {
        const qint64 need = columns[order[at]].needed;
        if (need * remaining > left)
            break;
        widths[order[at]] = int(need);
        left -= need;
        --remaining;
    }
    if (remaining == 0)
        return widths;
    const qint64 share = left / remaining;
    qint64 extra = left - share * remaining;
    for (; at < order.size(); ++at) {
        widths[order[at]] = int(share + (extra > 0 ? 1 : 0));
        if (extra > 0)
            --extra;
    }
    return widths;
}

} // namespace

QList<int> widths(const QList<Column> &columns, int room, int least)
{
    const qint64 space = std::max(room, least);
    qint64 needed = 0;
    for (const Column &column : columns)
        needed += column.needed;
    if (needed <= space)
        return _grown(columns, space - needed);
    return _cut(columns, space);
}

int textWidth(const QFontMetrics &metrics, const QString &text, int padding)
{
    // One pixel more: the advance rounds down, and an exact fit elides.
    return metrics.horizontalAdvance(text) + 2 * padding + 1;
}

} // namespace ColumnFit
