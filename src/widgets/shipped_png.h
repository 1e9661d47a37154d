#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A PNG shipped with the program (a ":/assets/..." resource), read by Qt's
// own PNG reader. A reader left to find the format itself first offers the
// file to every image plugin, loading each of them (SVG, GIF, JPEG, ...):
// at start-up that cost more than the image. A null image when the file is
// missing or not a PNG.
namespace ShippedPng {

// Scaled as it is decoded when `scaledSize` is valid.
QImage read(const QString &path, QSize scaledSize = QSize());

} // namespace ShippedPng
