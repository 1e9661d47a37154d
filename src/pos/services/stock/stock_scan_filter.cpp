/*
 * Picks the newly seen code out of each camera frame or typed read, comparing it with the previous
 * frame.
 */
#include "pos/services/stock/stock_scan_filter.h"

std::optional<QString> StockScanFilter::accept(const BarcodeRead &read)
{
    QSet<QString> seen;
    std::optional<QString> accepted;
    for (const QString &raw : read.codes) {
        const QString code = raw.trimmed();
        if (code.isEmpty())
            continue;
        // The loop goes on after a code is accepted, because the whole frame has to be remembered
        // for the next comparison.
        seen.insert(code);
        if (!accepted && (read.typed || !_lastFrame.contains(code)))
            accepted = code;
    }
    // A typed read leaves the remembered frame alone, so a code still in view is not counted
    // again.
    if (!read.typed)
        _lastFrame = seen;
    return accepted;
}
