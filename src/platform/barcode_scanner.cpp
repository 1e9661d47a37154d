/*
 * Turns each submitted text into one read marked as typed.
 */
#include "platform/barcode_scanner.h"

BarcodeScanner::~BarcodeScanner() = default;

void KeyboardBarcodeScanner::submit(const QString &typed)
{
    Q_EMIT read({{typed}, true});
}
