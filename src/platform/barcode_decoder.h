#pragma once

#include <QFlags>
#include <QStringList>

class QImage;

enum class BarcodeFormat {
    ean13 = 0x01,
    ean8 = 0x02,
    code39 = 0x04,
    code128 = 0x08,
    upcA = 0x10,
    upcE = 0x20,
    qrCode = 0x40,
};
Q_DECLARE_FLAGS(BarcodeFormats, BarcodeFormat)
Q_DECLARE_OPERATORS_FOR_FLAGS(BarcodeFormats)

// ZXing-cpp, reached only through this interface: it lives in the camera
// module, opened the first time a frame is decoded, so the program starts
// without loading it. The module uses Qt alone.
class BarcodeDecoderEngine {
public:
    virtual ~BarcodeDecoderEngine() = default;

    // As BarcodeDecoder::decode, for a frame that is not null and formats
    // that are not empty.
    virtual QStringList decode(const QImage &frame, BarcodeFormats formats) = 0;

    // The module's decoder, opened on the first call (from any thread);
    // null (with a warning) when the module cannot be opened.
    static BarcodeDecoderEngine *instance();
};

// Finds the codes of the given formats in one camera frame. Pure CPU work
// with no state: it may run on any thread.
namespace BarcodeDecoder {

// The text of the code found (blank ones included: which one counts is the
// page's rule); at most one per frame. Empty when none reads, and when
// the camera module is missing.
QStringList decode(const QImage &frame, BarcodeFormats formats);

} // namespace BarcodeDecoder
