#pragma once

#include "pos/services/invoice/pos_invoice_sheet.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <functional>
#include <memory>

class QPaintDevice;
class QPainter;
class QTextLayout;

// Places an invoice's blocks in a column of a given width on a paint device
// (a widget or a PDF page) and draws them. Texts wrap inside their cell,
// breaking a word that is wider than the cell, so nothing is drawn outside
// the width; a total label is shrunk onto one line instead. Units are those
// of the device: logical pixels on screen, points on a 72 dpi PDF.
class PosInvoiceSheetLayout {
public:
    struct Font {
        QFont font;
        double size = 10; // in device units, as the font was made
        double lineHeight = 0; // a multiple of the size; 0 keeps the font's own
    };
    using FontFor = std::function<Font(const PosInvoiceSheet::Style &)>;

    // What was placed, relative to the column's top left corner.
    struct Item {
        enum class Kind { text, rule, qr };
        Kind kind = Kind::text;
        QRectF rect;
        QString text; // a text line, or the QR code's data
    };

    PosInvoiceSheetLayout(const QList<PosInvoiceSheet::Block> &blocks, double width, const FontFor &fonts,
                          QPaintDevice *device);
    ~PosInvoiceSheetLayout();
    PosInvoiceSheetLayout(const PosInvoiceSheetLayout &) = delete;
    PosInvoiceSheetLayout &operator=(const PosInvoiceSheetLayout &) = delete;

    double width() const { return _width; }
    double height() const { return _height; }
    const QList<Item> &items() const { return _items; }
    // Black on whatever the painter has below, with the column's top left at
    // `origin`.
    void paint(QPainter *painter, const QPointF &origin) const;

private:
    struct Placed;
    // Lays the text out in `width` from (x, y); its height.
    double _placeText(const PosInvoiceSheet::Text &text, double x, double y, double width, const Font &font);
    double _natural(const QString &text, const QFont &font) const;
    void _placeBlock(const PosInvoiceSheet::Block &block);

    double _width;
    double _height = 0;
    FontFor _fonts;
    QPaintDevice *_device;
    QList<Item> _items;
    std::vector<std::unique_ptr<Placed>> _placed;
};
