// The decoder behind BarcodeDecoderEngine: ZXing-cpp, in the camera module
// so that the program starts without it. Uses nothing of the program but
// the interface.
// Texts as UTF-8 std::string, as the library will give them from now on.
#define ZX_USE_UTF8 1
#include "platform/barcode_decoder.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>

namespace {

ZXing::BarcodeFormats _zxingFormats(BarcodeFormats formats)
{
    ZXing::BarcodeFormats found;
    const std::pair<BarcodeFormat, ZXing::BarcodeFormat> pairs[] = {
        {BarcodeFormat::ean13, ZXing::BarcodeFormat::EAN13},     {BarcodeFormat::ean8, ZXing::BarcodeFormat::EAN8},
        {BarcodeFormat::code39, ZXing::BarcodeFormat::Code39},   {BarcodeFormat::code128, ZXing::BarcodeFormat::Code128},
        {BarcodeFormat::upcA, ZXing::BarcodeFormat::UPCA},       {BarcodeFormat::upcE, ZXing::BarcodeFormat::UPCE},
        {BarcodeFormat::qrCode, ZXing::BarcodeFormat::QRCode},
    };
    for (const auto &[ours, theirs] : pairs) {
        if (formats.testFlag(ours))
            found |= theirs;
    }
    return found;
}

class ZxingDecoderEngine : public BarcodeDecoderEngine {
public:
    QStringList decode(const QImage &frame, BarcodeFormats formats) override;
};

QStringList ZxingDecoderEngine::decode(const QImage &frame, BarcodeFormats formats)
{
    const QImage grey = frame.format() == QImage::Format_Grayscale8 ? frame
                                                                     : frame.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(_zxingFormats(formats));
    // A hand-held phone or a counter camera shows codes at any angle and size.
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // This version of the library aborts on an internal check when it
    // compares two reads of a bar code it found more than once (a frame
    // scaled down, or two copies of one code in view): one symbol, at full
    // size, is what the pages take anyway.
    hints.setTryDownscale(false);
    hints.setMaxNumberOfSymbols(1);
    QStringList codes;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            codes.append(QString::fromStdString(result.text()));
    }
    return codes;
}

} // namespace

extern "C" Q_DECL_EXPORT BarcodeDecoderEngine *brevantBarcodeDecoder()
{
    static ZxingDecoderEngine engine;
    return &engine;
}
