#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QMovie;

// The start-up splash: the art filling the screen, the title on a light
// band, and the turning animation in the centre.
class AppStartupSplash : public QWidget {
    Q_OBJECT
public:
    explicit AppStartupSplash(QString title, QWidget *parent = nullptr);
    const QString &title() const { return _title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _title;
    QPixmap _art;
    QLabel *_animation;
    QMovie *_movie;
};
