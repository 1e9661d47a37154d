/*
 * Paints the latest camera image scaled to cover the widget, with a rounded outline centred over
 * it; showFrame() stores the image and paintEvent() draws it later.
 */
#include "widgets/camera_preview.h"

#include "widgets/bv_look.h"

#include <QPainter>

CameraPreview::CameraPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraPreview"));
    // paintEvent() must therefore fill the whole widget itself, as Qt no longer clears it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(frameSize + QSize(40, 40));
}

void CameraPreview::showFrame(const QImage &frame)
{
    _frame = frame;
    update();
}

QRect CameraPreview::frameRect() const
{
    QRect frame(QPoint(), frameSize);
    frame.moveCenter(rect().center());
    return frame;
}

void CameraPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BvLook::Colour::cameraPage);
    if (!_frame.isNull()) {
        // A 640 by 480 image in a 400 by 400 widget becomes 533 by 400, losing about 66 pixels per
        // side.
        const QSize shown = _frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        QRect target(QPoint(), shown);
        target.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, _frame);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BvLook::Colour::cameraFrame, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(frameRect()).adjusted(1, 1, -1, -1), 12, 12);
}
