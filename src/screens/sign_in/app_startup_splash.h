#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QMovie;

// The start-up splash: the art filling the screen, the title on a light
// band, and the turning animation in the centre.
//
// The art is a large picture: it is decoded only a little after the splash
// has shown its first frame (which paints the art's own sky instead), at
// the size it is shown in; the animation starts then too. A start that is
// over by then decodes neither.
class AppStartupSplash : public QWidget {
    Q_OBJECT
public:
    explicit AppStartupSplash(QString title, QWidget *parent = nullptr);
    const QString &title() const { return _title; }
    // Whether the art has been decoded, for the size it was decoded for.
    bool hasArt() const { return !_art.isNull(); }
    bool animating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _loadArt();
    void _startAnimation();

    QString _title;
    QPixmap _art;
    bool _artPending = false;
    QLabel *_animation;
    QMovie *_movie = nullptr; // made when the animation first starts
};
