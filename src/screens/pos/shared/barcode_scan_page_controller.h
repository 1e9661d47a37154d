#pragma once

#include "platform/camera_barcode_scanner.h"
#include "pos/services/stock/stock_scan_filter.h"

#include <QObject>
#include <QString>
#include <optional>

class VirtualCamera;

// The rules of the two camera pages, without their windows. The stock page
// reads a code with the quantity typed on it, once (the page closes) or
// continuously (each new code is handed on and the page stays); the shared
// screen closes with the first code. Both show what the camera cannot do
// and offer the keyboard-like reader when there is no camera.
class BarcodeScanPageController : public QObject {
    Q_OBJECT
public:
    enum class Kind { stock, shared };
    // The same code again is a new read only after this long.
    static constexpr qint64 repeatMs = 1200;

    static BarcodeFormats formats(Kind kind);

    explicit BarcodeScanPageController(Kind kind, QObject *parent = nullptr);
    ~BarcodeScanPageController() override;

    Kind kind() const { return _kind; }
    CameraBarcodeScanner *scanner() const { return _scanner; }
    // The clock of the repeat rule and of the scanner's detection interval.
    void setClock(ScanClock clock);

    // The camera (or the configured virtual camera), or this virtual camera.
    void start();
    void start(VirtualCamera *camera);

    // ---- Stock page ----------------------------------------------------------
    QString quantityText() const { return _quantityText; }
    void setQuantityText(const QString &text) { _quantityText = text; }
    // The field as a quantity: "," read as ".", whole numbers without
    // decimals, "1" for what is no number above 0.
    QString quantity() const;
    bool continuous() const { return _continuous; }
    void setContinuous(bool on);
    QString lastReadMessage() const { return _lastReadMessage; }
    // The result the stock page closed with.
    const std::optional<StockScanResult> &result() const { return _result; }

    // ---- Shared screen -------------------------------------------------------
    // The code the screen closed with, trimmed.
    const std::optional<QString> &code() const { return _code; }

    // ---- Camera ----------------------------------------------------------------
    // The page is closing (or closed): later detections are ignored.
    bool closing() const { return _closing; }
    // No camera, or it failed: the page says so and offers the reader.
    bool cameraMissing() const;
    // What the page says about the camera, in the user's language.
    QString cameraMessage() const { return _cameraMessage; }
    void toggleTorch();
    void switchCamera();
    // The user chose the keyboard-like reader: the page closes for it.
    void useKeyboardReader();
    bool keyboardAsked() const { return _keyboardAsked; }

    // A detection: the codes of one frame.
    void onDetect(const BarcodeRead &read);

Q_SIGNALS:
    void changed();
    // A code read in continuous mode.
    void scanned(const StockScanResult &result);
    // The page closes: see result(), code() and keyboardAsked().
    void closeRequested();

private:
    void _onStatus();
    void _close();

    Kind _kind;
    CameraBarcodeScanner *_scanner;
    ScanClock _clock;
    QString _quantityText = QStringLiteral("1");
    bool _continuous = true;
    bool _closing = false;
    bool _keyboardAsked = false;
    std::optional<QString> _lastCode;
    std::optional<qint64> _lastReadAt;
    QString _lastReadMessage;
    QString _cameraMessage;
    std::optional<StockScanResult> _result;
    std::optional<QString> _code;
};
