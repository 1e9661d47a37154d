/*
 * Builds the complete byte stream of an invoice or a plain text report for a thermal printer. On
 * 80 mm paper Invoice80 writes the invoice section by section, while on 58 mm the lines come from
 * the formatter's layout and are only styled here. Both share one EscPosGenerator, whose current
 * font carries over from line to line, so the order of calls affects how later lines look. Reports
 * print as text when the code page covers them and otherwise as pictures drawn by reportRaster.
 * The builders reset the printer first, then feed and cut, and return the generator's buffer.
 */
#include "pos/services/printing/thermal_print_builder.h"

#include "pos/services/invoice/pos_invoice_labels.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "support/brevant_config.h"
#include "support/money_text.h"

#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Formatter = PosInvoicePortugalTextFormatter;

namespace {

// Only the small styles name a font. The others keep the font of the line before, so after the
// first small line the rest of the ticket stays in the small font unless a style naming the other
// font is added.
const EscPosStyle _boldCentred{.bold = true, .align = EscPosAlign::center};
const EscPosStyle _centred{.align = EscPosAlign::center};
const EscPosStyle _smallCentred{.align = EscPosAlign::center, .font = EscPosFont::b};
const EscPosStyle _left{};
const EscPosStyle _boldLeft{.bold = true};
const EscPosStyle _right{.align = EscPosAlign::right};
const EscPosStyle _boldRight{.bold = true, .align = EscPosAlign::right};
const EscPosStyle _smallLeft{.font = EscPosFont::b};
const EscPosStyle _smallBoldLeft{.bold = true, .font = EscPosFont::b};
const EscPosStyle _totalLabel{.bold = true, .height = 2};
const EscPosStyle _totalAmount{.bold = true, .align = EscPosAlign::right, .height = 2};
// Leaves out the table selection, relying on the one sent by reset.
const EscPosStyle _plain{.codeTable = false};

// At 25 dots a line, 32 lines that do not wrap make a picture 800 dots high.
constexpr int _linesPerRaster = 32;
constexpr int _maxRasterHeight = 8192;

// Amounts and quantities in the paper form, "12,50".
QString _amountText(const QString &text, bool currency)
{
    return MoneyText::formatAmount(text) + (currency ? QStringLiteral(" EUR") : QString());
}

QString _customerName(const PosInvoice &invoice)
{
    return invoice.customer.displayName().toUpper();
}

int _qrSize(const PosInvoice &invoice)
{
    // This is the requested size in dots per module; the generator lowers it when the code would
    // be wider than the paper.
    return invoice.documentType.trimmed().toUpper() == QLatin1String("VM") ? 6 : 8;
}

// Prints the total in double height with an empty twelfth on either side; the 80 mm invoice uses
// it as well. The row is single-line, so an amount too long for its cell is cut: at 42 characters
// a line the cell is 21 wide, of which 20 are usable.
void _totalRow58(EscPosGenerator &generator, const QString &total)
{
    generator.row({{QString(), 1, _left},
                   {QStringLiteral("TOTAL"), 4, _totalLabel},
                   {_amountText(total, true), 6, _totalAmount},
                   {QString(), 1, _left}},
                  false);
}

// A single-line row: a label or amount longer than half the line is cut, not continued below.
void _amountRow80(EscPosGenerator &generator, const QString &label, const QString &amount)
{
    generator.row({{label, 6, _left}, {MoneyText::formatAmount(amount), 6, _right}}, false);
}

// The two counts belong to different fonts: 48 is the normal font on 80 mm, 42 the small font on
// 58 mm. The result does not follow the generator's current font.
int _paperChars(const EscPosGenerator &generator)
{
    return generator.paper() == PrinterPaperSize::mm80 ? 48 : 42;
}

void _shortRule(EscPosGenerator &generator)
{
    // Gives 24 hyphens on 80 mm paper and 21 on 58 mm. The style also switches to the small font,
    // which the lines after it inherit.
    const int length = int(std::lround(_paperChars(generator) / 2.0));
    generator.text(QString(length, u'-'), _smallCentred);
}

void _footerText(EscPosGenerator &generator, const QString &text)
{
    generator.text(text, _smallCentred);
}

// The second-language word of a column, or the Portuguese fallback; whether
// any was translated tells if the second row prints.
struct ColumnLabels {
    std::optional<QString> first;
    std::optional<QString> second;
    // One translated word is enough for the second row; the caller fills in the other with its
    // Portuguese word.
    bool any() const { return first || second; }
};

// Writes the 80 mm invoice in one pass through run. It keeps references to the generator and the
// invoice, so both must outlive it, and it expects a generator that has already been reset. It
// neither feeds nor cuts at the end; buildInvoice does that.
class Invoice80 {
public:
    Invoice80(EscPosGenerator &generator, const PosInvoice &invoice, PosDocumentLanguage language)
        : _out(generator), _inv(invoice), _labels(language), _bilingual(language != PosDocumentLanguage::none)
    { }

