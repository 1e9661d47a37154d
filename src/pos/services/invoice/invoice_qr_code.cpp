#include "pos/services/invoice/invoice_qr_code.h"

#include <QPainter>
#include <QRectF>
#include <memory>
#include <qrencode.h>

std::optional<InvoiceQrCode> InvoiceQrCode::encode(const QString &text)
{
    const QByteArray data = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    InvoiceQrCode qr;
    qr.width = code->width;
    qr.modules.resize(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < qr.modules.size(); ++i)
        qr.modules[i] = char(code->data[i] & 1);
    return qr;
}

void InvoiceQrCode::paint(QPainter *painter, const QRectF &square) const
{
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
            const int start = x;
            while (x < width && dark(x, y))
                ++x;
            painter->drawRect(
                QRectF(square.left() + start * module, square.top() + y * module, (x - start) * module, module));
        }
    }
    painter->restore();
}
