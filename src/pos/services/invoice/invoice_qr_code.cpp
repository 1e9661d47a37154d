/*
 * Encodes text as a QR module grid and paints it as black rectangles scaled to a square; no engine
 * or an empty grid gives no code.
 */
#include "pos/services/invoice/invoice_qr_code.h"

#include "platform/qr_encoder_engine.h"

#include <QPainter>
#include <QRectF>

std::optional<InvoiceQrCode> InvoiceQrCode::encode(const QString &text)
{
    QrEncoderEngine *engine = QrEncoderEngine::instance();
    if (!engine)
        return std::nullopt;
    InvoiceQrCode qr;
    qr.modules = engine->encode(text.toUtf8(), qr.width);
    if (qr.modules.isEmpty())
        return std::nullopt;
    return qr;
}

void InvoiceQrCode::paint(QPainter *painter, const QRectF &square) const
{
    // Also keeps the division below from dividing by zero.
    if (width <= 0)
        return;
    const double module = square.width() / width;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < width; ++y) {
        int x = 0;
        while (x < width) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            // Joins neighbouring dark modules into one rectangle: with modules 4 wide, columns 3
            // to 6 start at 12 and span 16.
            const int start = x;
            while (x < width && dark(x, y))
                ++x;
            painter->drawRect(
                QRectF(square.left() + start * module, square.top() + y * module, (x - start) * module, module));
        }
    }
    painter->restore();
}