    void run();

private:
    // Passes the Portuguese words along with the keys; a member left empty means there is no
    // translation to show.
    ColumnLabels _columns(PosInvoiceLabels::Key first, const char *firstWord, PosInvoiceLabels::Key second,
                          const char *secondWord) const
    {
        return {Formatter::translatedLabel(_labels, first, QString::fromUtf8(firstWord)),
                Formatter::translatedLabel(_labels, second, QString::fromUtf8(secondWord))};
    }
    void _law(const QString &law)
    {
        // The cleaned text only decides whether the line prints; what prints is the original law,
        // trimmed.
        const QString text = Formatter::cleaned(law);
        if (text.isEmpty())
            return;
        _out.text(PosInvoiceLabels::dual(QStringLiteral("Lei"), _labels.invoice(PosInvoiceLabels::invoiceLaw))
                      + QStringLiteral(": ") + law.trimmed(),
                  _smallLeft);
    }
    void _item(const PosInvoiceItem &item);
    void _taxes();
    void _payment();

    EscPosGenerator &_out;
    const PosInvoice &_inv;
    PosInvoiceLabels _labels;
    bool _bilingual;
};

void Invoice80::run()
{
    const QStringList header = _inv.company.displayHeaderLines();
    for (qsizetype i = 0; i < header.size(); ++i)
        _out.text(header[i].trimmed(), i == 0 ? _boldCentred : _centred);
    _out.rule();
    const QString title = Formatter::documentTitle(_inv);
    _out.text(title, _boldCentred);
    if (_bilingual) {
        const QString second = _labels.documentTitle(_inv.title).trimmed();
        // The second title is left out when it differs from the first only in case, so the same
        // title does not print twice.
        if (!second.isEmpty() && second.toUpper() != title.toUpper())
            _out.text(second, _boldCentred);
    }
    if (_inv.secondCopy)
        _out.text(PosInvoice::secondCopyText(), _boldCentred);
    if (Formatter::isTablePreview(_inv))
        _out.text(QStringLiteral("NAO E DOCUMENTO FISCAL"), _smallCentred);
    if (Formatter::hasValue(_inv.uniqueId))
        _out.text(QStringLiteral("Documento: ") + _inv.uniqueId, _left);
    _out.text(_labels.date() + QStringLiteral(": ") + Formatter::paperDate(_inv.date), _left);
    // The table is dereferenced without a check of its own, so shouldShowTableNumber must be true
    // only when a table is set.
    if (Formatter::shouldShowTableNumber(_inv))
        _out.text(QStringLiteral("Mesa/Comanda: ") + _inv.table->trimmed(), _left);
    _out.rule();
    _out.text(_labels.customerSection(), _boldLeft);
    _out.text(_customerName(_inv), _boldLeft);
    if (Formatter::hasValue(_inv.customer.nif))
        _out.text(QStringLiteral("NIF: ") + Formatter::paperTaxNumber(_inv.customer.nif), _left);
    if (Formatter::isCreditNote(_inv)) {
        // The heading and the reference print together or not at all; the reason below does not
        // depend on them.
        if (Formatter::hasValue(_inv.creditReference)) {
            _out.text(QStringLiteral("DOCUMENTO DE ORIGEM"), _boldLeft);
            _out.text(_inv.creditReference.trimmed(), _left);
        }
        if (Formatter::hasValue(_inv.creditReason))
            _out.text(QStringLiteral("Motivo: ") + _inv.creditReason.trimmed(), _left);
    }
    _out.rule();
    for (const PosInvoiceItem &item : _inv.items)
        _item(item);
    // The notes sit between a short rule and a full one; without notes neither rule prints.
    if (Formatter::hasValue(_inv.notes)) {
        _shortRule(_out);
        _out.text(QStringLiteral("Obs.: ") + _inv.notes.trimmed(), _left);
        _out.rule();
    }
    if (!_inv.taxSummary.isEmpty())
        _taxes();
    // Gross total and discount only appear for a discount above zero, as otherwise they would add
    // nothing to the subtotal.
    if (MoneyText::readCentsOr0(_inv.discount) > 0) {
        _amountRow80(_out, QStringLiteral("Total bruto"), _inv.grossSubtotal);
        _amountRow80(_out, QStringLiteral("Descontos"), _inv.discount);
    }
    _amountRow80(_out, _bilingual ? _labels.subtotal() : QStringLiteral("Sub Total"), _inv.subtotal);
    _amountRow80(_out, _bilingual ? _labels.taxes() : QStringLiteral("IVA"), _inv.vat);
    if (MoneyText::readCentsOr0(_inv.serviceFee) > 0)
        _amountRow80(_out, QStringLiteral("Taxa servico"), _inv.serviceFee);
    _totalRow58(_out, _inv.total);
    if (_bilingual) {
        // A missing translation becomes an empty string here, and a label equal to "TOTAL EUR" is
        // skipped because the row above already says it.
        const QString second = _labels.invoice(PosInvoiceLabels::invoiceTotalEur).value_or(QString()).trimmed();
        if (!second.isEmpty() && second.toUpper() != QLatin1String("TOTAL EUR"))
            _out.text(second, _boldCentred);
    }
    _payment();
    _shortRule(_out);
    if (Formatter::hasValue(_inv.atcud))
        _out.text(Formatter::atcudLine(*_inv.atcud), _boldCentred);
    // qrCode throws when the text cannot be encoded. Nothing here catches that, so buildInvoice
    // then returns no bytes at all instead of a ticket without its code.
    if (Formatter::hasValue(_inv.qrText))
        _out.qrCode(*_inv.qrText, _qrSize(_inv));
    // The footer lines come centred at 48 columns; the printer centres them
    // itself, so their padding is dropped.
    if (Formatter::hasValue(_inv.certification)) {
        for (const QString &line : Formatter::footerCertificationLines(48))
            _footerText(_out, line.trimmed());
    }
    if (Formatter::hasValue(_inv.atSubmission)) {
        for (const QString &line : Formatter::footerAtSubmissionLines(_inv.atSubmission, 48, true))
            _footerText(_out, line.trimmed());
    }
    const QString emitter = Formatter::emitterName(_inv);
    if (Formatter::hasValue(emitter))
        _footerText(_out, QStringLiteral("Emitente: ") + emitter);
    if (Formatter::hasValue(_inv.company.nif))
        _footerText(_out, QStringLiteral("NIF do emitente: ") + _inv.company.nif.trimmed());
    if (Formatter::hasValue(_inv.company.address))
        _footerText(_out, _inv.company.address.trimmed());
    _footerText(_out, PosInvoice::thanksText());
    _footerText(_out, BrevantConfig::receiptBrandLine());
}

// Prints the description, then quantity and price, then VAT rate and line value. With a second
// language each of the two rows may be followed by a translated one carrying the same figures. The
// rows are multi-line, so long values continue below and are not cut.
void Invoice80::_item(const PosInvoiceItem &item)
{
    const QString reference = item.reference.trimmed();
    _out.text((reference.isEmpty() ? QString() : reference + QStringLiteral(" - ")) + item.description.trimmed(),
              _boldLeft);
    const QString quantity = MoneyText::formatAmount(item.quantity);
    const QString price = MoneyText::formatAmount(item.unitPrice);
    _out.row({{QStringLiteral("Qtd. ") + quantity, 6, _left}, {QStringLiteral("Preco ") + price, 6, _right}}, true);
    if (_bilingual) {
        const ColumnLabels words = _columns(PosInvoiceLabels::invoiceQty, "Qtd.", PosInvoiceLabels::invoicePrice,
                                            "Preço");
        if (words.any())
            _out.row({{words.first.value_or(QStringLiteral("Qtd.")) + u' ' + quantity, 6, _left},
                      {words.second.value_or(QStringLiteral("Preco")) + u' ' + price, 6, _right}},
                     true);
    }
    // Without a rate the left cell is empty but still present, because the row needs widths adding
    // up to 12 and the value must stay on the right.
    const bool hasRate = !Formatter::cleaned(item.vatRate).isEmpty();
    const QString rate = MoneyText::formatAmount(item.vatRate) + u'%';
    const QString value = MoneyText::formatAmount(item.lineTotal);
    _out.row({{hasRate ? QStringLiteral("IVA ") + rate : QString(), 6, _left},
              {QStringLiteral("Valor ") + value, 6, _boldRight}},
             true);
    if (_bilingual) {
        const ColumnLabels words = _columns(PosInvoiceLabels::invoiceVat, "IVA", PosInvoiceLabels::invoiceAmount,
                                            "Valor");
        if (words.any())
            _out.row({{hasRate ? words.first.value_or(QStringLiteral("IVA")) + u' ' + rate : QString(), 6, _left},
                      {words.second.value_or(QStringLiteral("Valor")) + u' ' + value, 6, _boldRight}},
                     true);
    }
    const QString details = Formatter::cleaned(item.details);
    if (!details.isEmpty())
        _out.text(details, _smallLeft);
    // Delivery notes leave out the law line under the item.
    if (!Formatter::isDeliveryNote(_inv))
        _law(item.law);
}

// Prints the tax table in three equal columns. The short rule has just selected the small font, so
// a line holds 64 characters and the columns are 21, 21 and 22 wide.
void Invoice80::_taxes()
{
    _shortRule(_out);
    _out.text(_bilingual ? _labels.taxSummarySection() : QStringLiteral("IVA"), _boldLeft);
    _out.row({{QStringLiteral("Incid."), 4, _boldLeft},
              {QStringLiteral("Taxa%"), 4, _boldRight},
              {QStringLiteral("IVA"), 4, _boldRight}},
             true);
    if (_bilingual) {
        const Formatter::TaxHeader header = Formatter::translatedTaxHeader(_labels);
        if (header.any())
            _out.row({{header.taxable.value_or(QStringLiteral("Incid.")), 4, _boldLeft},
                      {header.rate.value_or(QStringLiteral("Taxa")) + u'%', 4, _boldRight},
                      {header.vat.value_or(QStringLiteral("IVA")), 4, _boldRight}},
                     true);
    }
    for (const PosInvoiceTaxSummary &row : _inv.taxSummary) {
        _out.row({{MoneyText::formatAmount(row.base), 4, _left},
                  {MoneyText::formatAmount(row.rate), 4, _right},
                  {MoneyText::formatAmount(row.amount), 4, _right}},
                 true);
        // The law belongs to the rate just printed, so it must follow its own row and not the
        // whole table.
        _law(row.law);
    }
    _out.feed(1);
}

void Invoice80::_payment()
{
    if (!_inv.payment)
        return;
    const PosInvoicePayment &payment = *_inv.payment;
    _shortRule(_out);
    _out.text(_labels.paymentSection(), _boldLeft);
    // When the payment is split, each part gets its own row with its method and amount, and
    // payment.method is not printed.
    if (payment.parts.isEmpty()) {
        _out.text(_labels.paymentMethod() + QStringLiteral(": ") + payment.method.trimmed(), _plain);
    } else {
        for (const PosInvoicePaymentPart &part : payment.parts)
            _out.row({{part.method.trimmed(), 6, _left}, {MoneyText::formatAmount(part.amount), 6, _right}}, true);
    }
    _out.row({{_labels.paidAmount(), 6, _left}, {MoneyText::formatAmount(payment.paidAmount), 6, _right}}, true);
    // The change row appears only when cashChange returns a value.
    if (const auto change = _inv.cashChange())
        _amountRow80(_out, _labels.change(), *change);
    _out.text(_labels.paymentStatus() + QStringLiteral(": ") + _labels.paymentStatusValue(payment.status).trimmed(),
              _plain);
}

// Picks bold by the wording of the line, so changing a heading in the formatter also means
// changing it here. The comparison is case-sensitive. "IVA" must match the whole line, so a line
// such as "IVA 23%" stays regular. Both styles are small, which gives 42 characters on 58 mm
// paper.
EscPosStyle _styles58(const QString &trimmed)
{
    static const QStringList boldPrefixes{"CLIENTE", "RESUMO DE IMPOSTOS", "PAGAMENTO", "ATCUD:"};
    const bool bold = std::any_of(boldPrefixes.cbegin(), boldPrefixes.cend(),
                                  [&](const QString &p) { return trimmed.startsWith(p); })
        || trimmed == QLatin1String("IVA") || trimmed == QLatin1String("FATURA SIMPLIFICADA");
    return bold ? _smallBoldLeft : _smallLeft;
}

// Whether a text needs right-to-left layout (Hebrew, Arabic and their
// neighbours).
bool _rightToLeft(const QString &text)
{
    // One character in the range is enough, even in a text that is otherwise left-to-right.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0590 && c.unicode() <= 0x08FF; });
}

} // namespace

