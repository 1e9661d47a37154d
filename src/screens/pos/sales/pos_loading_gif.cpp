#include "screens/pos/sales/pos_loading_gif.h"

#include <QMovie>
#include <QPainter>

PosLoadingGif::PosLoadingGif(double size, double opacity, bool gapless, QWidget *parent)
    : QWidget(parent), _size(size), _opacity(opacity),
      _movie(new QMovie(QStringLiteral(":/assets/classic/pos_loading_paga.gif"), {}, this))
{
    setObjectName(QStringLiteral("posLoadingGif"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    if (gapless)
        _movie->setCacheMode(QMovie::CacheAll);
    // A new frame repaints its square only: the overlay lies over a whole
    // page, and repainting all of it each frame held the event loop (and the
    // replies it reads) back.
    connect(_movie, &QMovie::frameChanged, this, [this] { update(_frameRect()); });
}

bool PosLoadingGif::isPlaying() const
{
    return _movie->state() == QMovie::Running;
}

QSize PosLoadingGif::sizeHint() const
{
    const int side = qRound(_size);
    return {side, side};
}

void PosLoadingGif::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _movie->start();
}

void PosLoadingGif::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _movie->stop();
}

QRectF PosLoadingGif::_target(QSizeF frame) const
{
    // Fitted into the square, the square centred in the widget.
    const double side = qMin(_size, double(qMin(width(), height())));
    const QSizeF fitted = frame.scaled(side, side, Qt::KeepAspectRatio);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

QRect PosLoadingGif::_frameRect() const
{
    const QPixmap frame = _movie->currentPixmap();
    if (frame.isNull())
        return rect();
    // A pixel around it for the smoothed edge.
    return _target(QSizeF(frame.size())).toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

void PosLoadingGif::paintEvent(QPaintEvent *)
{
    const QPixmap frame = _movie->currentPixmap();
    if (frame.isNull())
        return;
    const QRectF target = _target(QSizeF(frame.size()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_opacity);
    painter.drawPixmap(target, frame, QRectF(frame.rect()));
}
