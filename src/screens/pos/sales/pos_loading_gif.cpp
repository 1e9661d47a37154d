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
    connect(_movie, &QMovie::frameChanged, this, [this] { update(); });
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

void PosLoadingGif::paintEvent(QPaintEvent *)
{
    const QPixmap frame = _movie->currentPixmap();
    if (frame.isNull())
        return;
    // Fitted into the square, the square centred in the widget.
    const double side = qMin(_size, double(qMin(width(), height())));
    QSizeF fitted = QSizeF(frame.size()).scaled(side, side, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_opacity);
    painter.drawPixmap(target, frame, QRectF(frame.rect()));
}
