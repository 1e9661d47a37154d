#pragma once

#include "screens/pos/shared/camera_scan_page.h"

class QLineEdit;
class QPushButton;

// The stock terminal's camera page: "Ler artigo", "Sair", a quantity typed
// on the page and the "Leitura contínua" chip, filled and ticked while on,
// with a line under it saying what reading will do. In continuous reading
// each new code is handed on (scanned()) and the page stays; otherwise the
// first code closes it with its result (controller()->result()).
class StockBarcodeScannerPage : public CameraScanPage {
    Q_OBJECT
public:
    explicit StockBarcodeScannerPage(QWidget *parent = nullptr);

    QLineEdit *quantityField() const { return _quantity; }
    QPushButton *continuousChip() const { return _continuous; }
    QPushButton *exitButton() const { return _exit; }
    QLabel *lastReadLabel() const { return _lastRead; }
    QLabel *readingHint() const { return _readingHint; }

private:
    void _refresh();

    QPushButton *_exit;
    QLineEdit *_quantity;
    QPushButton *_continuous;
    QLabel *_readingHint;
    QLabel *_lastRead;
};
