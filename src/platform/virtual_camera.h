#pragma once

#include <QImage>
#include <QList>
#include <QObject>

class QTimer;

// A camera made of the images in a folder, shown one after the other in the
// order of their names and then again from the first, each for a while.
// The demo points the program at one; tests step it by hand.
class VirtualCamera : public QObject {
    Q_OBJECT
public:
    // The folder or video file BREVANT_VIRTUAL_CAMERA names, or empty.
    static QString configuredPath();

    // The PNG, JPEG and BMP images of `folder`. With a positive
    // `frameIntervalMs` a frame comes that often once started; with 0 only
    // step() brings one.
    explicit VirtualCamera(const QString &folder, int frameIntervalMs = 100, int framesPerImage = 10,
                           QObject *parent = nullptr);

    bool isEmpty() const { return _images.isEmpty(); }
    void start();
    // Hands over the next frame now.
    void step();

Q_SIGNALS:
    void frame(const QImage &image);

private:
    QList<QImage> _images;
    QTimer *_timer = nullptr;
    int _framesPerImage;
    int _sent = 0;
};
