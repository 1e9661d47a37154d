// The module behind QrEncoderEngine: libqrencode, built as a library of its
// own that uses nothing of the program but the interface.
#include "platform/qr_encoder_engine.h"

#include <memory>
#include <qrencode.h>

namespace {

class LibQrEncoder : public QrEncoderEngine {
public:
    QByteArray encode(const QByteArray &data, int &width) override
    {
        width = 0;
        std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                              QR_ECLEVEL_L),
            &QRcode_free);
        if (!code)
            return {};
        QByteArray modules(qsizetype(code->width) * code->width, char(0));
        for (qsizetype i = 0; i < modules.size(); ++i)
            modules[i] = char(code->data[i] & 1);
        width = code->width;
        return modules;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT QrEncoderEngine *brevantQrEncoder()
{
    static LibQrEncoder engine;
    return &engine;
}
