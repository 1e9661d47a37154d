#pragma once

#include <QWidget>

class QMovie;

// The point of sale's busy animation, centred and scaled into a square of
// the given size at the given opacity, playing on and on. It never takes
// touches, so it can lie over a page.
class PosLoadingGif : public QWidget {
    Q_OBJECT
public:
    // `gapless`: frames are kept, so a new round starts without a pause.
    explicit PosLoadingGif(double size = 430, double opacity = 0.8, bool gapless = true, QWidget *parent = nullptr);

    double size() const { return _size; }
    double opacity() const { return _opacity; }
    bool isPlaying() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Where a frame of `frame`'s size is drawn.
    QRectF _target(QSizeF frame) const;
    // What the current frame covers.
    QRect _frameRect() const;

    double _size;
    double _opacity;
    QMovie *_movie;
};
