#include "widgets/shipped_icon.h"

#include "widgets/shipped_png.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>

QIcon ShippedIcon::icon(const QString &name)
{
    const QDir drawn(QStringLiteral(":/assets/icons/drawn"));
    QIcon icon;
    for (const QString &file : drawn.entryList({name + QStringLiteral("-*.png")}, QDir::Files)) {
        // Only "<name>-<size>.png": "eye-off-16.png" is not a size of "eye".
        const QString size = file.sliced(name.size() + 1).chopped(4);
        bool number = false;
        size.toInt(&number);
        if (!number)
            continue;
        const QImage image = ShippedPng::read(drawn.filePath(file));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        return QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    return icon;
}

QPixmap ShippedIcon::circled(const QString &name, int diameter, int inner, const QColor &fill, qreal ratio)
{
    QPixmap circle(QSize(diameter, diameter) * ratio);
    circle.setDevicePixelRatio(ratio);
    circle.fill(Qt::transparent);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    const int inset = (diameter - inner) / 2;
    icon(name).paint(&painter, QRect(inset, inset, inner, inner));
    return circle;
}
