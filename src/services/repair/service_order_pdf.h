#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>

// The printed service order: the picture of the sheet on one A4 portrait
// page, centred within margins of 6 mm and scaled to fit with its
// proportions kept; a sheet is never split over pages.
namespace ServiceOrderPdf {

// Where the picture lands on the page, in points.
QRectF placement(const QSizeF &picture);
// Throws std::runtime_error for a picture without data.
QByteArray write(const QImage &picture);

} // namespace ServiceOrderPdf
