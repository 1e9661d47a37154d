#pragma once

#include <QString>
#include <functional>

class QImage;
class QObject;

// Qt Multimedia, reached only through this interface: it lives in a module
// of its own, opened the first time a camera page starts, so the program
// starts without loading it. The module uses Qt alone.
class CameraEngine {
public:
    using FrameSink = std::function<void(const QImage &frame)>;
    using FailureSink = std::function<void(const QString &reason)>;

    virtual ~CameraEngine() = default;

    // The cameras of this device.
    virtual int cameraCount() = 0;
    // Starts a camera (0 is the first, back cameras before the others) and
    // hands each frame and each failure over while the returned object
    // lives; the caller owns it and deletes it to stop.
    virtual QObject *openCamera(int index, FrameSink frame, FailureSink failed) = 0;
    // Plays a video file over and over, as if it were a camera.
    virtual QObject *openVideo(const QString &path, FrameSink frame, FailureSink failed) = 0;
    // Turns the torch of an opened camera on or off; false when it has none.
    virtual bool setTorch(QObject *camera, bool on) = 0;

    // The module's engine, opened on the first call; null (with a warning)
    // when the module cannot be opened.
    static CameraEngine *instance();
};
