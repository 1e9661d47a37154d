#pragma once

#include "platform/barcode_scanner.h"

#include <QMetaType>
#include <QSet>
#include <QString>
#include <optional>

// A code read on a scan page with the quantity typed there.
struct StockScanResult {
    QString code;
    QString quantity;

    bool operator==(const StockScanResult &other) const = default;
};
Q_DECLARE_METATYPE(StockScanResult)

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