namespace ThermalPrintBuilder {

// Takes the printing form of the invoice once and passes that copy to the layout. A paper other
// than 80 mm gets the 58 mm layout, and the generator is given the same choice so that its widths
// agree. Exceptions from the generator pass through to the caller.
QByteArray buildInvoice(const PosInvoice &invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                              const EscPosProfile &profile)
{
    const PosInvoice printed = invoice.forPrinting();
    EscPosGenerator generator(paper == PrinterPaperSize::mm80 ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58,
                              profile);
    generator.reset();
    if (paper == PrinterPaperSize::mm80)
        Invoice80(generator, printed, language).run();
    else
        buildInvoice58(generator, printed, language);
    // The cut feeds 5 more lines, so 8 in all follow the last printed line.
    generator.feed(3);
    generator.cut();
    return generator.takeBytes();
}

// Writes only the invoice body. A caller using it directly must reset the generator before and
// feed and cut after. It takes the printing form itself, so it also accepts an invoice that has
// not been prepared.
void buildInvoice58(EscPosGenerator &generator, const PosInvoice &invoice, PosDocumentLanguage language)
{
    const PosInvoice printed = invoice.forPrinting();
    const Formatter::Layout layout = Formatter::layout(printed, language);
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        const QString &line = layout.lines[i];
        // The placeholder line is never printed as text: it becomes the QR code, or nothing when
        // the invoice has none.
        if (line == Formatter::qrPlaceholder) {
            if (Formatter::hasValue(printed.qrText)) {
                generator.setAlign(EscPosAlign::center);
                generator.qrCode(*printed.qrText, _qrSize(printed));
            }
        } else if (i == layout.totalLine) {
            // The layout's own total text is dropped in favour of the double-height row, which is
            // built from the invoice's total.
            _totalRow58(generator, printed.total);
        } else {
            generator.text(line, _styles58(line.trimmed()));
        }
    }
}

