/*
 * Turns camera pictures into barcode readings: start() picks a source, the source hands its frames
 * to _onFrame, a pool thread decodes them, and _onDecoded reports the codes back on the
 * application's thread. Frames count only while the status is running. The scanner owns its one
 * source, and deleting it is what ends the frames and the callbacks that hold `this`. The
 * _decoding flag lets one decode run at a time and is cleared only when its result comes back.
 */
#include "platform/camera_barcode_scanner.h"

#include "platform/camera_engine.h"
#include "platform/virtual_camera.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThreadPool>

ScanClock systemScanClock()
{
    // The timer is static, so all copies of the clock count from the same first call and their
    // times can be compared.
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return timer.elapsed();
    };
}

CameraBarcodeScanner::CameraBarcodeScanner(BarcodeFormats formats, QObject *parent)
    : BarcodeScanner(parent), _formats(formats), _clock(systemScanClock())
{
}

CameraBarcodeScanner::~CameraBarcodeScanner()
{
    stop();
}

void CameraBarcodeScanner::start()
{
    const QString path = VirtualCamera::configuredPath();
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        start(new VirtualCamera(path));
        return;
    }
    stop();
    CameraEngine *engine = CameraEngine::instance();
    if (!engine) {
        _setStatus(Status::noCamera);
        return;
    }
    if (!path.isEmpty()) {
        _device = false;
        _source = engine->openVideo(
            path, [this](const QImage &frame) { _onFrame(frame); },
            [this](const QString &reason) { _setStatus(Status::failed, reason); });
        // openVideo may report a failure before it returns; the status is then already failed, and
        // only an untouched stopped may become running.
        if (_status == Status::stopped)
            _setStatus(Status::running);
        return;
    }
    if (engine->cameraCount() == 0) {
        _setStatus(Status::noCamera);
        return;
    }
    _openCamera(engine, 0);
}

void CameraBarcodeScanner::start(VirtualCamera *camera)
{
    // The camera handed in must not be the present source, since stop() deletes that one.
    stop();
    camera->setParent(this);
    _source = camera;
    _device = false;
    if (camera->isEmpty()) {
        _setStatus(Status::noCamera);
        return;
    }
    connect(camera, &VirtualCamera::frame, this, &CameraBarcodeScanner::_onFrame);
    _setStatus(Status::running);
    camera->start();
}

void CameraBarcodeScanner::_openCamera(CameraEngine *engine, int index)
{
    delete _source.data();
    _cameraIndex = index;
    _torch = false;
    _device = true;
    // Set without a signal: switchCamera() can arrive here with the status running, and the check
    // below knows a good start only by the status still being stopped. It also makes a newly
    // opened camera announce running again.
    _status = Status::stopped;
    _source = engine->openCamera(
        index, [this](const QImage &frame) { _onFrame(frame); },
        [this](const QString &reason) { _setStatus(Status::failed, reason); });
    if (_status == Status::stopped)
        _setStatus(Status::running);
}

void CameraBarcodeScanner::stop()
{
    delete _source.data();
    _device = false;
    _torch = false;
    _status = Status::stopped;
}

bool CameraBarcodeScanner::toggleTorch()
{
    CameraEngine *engine = _device && _status == Status::running ? CameraEngine::instance() : nullptr;
    if (!engine || !engine->setTorch(_source, !_torch))
        return false;
    _torch = !_torch;
    return true;
}

bool CameraBarcodeScanner::switchCamera()
{
    // The virtual camera turns to its next picture, as a camera turned to
    // another code.
    if (auto *camera = qobject_cast<VirtualCamera *>(_source.data()); camera && _status == Status::running)
        return camera->showNext();
    CameraEngine *engine = _device ? CameraEngine::instance() : nullptr;
    const int count = engine ? engine->cameraCount() : 0;
    if (count < 2)
        return false;
    // With two cameras, index 1 leads to (1 + 1) % 2 = 0, back to the first.
    _openCamera(engine, (_cameraIndex + 1) % count);
    return true;
}

void CameraBarcodeScanner::_onFrame(const QImage &frame)
{
    if (_status != Status::running)
        return;
    Q_EMIT frameShown(frame);
    // One frame at a time, and none for a while after a detection: the
    // interface thread stays free and a code in view is not read 30 times.
    if (_decoding || (_lastDetection && _clock() - *_lastDetection < detectionIntervalMs))
        return;
    _decoding = true;
    // The scanner may be deleted while the worker decodes, so the pointer is tested in the posted
    // call, not on the worker.
    QPointer<CameraBarcodeScanner> self(this);
    const BarcodeFormats formats = _formats;
    QThreadPool::globalInstance()->start([self, frame, formats] {
        const QStringList codes = BarcodeDecoder::decode(frame, formats);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, codes] {
            if (self)
                self->_onDecoded(codes);
        });
    });
}

void CameraBarcodeScanner::_onDecoded(const QStringList &codes)
{
    _decoding = false;
    if (!codes.isEmpty() && _status == Status::running) {
        // After a detection at 1000 ms, frames up to 1249 are only shown; one at 1250 is decoded
        // again.
        _lastDetection = _clock();
        Q_EMIT read({codes, false});
    }
    Q_EMIT decoded();
}

void CameraBarcodeScanner::_setStatus(Status status, const QString &failure)
{
    if (status == Status::failed)
        qWarning("camera: %s", qPrintable(failure));
    // Stored even if the status stays the same, so a second failure replaces the text without a
    // signal.
    _failure = failure;
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged();
}
