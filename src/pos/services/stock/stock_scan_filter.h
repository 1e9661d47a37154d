#pragma once

#include "platform/barcode_scanner.h"

#include <QSet>
#include <QString>
#include <optional>

// Which reads count as a new scan. A typed read always does. A code that
// stays in view counts once: it counts again only after a frame without it.
class StockScanFilter {
public:
    // The code the read brings, trimmed: the first non-blank code of the
    // frame that the previous frame did not hold; nothing when there is none.
    std::optional<QString> accept(const BarcodeRead &read);

private:
    QSet<QString> _lastFrame;
};
