/*
 * Decodes one image with the format fixed to PNG, optionally scaling it during the read.
 */
#include "widgets/shipped_png.h"

#include <QImageReader>

QImage ShippedPng::read(const QString &path, QSize scaledSize)
{
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read();
}
