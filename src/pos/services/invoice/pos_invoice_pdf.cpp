#include "pos/services/invoice/pos_invoice_pdf.h"

#include "pos/services/invoice/pos_invoice_sheet.h"
#include "pos/services/invoice/pos_invoice_sheet_layout.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

using namespace PosInvoiceSheet;

namespace {

constexpr double _pointsPerMm = 72.0 / 25.4;

struct Families {
    QString regular;
    QString medium;
};

// The two fonts ship inside the program (its resources), whatever fonts
// the machine has.
QString _load(const QString &fileName)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/") + fileName);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw PosInvoicePdfException(QStringLiteral("A fonte %1 do programa não pode ser lida.").arg(fileName));
    return families.first();
}

const Families &_families()
{
    static const Families families{_load(QStringLiteral("Roboto-Regular.ttf")),
                                   _load(QStringLiteral("Roboto-Medium.ttf"))};
    return families;
}

double _size(Size size, bool narrow)
{
    switch (size) {
    case Size::title:
        return narrow ? 13.5 : 15;
    case Size::firstHeader:
        return narrow ? 11.5 : 13;
    case Size::total:
        return narrow ? 12.5 : 14;
    case Size::body:
        return narrow ? 7.8 : 8.8;
    case Size::small:
        return narrow ? 6.8 : 7.6;
    case Size::footer:
        return narrow ? 5.6 : 6.2;
    }
    return 8.8;
}

// The PDF writer keeps a page's size in whole points and writes its
// MediaBox as "164.000000": the exact width, written with as many
// characters, takes its place, so no offset of the file moves.
void _exactWidth(QByteArray &pdf, double width)
{
    const QByteArray prefix = QByteArrayLiteral("/MediaBox [0 0 ");
    const qsizetype at = pdf.indexOf(prefix);
    if (at < 0)
        return;
    const QByteArray written = QByteArray::number(std::round(width), 'f', 6);
    const QByteArray exact = QByteArray::number(width, 'f', 6);
    const qsizetype start = at + prefix.size();
    if (exact.size() == written.size() && pdf.mid(start, written.size()) == written)
        pdf.replace(start, written.size(), exact);
}

} // namespace

namespace PosInvoicePdf {

double pageWidth(PosInvoicePdfPaperSize size)
{
    return (size == PosInvoicePdfPaperSize::mm80 ? 80 : 58) * _pointsPerMm;
}

double sideMargin(PosInvoicePdfPaperSize size)
{
    // Narrow up to 57 mm plus 4 points.
    return pageWidth(size) <= 57 * _pointsPerMm + 4 ? 10 : 14;
}

QByteArray build(const PosInvoice &invoice, PosInvoicePdfPaperSize size, PosDocumentLanguage language)
{
    const Families &families = _families();
    // Exactly the roll's width: 164.41 points for 58 mm, 226.77 for 80 mm.
    const double width = pageWidth(size);
    const double side = sideMargin(size);
    const bool narrow = side < 14;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One device unit is one point.
    writer.setResolution(72);
    writer.setTitle(documentNumber(invoice).isEmpty() ? documentTitle(invoice) : documentNumber(invoice));

    const auto fonts = [&families, narrow](const Style &style) {
        // The medium face stands for every bold weight.
        QFont font(style.weight >= 500 ? families.medium : families.regular);
        font.setWeight(style.weight >= 500 ? QFont::Medium : QFont::Normal);
        font.setItalic(style.italic);
        // No ligatures: "fi" stays two letters for whoever copies or
        // searches the text.
        font.setStyleStrategy(QFont::PreferNoShaping);
        // Letters placed by the font's own widths, whatever hinting the
        // machine's font settings ask for.
        font.setHintingPreference(QFont::PreferNoHinting);
        const double points = _size(style.size, narrow);
        font.setPointSizeF(points);
        return PosInvoiceSheetLayout::Font{font, points, 0};
    };
    const PosInvoiceSheetLayout layout(PosInvoiceSheet::build(invoice, Target::pdf, narrow, language), width - 2 * side,
                                       fonts, &writer);

    // The page is exactly as long as its content: never a second page.
    const QPageSize page(QSizeF(width, layout.height() + 2 * verticalMargin), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    if (!writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point)))
        throw PosInvoicePdfException(QStringLiteral("O formato da página do PDF não foi aceite."));
    QPainter painter;
    if (!painter.begin(&writer))
        throw PosInvoicePdfException(QStringLiteral("Não foi possível escrever o PDF."));
    layout.paint(&painter, QPointF(side, verticalMargin));
    if (!painter.end() || bytes.isEmpty())
        throw PosInvoicePdfException(QStringLiteral("Não foi possível escrever o PDF."));
    _exactWidth(bytes, width);
    return bytes;
}

} // namespace PosInvoicePdf
