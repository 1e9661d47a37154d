#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QPainter;
class QRectF;

// The modules of a QR code (error correction L, version chosen by the
// data), for every invoice layout that draws one.
struct InvoiceQrCode {
    int width = 0; // modules per side, without a quiet zone
    QByteArray modules; // width * width, row by row, 1 for a dark module

    bool dark(int x, int y) const { return modules.at(qsizetype(y) * width + x) != 0; }

    // None when the text cannot be encoded (too long).
    static std::optional<InvoiceQrCode> encode(const QString &text);

    // Black modules filling the square, no quiet zone, on a transparent
    // ground; each row's dark runs drawn as one rectangle.
    void paint(QPainter *painter, const QRectF &square) const;
};