QByteArray buildText(const QStringList &lines, PrinterPaperSize paper, const EscPosProfile &profile)
{
    EscPosGenerator generator(paper, profile);
    generator.reset();
    // A single line the code page cannot print turns the whole report into pictures, so all of its
    // lines share one typeface and spacing. An empty report takes the text path and gives only the
    // feed and the cut.
    const bool raster = std::any_of(lines.cbegin(), lines.cend(), [&profile](const QString &line) {
        return !EscPosCodePages::canPrint(line, profile.codePage);
    });
    if (raster) {
        // Sends the report in slices, which keeps each picture small: 70 lines go out as 32, 32
        // and 6. Text direction is decided per slice, since reportRaster sees only the lines it is
        // given.
        for (qsizetype at = 0; at < lines.size(); at += _linesPerRaster)
            generator.image(reportRaster(lines.mid(at, _linesPerRaster), generator.paperDots()));
    } else {
        for (const QString &line : lines)
            generator.text(line, _plain);
    }
    generator.feed(3);
    generator.cut();
    return generator.takeBytes();
}

// Draws the lines black on white, width dots wide, wrapping those that are too long. All layouts
// are built first because the picture's height is known only once the wrapped lines have been
// counted.
QImage reportRaster(const QStringList &lines, int width)
{
    const QString text = lines.join(u'\n');
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(20);
    const qreal lineHeight = 20 * 1.25;
    QTextOption option;
    const bool rtl = _rightToLeft(text);
    // One right-to-left character sets the direction and alignment of every line in this picture,
    // so the lines share the same margin.
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    qreal y = 0;
    // An empty paragraph still yields one line, so blank lines keep their height.
    for (const QString &paragraph : text.split(u'\n')) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // The width must be set before the next createLine, because it decides how much text
            // this line takes and where the next one starts.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += lineHeight;
        }
        layout->endLayout();
        // The layouts are kept for drawing after the loop; they are held by pointer because
        // QTextLayout cannot be copied.
        layouts.push_back(std::move(layout));
    }
    // At least 1, so the picture is never empty. Lines below 8192 dots are lost, which at 25 dots
    // a line means anything past the 327th wrapped line.
    const int height = std::clamp(int(std::ceil(y)), 1, _maxRasterHeight);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // Each line already has its position in the whole picture, so the layouts are all drawn from
    // the same origin.
    for (const auto &layout : layouts)
        layout->draw(&painter, QPointF(0, 0));
    // Painting has to end before the image is returned, while the painter is still attached to it.
    painter.end();
    return image;
}

} // namespace ThermalPrintBuilder
