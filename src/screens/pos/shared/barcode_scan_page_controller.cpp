/*
 * Turns camera detections into the outcome of a scan page. Scanner reads arrive in onDetect, which
 * picks a code and then either closes the page or, in continuous stock mode, reports it and goes
 * on. Status changes and failed camera actions become messages, announced through changed(). Each
 * way of closing stores its outcome first and then goes through _close, so listeners to
 * closeRequested find it ready.
 */
#include "screens/pos/shared/barcode_scan_page_controller.h"

#include "platform/virtual_camera.h"
#include "pos/services/stock/stock_replies.h"
#include "texts/pos_text.h"

namespace {

QString _literal(const char *portuguese)
{
    return PosText::current().literal(QString::fromUtf8(portuguese));
}

} // namespace

// Five linear formats are common to both pages; the stock page adds QR codes, the shared one
// EAN-8.
BarcodeFormats BarcodeScanPageController::formats(Kind kind)
{
    const BarcodeFormats common = BarcodeFormat::ean13 | BarcodeFormat::code39 | BarcodeFormat::code128
                                  | BarcodeFormat::upcA | BarcodeFormat::upcE;
    return kind == Kind::stock ? common | BarcodeFormat::qrCode : common | BarcodeFormat::ean8;
}

BarcodeScanPageController::BarcodeScanPageController(Kind kind, QObject *parent)
    : QObject(parent), _kind(kind), _scanner(new CameraBarcodeScanner(formats(kind), this)), _clock(systemScanClock())
{
    connect(_scanner, &BarcodeScanner::read, this, &BarcodeScanPageController::onDetect);
    connect(_scanner, &CameraBarcodeScanner::statusChanged, this, &BarcodeScanPageController::_onStatus);
}

BarcodeScanPageController::~BarcodeScanPageController() = default;

void BarcodeScanPageController::setClock(ScanClock clock)
{
    // Copied first and moved second, so both hold the same clock; the other order would leave
    // _clock with a moved-from function.
    _clock = clock;
    _scanner->setClock(std::move(clock));
}

void BarcodeScanPageController::start()
{
    _scanner->start();
}

void BarcodeScanPageController::start(VirtualCamera *camera)
{
    _scanner->start(camera);
}

QString BarcodeScanPageController::quantity() const
{
    return StockReplies::scanQuantity(_quantityText);
}

void BarcodeScanPageController::setContinuous(bool on)
{
    _continuous = on;
    Q_EMIT changed();
}

bool BarcodeScanPageController::cameraMissing() const
{
    return _scanner->status() == CameraBarcodeScanner::Status::noCamera
           || _scanner->status() == CameraBarcodeScanner::Status::failed;
}

void BarcodeScanPageController::toggleTorch()
{
    // A refused request leaves a message that stays until another replaces it or the scanner's
    // status changes.
    if (!_scanner->toggleTorch()) {
        _cameraMessage = cameraMissing() ? _literal("Nenhuma câmara disponível.")
                                         : _literal("Esta câmara não tem flash.");
        Q_EMIT changed();
    }
}

void BarcodeScanPageController::switchCamera()
{
    if (!_scanner->switchCamera()) {
        _cameraMessage = cameraMissing() ? _literal("Nenhuma câmara disponível.")
                                         : _literal("Não há outra câmara.");
        Q_EMIT changed();
    }
}

void BarcodeScanPageController::useKeyboardReader()
{
    if (_closing)
        return;
    // Set before _close, whose signal makes listeners look at it.
    _keyboardAsked = true;
    _close();
}

void BarcodeScanPageController::onDetect(const BarcodeRead &read)
{
    if (_closing)
        return;
    QString code;
    // Takes the first code that is not blank: " " and " 123 " in one frame give "123".
    for (const QString &raw : read.codes) {
        code = raw.trimmed();
        if (!code.isEmpty())
            break;
    }
    if (code.isEmpty())
        return;
    if (_kind == Kind::shared) {
        _code = code;
        _close();
        return;
    }
    // A code held in front of the camera counts again every 1.2 s; ignored
    // repeats do not move the time of the last accepted read.
    const qint64 now = _clock();
    // With a read accepted at 1000 ms, the same code is ignored at 2000 and accepted at 2200. Just
    // the last code is remembered, so a different one passes at once.
    if (_lastCode == code && _lastReadAt && now - *_lastReadAt < repeatMs)
        return;
    // The quantity is taken at the moment of the read, so later typing does not alter this result.
    const StockScanResult result{code, quantity()};
    _lastCode = code;
    _lastReadAt = now;
    if (_continuous) {
        // The message is set before the signals, so a page refreshing on changed() already shows
        // this read.
        _lastReadMessage = _literal("Lido ") + result.code + _literal(" · qtd. ") + result.quantity;
        Q_EMIT changed();
        Q_EMIT scanned(result);
        return;
    }
    _result = result;
    _close();
}

void BarcodeScanPageController::_onStatus()
{
    switch (_scanner->status()) {
    case CameraBarcodeScanner::Status::noCamera:
        _cameraMessage = _literal("Nenhuma câmara disponível.");
        break;
    case CameraBarcodeScanner::Status::failed:
        _cameraMessage = _literal("A câmara deixou de responder.");
        break;
    default:
        _cameraMessage.clear();
        break;
    }
    Q_EMIT changed();
}

// _closing goes first, so detections arriving while the camera stops are dropped and changed()
// already reports the page as closing. Both callers return early once it is set, which keeps
// closeRequested to a single emission.
void BarcodeScanPageController::_close()
{
    _closing = true;
    _scanner->stop();
    Q_EMIT changed();
    Q_EMIT closeRequested();
}
