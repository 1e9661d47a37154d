#pragma once

#include "platform/barcode_decoder.h"
#include "platform/barcode_scanner.h"

#include <QImage>
#include <QPointer>
#include <functional>

class CameraEngine;
class VirtualCamera;

// Milliseconds on a steady clock; tests hand in one they move by hand.
using ScanClock = std::function<qint64()>;
ScanClock systemScanClock();

// The camera barcode scanner: frames from the device's camera (back cameras
// first) or from the virtual camera, each decoded on a worker thread, one
// frame at a time, for the formats it was made with. A frame whose codes
// read becomes a read(); after one, frames are skipped for 250 ms. Camera
// failures change the status and never stop the page that shows it.
class CameraBarcodeScanner : public BarcodeScanner {
    Q_OBJECT
public:
    static constexpr qint64 detectionIntervalMs = 250;

    enum class Status { stopped, running, noCamera, failed };

    explicit CameraBarcodeScanner(BarcodeFormats formats, QObject *parent = nullptr);
    ~CameraBarcodeScanner() override;

    BarcodeFormats formats() const { return _formats; }
    void setClock(ScanClock clock) { _clock = std::move(clock); }

    // The virtual camera when BREVANT_VIRTUAL_CAMERA names a folder or a
    // video file, else the device's first camera.
    void start();
    // Frames from this virtual camera (owned from now on) instead.
    void start(VirtualCamera *camera);
    void stop();

    Status status() const { return _status; }
    // Why the camera failed, as the platform said it.
    QString failure() const { return _failure; }
    // False when there is no camera or it has no torch.
    bool toggleTorch();
    bool torchOn() const { return _torch; }
    // The next camera (the virtual camera's next picture); false when there
    // is no other.
    bool switchCamera();
    // A frame is being decoded.
    bool decoding() const { return _decoding; }

Q_SIGNALS:
    void statusChanged();
    // Each frame, for the preview.
    void frameShown(const QImage &frame);
    // A frame was decoded, codes or not.
    void decoded();

private:
    void _openCamera(CameraEngine *engine, int index);
    void _onFrame(const QImage &frame);
    void _onDecoded(const QStringList &codes);
    void _setStatus(Status status, const QString &failure = {});

    BarcodeFormats _formats;
    ScanClock _clock;
    QPointer<QObject> _source;
    bool _device = false; // the source is a camera of the device
    int _cameraIndex = 0;
    bool _torch = false;
    Status _status = Status::stopped;
    QString _failure;
    bool _decoding = false;
    std::optional<qint64> _lastDetection;
};
