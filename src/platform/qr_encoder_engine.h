#pragma once

#include <QByteArray>

// libqrencode, reached only through this interface: it lives in a module of
// its own, opened by the first QR code drawn (a receipt's), so the program
// starts without loading it. The module uses Qt alone.
class QrEncoderEngine {
public:
    virtual ~QrEncoderEngine() = default;

    // The modules of the QR code of `data` (error correction L, the version
    // chosen by the data), `width` by `width`, row by row, 1 for a dark
    // module; empty when the data cannot be encoded (too long).
    virtual QByteArray encode(const QByteArray &data, int &width) = 0;

    // The module's encoder, opened on the first call (from any thread);
    // null (with a warning) when the module cannot be opened.
    static QrEncoderEngine *instance();
};
