/*
 * Plays a folder's images as camera frames. The constructor loads them all, and start() or a
 * caller drives step(), which emits the image at _shown; showNext() only moves that index, so the
 * new image appears with the next step().
 */
#include "platform/virtual_camera.h"

#include <QDir>
#include <QTimer>

QString VirtualCamera::configuredPath()
{
    return qEnvironmentVariable("BREVANT_VIRTUAL_CAMERA").trimmed();
}

VirtualCamera::VirtualCamera(const QString &folder, int frameIntervalMs, int framesPerImage, QObject *parent)
    : QObject(parent), _framesPerImage(qMax(0, framesPerImage))
{
    const QStringList names = QDir(folder).entryList(
        {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp")},
        QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QImage image(QDir(folder).filePath(name));
        // Files that do not decode are left out, so isEmpty() can be true for a folder with
        // matching names.
        if (!image.isNull())
            _images.append(image);
    }
    if (frameIntervalMs > 0) {
        _timer = new QTimer(this);
        _timer->setInterval(frameIntervalMs);
        connect(_timer, &QTimer::timeout, this, &VirtualCamera::step);
    }
}

void VirtualCamera::start()
{
    if (_timer && !_images.isEmpty())
        _timer->start();
}

void VirtualCamera::step()
{
    if (_images.isEmpty())
        return;
    // With _framesPerImage 3, three calls emit the first image and the fourth turns before
    // emitting.
    if (_framesPerImage > 0 && _sent == _framesPerImage) {
        _shown = (_shown + 1) % _images.size();
        _sent = 0;
    }
    ++_sent;
    Q_EMIT frame(_images.at(_shown));
}

bool VirtualCamera::showNext()
{
    if (_images.size() < 2)
        return false;
    _shown = (_shown + 1) % _images.size();
    _sent = 0;
    return true;
}
