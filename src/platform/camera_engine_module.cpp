// The module behind CameraEngine: Qt Multimedia, built as a library of its
// own that uses nothing of the program but the interface.
#include "platform/camera_engine.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>

namespace {

// Back cameras first: they face the article the user holds up.
QList<QCameraDevice> _cameras()
{
    QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    // The sort is stable, so cameras on the same side keep the platform's order: front, back A,
    // back B becomes back A, back B, front. The index given to openCamera counts in this order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const QCameraDevice &a, const QCameraDevice &b) {
        return a.position() == QCameraDevice::BackFace && b.position() != QCameraDevice::BackFace;
    });
    return cameras;
}

// The connection lasts as long as `context`, the object that openCamera or openVideo returns, so
// deleting that object ends the frames. A picture that cannot be converted is skipped.
void _feed(QVideoSink *sink, QObject *context, CameraEngine::FrameSink frame)
{
    QObject::connect(sink, &QVideoSink::videoFrameChanged, context, [frame](const QVideoFrame &video) {
        const QImage image = video.toImage();
        if (!image.isNull())
            frame(image);
    });
}

class QtCameraEngine : public CameraEngine {
public:
    int cameraCount() override { return int(_cameras().size()); }

    QObject *openCamera(int index, FrameSink frame, FailureSink failed) override
    {
        const QList<QCameraDevice> cameras = _cameras();
        auto *session = new QMediaCaptureSession;
        // The list was read anew, so a camera counted earlier may be gone. The failure is reported
        // before the return, and the caller still gets an object to own.
        if (index < 0 || index >= cameras.size()) {
            failed(QStringLiteral("no camera"));
            return session;
        }
        auto *camera = new QCamera(cameras.at(index), session);
        // setTorch finds the camera again by this name.
        camera->setObjectName(QStringLiteral("camera"));
        auto *sink = new QVideoSink(session);
        session->setCamera(camera);
        session->setVideoSink(sink);
        _feed(sink, session, std::move(frame));
        QObject::connect(camera, &QCamera::errorOccurred, session,
                         [failed](QCamera::Error, const QString &reason) { failed(reason); });
        // Started last, so that the first frame and the first error already find their
        // connections.
        camera->start();
        return session;
    }

    QObject *openVideo(const QString &path, FrameSink frame, FailureSink failed) override
    {
        auto *player = new QMediaPlayer;
        auto *sink = new QVideoSink(player);
        player->setVideoSink(sink);
        player->setLoops(QMediaPlayer::Infinite);
        _feed(sink, player, std::move(frame));
        QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                         [failed](QMediaPlayer::Error, const QString &reason) { failed(reason); });
        player->setSource(QUrl::fromLocalFile(path));
        player->play();
        return player;
    }

    // A video player holds no camera of that name, so the answer for it is false.
    bool setTorch(QObject *opened, bool on) override
    {
        auto *camera = opened ? opened->findChild<QCamera *>(QStringLiteral("camera")) : nullptr;
        if (!camera || !camera->isTorchModeSupported(QCamera::TorchOn))
            return false;
        camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
        return true;
    }
};

} // namespace

// C linkage keeps the exported name as written, so that CameraEngine::instance() can look it up as
// text. The engine is a static of the module, so callers must not delete it.
extern "C" Q_DECL_EXPORT CameraEngine *brevantCameraEngine()
{
    static QtCameraEngine engine;
    return &engine;
}
