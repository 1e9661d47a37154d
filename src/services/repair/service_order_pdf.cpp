#include "services/repair/service_order_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace ServiceOrderPdf {

namespace {

const QMarginsF margins(17.01, 17.01, 17.01, 17.01); // 6 mm, in points

QRectF _printable()
{
    // 210 x 297 mm; QPageSize rounds it to whole points.
    const QSizeF page(210.0 * 72 / 25.4, 297.0 * 72 / 25.4);
    return QRectF(QPointF(0, 0), page).marginsRemoved(margins);
}

} // namespace

QRectF placement(const QSizeF &picture)
{
    const QRectF area = _printable();
    if (picture.isEmpty())
        return {};
    const QSizeF fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.left() + (area.width() - fitted.width()) / 2,
                  area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

QByteArray write(const QImage &picture)
{
    if (picture.isNull() || picture.sizeInBytes() == 0)
        throw std::runtime_error("the sheet's picture is empty");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72); // one unit per point
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture's size in logical pixels: a sheet grabbed at ratio 2
        // keeps its proportions and its sharpness.
        const QSizeF logical = picture.deviceIndependentSize();
        painter.drawImage(placement(logical), picture);
    }
    return bytes;
}

} // namespace ServiceOrderPdf
