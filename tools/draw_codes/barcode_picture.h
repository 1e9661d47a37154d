#pragma once

#include "platform/barcode_decoder.h"

#include <QImage>
#include <QString>

// A picture of one code, black on white, drawn with ZXing's writer: for the
// decoder's tests and the demo's virtual camera.
namespace BarcodePicture {

// The code as large as fits in `size` (in whole pixels per bar), in the
// middle of white paper of that size, grown where the quiet zone the code
// needs around it does not fit; null when the text cannot be written in
// that format. A small size gives the smallest picture: one pixel per bar.
QImage draw(BarcodeFormat format, const QString &text, QSize size);

} // namespace BarcodePicture
