/*
 * Turns a text into a barcode image by having ZXing encode it twice, at its smallest size and at
 * the requested one. The ratio of the two widths gives the pixels per bar, which sets the white
 * margin around the code. An encoding error comes back as a null image instead of an exception.
 */
#include "barcode_picture.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <exception>

namespace {

ZXing::BarcodeFormat _zxing(BarcodeFormat format)
{
    switch (format) {
    case BarcodeFormat::ean13: return ZXing::BarcodeFormat::EAN13;
    case BarcodeFormat::ean8: return ZXing::BarcodeFormat::EAN8;
    case BarcodeFormat::code39: return ZXing::BarcodeFormat::Code39;
    case BarcodeFormat::code128: return ZXing::BarcodeFormat::Code128;
    case BarcodeFormat::upcA: return ZXing::BarcodeFormat::UPCA;
    case BarcodeFormat::upcE: return ZXing::BarcodeFormat::UPCE;
    case BarcodeFormat::qrCode: return ZXing::BarcodeFormat::QRCode;
    }
    return ZXing::BarcodeFormat::None;
}

} // namespace

QImage BarcodePicture::draw(BarcodeFormat format, const QString &text, QSize size)
{
    ZXing::BitMatrix bits;
    ZXing::BitMatrix natural;
    try {
        // Without ZXing's own margin the widths measure the code alone, which the ratio below
        // relies on.
        const ZXing::MultiFormatWriter writer = ZXing::MultiFormatWriter(_zxing(format)).setMargin(0);
        natural = writer.encode(text.toStdString(), 1, 1);
        bits = writer.encode(text.toStdString(), size.width(), size.height());
    } catch (const std::exception &) {
        return {};
    }
    // A reader wants a quiet zone of ten bars (four modules of a QR code)
    // around the code, whatever its scale.
    const int module = qMax(1, bits.width() / qMax(1, natural.width()));
    // An EAN-13 code has 95 modules: asked for at 380 x 180 it gets 4 pixels a bar and a margin of
    // 40, so the paper grows to 460 x 260.
    const int quiet = module * (format == BarcodeFormat::qrCode ? 4 : 10);
    const QSize needed(bits.width() + 2 * quiet, bits.height() + 2 * quiet);
    QImage image(size.expandedTo(needed), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    const int left = (image.width() - bits.width()) / 2;
    const int top = (image.height() - bits.height()) / 2;
    for (int row = 0; row < bits.height(); ++row) {
        uchar *line = image.scanLine(top + row);
        for (int column = 0; column < bits.width(); ++column) {
            if (bits.get(column, row))
                line[left + column] = 0;
        }
    }
    return image;
}
