/*
 * Draws an invoice as a sheet of paper in a widget whose height follows its width. sheet() builds
 * the layout when it is first needed and keeps it for the current width, while heightForWidth()
 * measures with the same builder, so the height asked for fits what paintEvent() draws. The kept
 * layout is keyed by width alone: a change of invoice, roll, language or font has to pass through
 * _relayout(), or the old content would still be drawn.
 */
#include "screens/pos/preview/pos_invoice_paper.h"

#include "pos/services/invoice/pos_invoice_sheet.h"
#include "pos/services/invoice/pos_invoice_sheet_layout.h"
#include "widgets/bv_look.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using namespace PosInvoiceSheet;

namespace {

// Logical pixels of each size on the 58 mm paper; the 80 mm paper scales
// them by 1.03.
double _pixels(Size size)
{
    switch (size) {
    case Size::title:
        return 18;
    case Size::firstHeader:
        return 13.5;
    case Size::total:
        return 15.5;
    case Size::body:
        return 10.5;
    case Size::small:
        return 8.8;
    case Size::footer:
        return 7.2;
    }
    return 10.5;
}

double _lineHeight(Size size)
{
    switch (size) {
    case Size::title:
        return 1.1;
    case Size::footer:
        return 1.08;
    default:
        return 1.15;
    }
}

} // namespace

PosInvoicePaper::PosInvoicePaper(QWidget *parent) : QWidget(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    // The area round the sheet is not filled by paintEvent(), so Qt must paint the background
    // there first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PosInvoicePaper::~PosInvoicePaper() = default;

void PosInvoicePaper::setInvoice(const PosInvoice &invoice, bool narrow, PosDocumentLanguage language)
{
    _invoice = invoice;
    _narrow = narrow;
    _language = language;
    _relayout();
}

void PosInvoicePaper::_relayout()
{
    // New content can change the height as well as the picture, so the parent layout is told to
    // ask for the size again and a repaint is queued.
    _sheet.reset();
    _sheetWidth = -1;
    updateGeometry();
    update();
}

std::unique_ptr<PosInvoiceSheetLayout> PosInvoicePaper::_layoutFor(int width) const
{
    const double scale = _narrow ? 1.0 : 1.03;
    const QFont base = font();
    // Turns pixels into points with 72 points to the inch: at 96 dpi, 10.5 pixels become 7.875
    // points. The lower bound of 1 avoids a division by zero.
    const double pointsPerPixel = 72.0 / std::max(1, logicalDpiY());
    const auto fonts = [base, scale, pointsPerPixel](const Style &style) {
        QFont font = base;
        font.setWeight(QFont::Weight(style.weight));
        font.setItalic(style.italic);
        const double pixels = _pixels(style.size) * scale;
        font.setPointSizeF(pixels * pointsPerPixel);
        return PosInvoiceSheetLayout::Font{font, pixels, _lineHeight(style.size)};
    };
    // At width 338 the narrow roll leaves 338 - 12 - 52 = 274 pixels for text and the wide one 338
    // - 12 - 60 = 266. The floor of 40 keeps the column positive in a very small widget.
    const double column = std::max(40, width - 2 * shadow - 2 * sideMargin());
    return std::make_unique<PosInvoiceSheetLayout>(build(_invoice, Target::paper, _narrow, _language), column, fonts,
                                                   const_cast<PosInvoicePaper *>(this));
}

const PosInvoiceSheetLayout &PosInvoicePaper::sheet() const
{
    // The returned reference lasts only until the next rebuild or reset, so callers must not hold
    // it across a resize, a font change or setInvoice().
    if (!_sheet || _sheetWidth != width()) {
        _sheet = _layoutFor(width());
        _sheetWidth = width();
    }
    return *_sheet;
}

int PosInvoicePaper::heightForWidth(int width) const
{
    // Layouts ask with the column's width even for an aligned, fixed-width
    // paper; the paper is never wider than it may be.
    width = std::clamp(width, minimumWidth(), maximumWidth());
    // Other widths are measured with a temporary layout that leaves the kept one alone, since a
    // parent may try several. A content height of 500.2 rounds up to 501, and the margins and
    // shadow room make it 501 + 24 + 26 + 12 = 563.
    const double content = width == _sheetWidth && _sheet ? _sheet->height() : _layoutFor(width)->height();
    return int(std::ceil(content)) + topMargin + bottomMargin + 2 * shadow;
}

QSize PosInvoicePaper::sizeHint() const
{
    const int width = std::max(this->width(), 338);
    return {width, heightForWidth(width)};
}

QSize PosInvoicePaper::minimumSizeHint() const
{
    return {160, 0};
}

QRect PosInvoicePaper::paperRect() const
{
    // Takes 3 pixels off the top and 9 off the bottom, which leaves more room below for the
    // shadow. The sum is 12, the same 2 * shadow that heightForWidth() adds; change one and the
    // other must follow.
    return rect().adjusted(shadow, shadow / 2, -shadow, -shadow - shadow / 2);
}

QRectF PosInvoicePaper::contentRect() const
{
    const QRect paper = paperRect();
    return QRectF(paper.left() + sideMargin(), paper.top() + topMargin, paper.width() - 2 * sideMargin(),
                  paper.height() - topMargin - bottomMargin);
}

void PosInvoicePaper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect paper = paperRect();
    // A soft shadow: a few widening translucent outlines below the sheet,
    // each a quarter as dark as a card's.
    QColor ring = BvLook::Colour::paperShadow;
    ring.setAlpha(ring.alpha() / 4);
    // The outlines overlap, so the shadow darkens towards the sheet. The widest reaches 6 + 2 = 8
    // pixels below it, within the 9 kept free there.
    for (int i = shadow; i > 0; --i) {
        QPainterPath path;
        path.addRoundedRect(QRectF(paper).adjusted(-i, -i + 2, i, i + 2), 4 + i, 4 + i);
        painter.fillPath(path, ring);
    }
    QPainterPath sheetPath;
    sheetPath.addRoundedRect(QRectF(paper), 4, 4);
    painter.fillPath(sheetPath, BvLook::Colour::base);
    sheet().paint(&painter, contentRect().topLeft());
}

void PosInvoicePaper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The next sheet() call lays out again for the new width; no new geometry is requested from
    // inside a resize.
    _sheet.reset();
    _sheetWidth = -1;
}

void PosInvoicePaper::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        _relayout();
}
