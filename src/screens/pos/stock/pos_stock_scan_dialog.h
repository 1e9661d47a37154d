#pragma once

#include "pos/services/stock/stock_scan_filter.h"
#include "screens/pos/sales/pos_scan_field_dialog.h"

#include <QString>
#include <optional>

class BarcodeScanner;
class KeyboardBarcodeScanner;
class QCheckBox;
class QLabel;
class QLineEdit;

// The stock terminal's scan page for barcode readers that type like a
// keyboard: each code ended with Enter is one read. With "Leitura contínua"
// every new code is handed on at once and the page stays; otherwise the
// first code closes it with its result. Reads can come from another source
// (a camera) through setScanner().
class PosStockScanDialog : public PosScanFieldDialog {
    Q_OBJECT
public:
    explicit PosStockScanDialog(QWidget *parent = nullptr);

    // Reads from `scanner` too (not owned).
    void setScanner(BarcodeScanner *scanner);
    // The code that closed the page in single reading.
    const std::optional<StockScanResult> &result() const { return _result; }

    QLineEdit *codeField() const { return _code; }
    QLineEdit *quantityField() const { return _quantity; }
    QCheckBox *continuousBox() const { return _continuous; }
    QString lastReadMessage() const;

Q_SIGNALS:
    // A code read in continuous mode.
    void scanned(const StockScanResult &result);

private:
    void _onRead(const BarcodeRead &read);

    StockScanFilter _filter;
    KeyboardBarcodeScanner *_keyboard;
    QLineEdit *_code;
    QLineEdit *_quantity;
    QCheckBox *_continuous;
    QLabel *_lastRead;
    std::optional<StockScanResult> _result;
    bool _closing = false;
};
