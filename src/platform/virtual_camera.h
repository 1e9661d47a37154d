#pragma once

#include <QImage>
#include <QList>
#include <QObject>

class QTimer;

// A camera made of the images in a folder, in the order of their names. It
// keeps showing one until it is turned to the next (showNext(), which the
// pages' "Trocar câmara" does), as a camera held over one code would; or,
// given a number of frames per image, moves on by itself after that many
// and starts again from the first. The demo points the program at one;
// tests step it by hand.
class VirtualCamera : public QObject {
    Q_OBJECT
public:
    // The folder or video file BREVANT_VIRTUAL_CAMERA names, or empty.
    static QString configuredPath();

    // The PNG, JPEG and BMP images of `folder`. With a positive
    // `frameIntervalMs` a frame comes that often once started; with 0 only
    // step() brings one. With 0 `framesPerImage` an image is shown until
    // showNext().
    explicit VirtualCamera(const QString &folder, int frameIntervalMs = 100, int framesPerImage = 0,
                           QObject *parent = nullptr);

    bool isEmpty() const { return _images.isEmpty(); }
    void start();
    // Hands over the next frame now.
    void step();
    // Turns to the next image (after the last, the first); false when there
    // is no other.
    bool showNext();

Q_SIGNALS:
    void frame(const QImage &image);

private:
    QList<QImage> _images;
    QTimer *_timer = nullptr;
    int _framesPerImage; // 0: until showNext()
    int _sent = 0; // frames of the image shown
    qsizetype _shown = 0;
};
