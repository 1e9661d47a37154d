#include "widgets/busy_indicator.h"

#include <QPainter>
#include <QTimer>

BusyIndicator::BusyIndicator(QColor colour, int size, QWidget *parent)
    : QWidget(parent), _colour(colour), _size(size), _timer(new QTimer(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer->setInterval(40);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 24) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = qMax(2.0, _size / 9.0);
    painter.setPen(QPen(_colour, width, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *)
{
    _timer->start();
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    _timer->stop();
}
