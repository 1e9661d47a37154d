/*
 * Lays an invoice out as lines of fixed-width text, in Portuguese with an optional second
 * language. layout() takes the invoice's forPrinting() copy and runs one TextLayout over it, which
 * appends section by section to a single Layout and also notes the index of the total line;
 * format() keeps just the lines. The free helpers cut and pad text so that the columns of a row
 * add up to the paper width. The static methods decide titles, labels, footer texts and which
 * optional parts appear. validateFiscalPrint() is a separate check that layout() does not call, so
 * a caller who wants it must run it itself.
 */
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"

#include "platform/printer_link.h"
#include "support/brevant_config.h"
#include "support/money_text.h"
#include "support/number_text.h"

#include <QRegularExpression>
#include <cmath>

using Formatter = PosInvoicePortugalTextFormatter;

// Takes a line of its own at the spot of the QR code, since the layout holds nothing but text. It
// is added when the invoice has a QR text.
const QString PosInvoicePortugalTextFormatter::qrPlaceholder = QStringLiteral("__POS_INVOICE_QR_CODE__");

namespace {

constexpr int _width = PosInvoicePortugalTextFormatter::width;
// A label column of 18 leaves 14 characters for the value on a 32-character line.
constexpr int _labelWidth = 18; // floor(32 * 0.58)
constexpr int _valueWidth = _width - _labelWidth;
constexpr int _half = _width / 2;

// A blank amount is shown as zero, so no column is left empty.
QString _display(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("0,00") : trimmed;
}

// Cuts before padding, so the result has exactly the given width and the columns after it stay
// aligned. _right does the same with the padding in front.
QString _left(const QString &text, int width)
{
    return text.left(width).leftJustified(width, u' ');
}

QString _right(const QString &text, int width)
{
    return text.left(width).rightJustified(width, u' ');
}

// Breaks text at blanks into lines of at most _width characters, filling each line greedily. Runs
// of blanks and line breaks collapse to one space. Blank text gives one empty line, not an empty
// list, so adding it still takes up a line.
QStringList _wrap(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    QStringList lines;
    QString current;
    for (const QString &word : words) {
        // A word longer than the line is cut hard: 70 characters give pieces of 32, 32 and 6. The
        // pending line goes out first to keep the order, and the last piece is not joined with the
        // next word.
        if (word.size() > _width) {
            if (!current.isEmpty())
                lines.append(current);
            current.clear();
            for (qsizetype at = 0; at < word.size(); at += _width)
                lines.append(word.mid(at, _width));
            continue;
        }
        if (current.isEmpty()) {
            // The 1 is the space between the words; a line of exactly _width characters still
            // fits.
            current = word;
        } else if (current.size() + 1 + word.size() <= _width) {
            current += u' ' + word;
        } else {
            lines.append(current);
            current = word;
        }
    }
    if (!current.isEmpty() || lines.isEmpty())
        lines.append(current);
    return lines;
}

// True for a line of six or more dashes or equals signs. The minimum keeps a short "-" or "---" in
// a text from passing for a separator.
bool _isRule(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.size() < 6)
        return false;
    return std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c == u'-' || c == u'='; });
}

// Text that cannot be read as a number counts as 0, so the optional rows for discount and service
// fee are left out instead of failing the print.
bool _isPositive(const QString &text)
{
    return NumberText::read(text).value_or(0) > 0;
}

QString _customerName(const PosInvoice &invoice)
{
    return PosInvoiceCustomer::normalizeName(invoice.customer.name, invoice.customer.nif).toUpper();
}

// Repairs UTF-8 text that was read as Latin-1 on its way here.
QString _cleanText(const QString &text)
{
    // Just two sequences are repaired, those for "n.º" and "às"; other text passes through
    // unchanged. This has to run before _extractDateTime, whose pattern looks for the correct
    // "às".
    QString out = text;
    out.replace(QStringLiteral("n.\u00C2\u00BA"), QStringLiteral("n.\u00BA"));
    out.replace(QStringLiteral("\u00C3\u00A0s"), QStringLiteral("\u00E0s"));
    return out;
}

// Reduces a submission text to its date and time. "Enviado para a AT às 2024-05-01 10:20:30."
// becomes "2024-05-01 10:20:30".
QString _extractDateTime(const QString &text)
{
    QString value = text.trimmed();
    if (value.endsWith(u'.'))
        value.chop(1);
    static const QRegularExpression isoDate(QStringLiteral("(\\d{4}-\\d{2}-\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2})"));
    static const QRegularExpression dayFirst(QStringLiteral("(\\d{2}/\\d{2}/\\d{4})\\s+(\\d{2}:\\d{2}:\\d{2})"));
    // The year-first form is tried before the day-first one. The captured text is kept as written,
    // without converting or checking the date; blanks between the two parts become one space.
    for (const QRegularExpression *pattern : {&isoDate, &dayFirst}) {
        const QRegularExpressionMatch match = pattern->match(value);
        if (match.hasMatch())
            return match.captured(1) + u' ' + match.captured(2);
    }
    // Without a recognised date and time, the leading phrase is removed because
    // footerAtSubmissionLines prints its own. What remains may be empty, and then the phrase
    // stands alone.
    static const QRegularExpression phrase(QStringLiteral("^\\s*enviado\\s+para\\s+a\\s+at\\s+(?:as|\u00E0s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return value.remove(phrase).trimmed();
}

// One to four letters, digits, "_" or "-" count as a code, not as a name to print. A real name
// that short matches as well; emitterName then prefers a header line.
bool _looksLikeCompanyCode(const QString &name)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_-]{1,4}$"));
    return code.match(name).hasMatch();
}

// Builds the lines of one invoice. It keeps a reference to the invoice, which must outlive it, and
// collects into _out without clearing it, so each object is good for one run().
class TextLayout {
public:
    TextLayout(const PosInvoice &invoice, PosDocumentLanguage language)
        : _invoice(invoice), _labels(language), _bilingual(language != PosDocumentLanguage::none)
    { }

    Formatter::Layout run();

private:
    void _add(const QString &line) { _out.lines.append(line); }
    void _addWrapped(const QString &text) { _out.lines.append(_wrap(text)); }
    void _addWrapCenter(const QString &text)
    {
        for (const QString &line : _wrap(text))
            _add(Formatter::center(line, _width));
    }
    // Skips the rule when the last line already is one, so optional sections can each ask for a
    // separator without two appearing in a row.
    void _addRuleLine()
    {
        if (_out.lines.isEmpty() || !_isRule(_out.lines.last()))
            _add(QString(_width, u'-'));
    }
    void _addWrappedLabel(const QString &label, const QString &value)
    {
        _addWrapped(label + QStringLiteral(": ") + value);
    }
    // One row of label and value. With the currency, " EUR" takes 4 of the 14 value characters and
    // leaves 10 for the amount; a label over 18 characters is cut.
    static QString _amount(const QString &label, const QString &value, bool currency = false)
    {
        QString shown = _display(value);
        if (currency)
            shown += QStringLiteral(" EUR");
        return _left(label, _labelWidth) + _right(shown, _valueWidth);
    }
    // Puts label and value on one row when the label fits in 18 characters. Otherwise, or when
    // splitBilingual asks for it, the label is split at " / ": "TOTAL / GESAMT" gives "TOTAL" with
    // the amount, then "/ GESAMT" on the next line. This relies on the separator that
    // PosInvoiceLabels::dual puts between the words.
    void _addAmount(const QString &label, const QString &value, bool currency = false, bool splitBilingual = false)
    {
        if (!splitBilingual && label.size() <= _labelWidth) {
            _add(_amount(label, value, currency));
            return;
        }
        const QStringList pieces = label.split(QStringLiteral(" / "));
        _add(_amount(pieces.first(), value, currency));
        for (qsizetype i = 1; i < pieces.size(); ++i)
            _addWrapped(QStringLiteral("/ ") + pieces[i]);
    }
    QString _dual(const char *portuguese, PosInvoiceLabels::Key key) const
    {
        return PosInvoiceLabels::dual(QString::fromUtf8(portuguese), _labels.invoice(key));
    }
    static QString _halves(const QString &left, const QString &right)
    {
        return _left(left, _half) + _right(right, _half);
    }
    // A second-language word for a column, none when it is missing or the
    // Portuguese word itself.
    std::optional<QString> _columnLabel(PosInvoiceLabels::Key key, const char *portuguese) const
    {
        return Formatter::translatedLabel(_labels, key, QString::fromUtf8(portuguese));
    }
    // cleaned() only decides whether there is a law text to show; a lone dash counts as none. What
    // gets printed is the original text, trimmed.
    void _addLaw(const QString &law)
    {
        if (Formatter::cleaned(law).isEmpty())
            return;
        _addWrapped(_dual("Lei", PosInvoiceLabels::invoiceLaw) + QStringLiteral(": ") + law.trimmed());
    }
    void _addItem(const PosInvoiceItem &item);
    void _addTaxSummary();
    void _addPayment();
    // The widths 12, 8 and 12 add up to 32 and must match those of the value rows in
    // _addTaxSummary, or the headings drift off their columns.
    QString _taxHeader(const QString &base, const QString &rate, const QString &vat) const
    {
        return _left(base, 12) + _right(rate + u'%', 8) + _right(vat, 12);
    }

    const PosInvoice &_invoice;
    PosInvoiceLabels _labels;
    bool _bilingual;
    Formatter::Layout _out;
};

// The order of the calls here is the order on paper. Optional sections test their own data first,
// and _addRuleLine absorbs the separators that would meet when a section is left out.
Formatter::Layout TextLayout::run()
{
    const PosInvoice &inv = _invoice;
    for (const QString &line : inv.company.displayHeaderLines())
        _addWrapCenter(line);
    _addRuleLine();
    const QString title = Formatter::documentTitle(inv);
    _addWrapCenter(title);
    if (_bilingual) {
        // Titles without a translation come back unchanged, so the comparison, which ignores case,
        // keeps the same title from being printed twice.
        const QString second = _labels.documentTitle(inv.title).trimmed();
        if (!second.isEmpty() && second.toUpper() != title.toUpper())
            _addWrapCenter(second);
    }
    if (inv.secondCopy)
        _add(Formatter::center(PosInvoice::secondCopyText(), _width));
    if (Formatter::isTablePreview(inv))
        _add(Formatter::center(QStringLiteral("NAO E DOCUMENTO FISCAL"), _width));
    _addRuleLine();
    _addWrappedLabel(QStringLiteral("Documento"), Formatter::documentLabel(inv));
    _addWrappedLabel(_labels.date(), Formatter::paperDate(inv.date));
    // This test also guards the access to inv.table below: it is false when the optional is empty.
    if (Formatter::shouldShowTableNumber(inv))
        _add(QStringLiteral("Mesa/Comanda: ") + inv.table->trimmed());
    _addRuleLine();
    _addWrapped(_labels.customerSection());
    _addWrapped(_customerName(inv));
    if (Formatter::hasValue(inv.customer.nif))
        _add(QStringLiteral("NIF: ") + Formatter::paperTaxNumber(inv.customer.nif));
    if (Formatter::isCreditNote(inv)) {
        if (Formatter::hasValue(inv.creditReference))
            _addWrappedLabel(QStringLiteral("Doc. origem"), inv.creditReference.trimmed());
        if (Formatter::hasValue(inv.creditReason))
            _addWrappedLabel(QStringLiteral("Motivo"), inv.creditReason.trimmed());
    }
    _addRuleLine();
    for (const PosInvoiceItem &item : inv.items)
        _addItem(item);
    if (Formatter::hasValue(inv.notes)) {
        _addRuleLine();
        _addWrappedLabel(QStringLiteral("Obs."), inv.notes.trimmed());
        // Closes the notes before the totals. If a tax summary follows, its own opening rule is
        // skipped because this one is already the last line.
        _addRuleLine();
    }
    if (!inv.taxSummary.isEmpty())
        _addTaxSummary();
    if (_isPositive(inv.discount)) {
        _add(_amount(QStringLiteral("Total bruto"), inv.grossSubtotal));
        _add(_amount(QStringLiteral("Descontos"), inv.discount));
    }
    _addAmount(_bilingual ? _labels.subtotal() : QStringLiteral("Sub Total"), inv.subtotal);
    _addAmount(_bilingual ? _labels.taxes() : QStringLiteral("IVA"), inv.vat);
    if (_isPositive(inv.serviceFee))
        _add(_amount(QStringLiteral("Taxa servico"), inv.serviceFee));
    // Taken before the total is added, so it is the index of the row holding the amount. In a
    // bilingual print the translated word comes on the line after it.
    _out.totalLine = _out.lines.size();
    // Splitting is forced for two languages even when the label would fit, which keeps the total
    // row itself short.
    _addAmount(_labels.thermalTotal(), inv.total, true, _bilingual);
    _addPayment();
    _addRuleLine();
    if (Formatter::hasValue(inv.atcud))
        _addWrapCenter(Formatter::atcudLine(*inv.atcud));
    if (Formatter::hasValue(inv.qrText))
        _add(Formatter::qrPlaceholder);
    if (Formatter::hasValue(inv.certification))
        _out.lines.append(Formatter::footerCertificationLines(_width));
    if (Formatter::hasValue(inv.atSubmission))
        _out.lines.append(Formatter::footerAtSubmissionLines(inv.atSubmission, _width));
    // May still be empty when the company has neither a name nor a usable header line; the
    // "Emitente" line is then left out.
    const QString emitter = Formatter::emitterName(inv);
    if (Formatter::hasValue(emitter))
        _addWrapCenter(QStringLiteral("Emitente: ") + emitter);
    if (Formatter::hasValue(inv.company.nif))
        _addWrapCenter(QStringLiteral("NIF do emitente: ") + inv.company.nif.trimmed());
    if (Formatter::hasValue(inv.company.address))
        _addWrapCenter(inv.company.address.trimmed());
    _addWrapCenter(PosInvoice::thanksText());
    _add(Formatter::center(BrevantConfig::receiptBrandLine(), _width));
    return _out;
}

// Prints the name, then two rows of two halves: quantity with price, and VAT rate with line total.
// With a second language each row may be repeated with the translated words, followed by the
// details and the law.
void TextLayout::_addItem(const PosInvoiceItem &item)
{
    const QString name = Formatter::cleaned(item.reference).isEmpty()
        ? item.description
        : item.reference + QStringLiteral(" - ") + item.description;
    _addWrapped(name);
    const QString quantity = _display(item.quantity);
    const QString price = _display(item.unitPrice);
    _add(_halves(QStringLiteral("Qtd. ") + quantity, QStringLiteral("Preco ") + price));
    if (_bilingual) {
        const auto qtyLabel = _columnLabel(PosInvoiceLabels::invoiceQty, "Qtd.");
        const auto priceLabel = _columnLabel(PosInvoiceLabels::invoicePrice, "Preço");
        // The row is repeated when at least one word differs from the Portuguese. The other half
        // then falls back to its Portuguese word, so both values still have a label.
        if (qtyLabel || priceLabel)
            _add(_halves(qtyLabel.value_or(QStringLiteral("Qtd.")) + u' ' + quantity,
                         priceLabel.value_or(QStringLiteral("Preco")) + u' ' + price));
    }
    // Without a rate the left half stays blank instead of showing a lone "%", and the value keeps
    // its place on the right.
    const bool hasRate = !Formatter::cleaned(item.vatRate).isEmpty();
    const QString rate = item.vatRate.trimmed() + u'%';
    const QString value = _display(item.lineTotal);
    _add(_halves(hasRate ? QStringLiteral("IVA ") + rate : QString(), QStringLiteral("Valor ") + value));
    if (_bilingual) {
        const auto vatLabel = _columnLabel(PosInvoiceLabels::invoiceVat, "IVA");
        const auto amountLabel = _columnLabel(PosInvoiceLabels::invoiceAmount, "Valor");
        if (vatLabel || amountLabel)
            _add(_halves(hasRate ? vatLabel.value_or(QStringLiteral("IVA")) + u' ' + rate : QString(),
                         amountLabel.value_or(QStringLiteral("Valor")) + u' ' + value));
    }
    const QString details = Formatter::cleaned(item.details);
    if (!details.isEmpty())
        _addWrapped(details);
    // Delivery notes leave out the law under each item; the rows of the tax summary have no such
    // exception.
    if (!Formatter::isDeliveryNote(_invoice))
        _addLaw(item.law);
}

void TextLayout::_addTaxSummary()
{
    _addRuleLine();
    _addWrapped(_bilingual ? _labels.taxSummarySection() : QStringLiteral("IVA"));
    _add(_taxHeader(QStringLiteral("Incid."), QStringLiteral("Taxa"), QStringLiteral("IVA")));
    if (_bilingual) {
        const Formatter::TaxHeader header = Formatter::translatedTaxHeader(_labels);
        // A second heading row appears if any of its three words is translated; the missing ones
        // are filled with the Portuguese word.
        if (header.any())
            _add(_taxHeader(header.taxable.value_or(QStringLiteral("Incidencia")),
                            header.rate.value_or(QStringLiteral("Taxa")), header.vat.value_or(QStringLiteral("IVA"))));
    }
    for (const PosInvoiceTaxSummary &row : _invoice.taxSummary) {
        // Same column widths as _taxHeader. The rate gets no percent sign here because the heading
        // already carries it.
        _add(_left(_display(row.base), 12) + _right(_display(row.rate), 8) + _right(_display(row.amount), 12));
        _addLaw(row.law);
    }
    _add(QString());
}

// Prints nothing for an invoice without payment data. With parts, each one gets its own row and
// the general method is left out; without parts, the method stands alone.
void TextLayout::_addPayment()
{
    if (!_invoice.payment)
        return;
    const PosInvoicePayment &payment = *_invoice.payment;
    _addRuleLine();
    _addWrapped(_labels.paymentSection());
    if (payment.parts.isEmpty()) {
        _addWrappedLabel(_labels.paymentMethod(), payment.method);
    } else {
        for (const PosInvoicePaymentPart &part : payment.parts)
            _add(_left(part.method, _labelWidth) + _right(Formatter::partAmount(part.amount), _valueWidth));
    }
    _addAmount(_labels.paidAmount(), payment.paidAmount);
    // No change row when cashChange() gives no value.
    if (const auto change = _invoice.cashChange())
        _addAmount(_labels.change(), *change);
    _addWrappedLabel(_labels.paymentStatus(), _labels.paymentStatusValue(payment.status));
}

} // namespace

QStringList PosInvoicePortugalTextFormatter::format(const PosInvoice &invoice, PosDocumentLanguage language)
{
    return layout(invoice, language).lines;
}

PosInvoicePortugalTextFormatter::Layout PosInvoicePortugalTextFormatter::layout(const PosInvoice &invoice,
                                                                                PosDocumentLanguage language)
{
    // TextLayout refers to this copy while it runs, so it is held in a local variable until run()
    // has returned its result.
    const PosInvoice printed = invoice.forPrinting();
    return TextLayout(printed, language).run();
}

QStringList PosInvoicePortugalTextFormatter::footerCertificationLines(int width)
{
    return {center(QStringLiteral("Processado por programa"), width),
            center(QStringLiteral("Certificado n.\u00BA ") + BrevantConfig::receiptCertificateNumber()
                       + QStringLiteral("/AT"),
                   width)};
}

// Gives the submission phrase and its date on two centred lines, or on one for wider paper. The
// phrase has 20 characters, and with a space and a 19-character date and time it needs 40. On a
// 32-character line, singleLine would keep just the first 11 characters of the date and time.
QStringList PosInvoicePortugalTextFormatter::footerAtSubmissionLines(const QString &text, int width, bool singleLine)
{
    const QString value = _extractDateTime(_cleanText(text));
    const QString phrase = QStringLiteral("Enviado para a AT \u00E0s");
    if (singleLine)
        return {center(hasValue(value) ? phrase + u' ' + value : phrase, width)};
    QStringList lines{center(phrase, width)};
    if (hasValue(value))
        lines.append(center(value, width));
    return lines;
}

// Throws PrinterException when a fiscal invoice lacks data that must be on paper. A QR text
// starting with "A:", in either case, marks an invoice as fiscal; table previews and everything
// else pass unchecked. All the gaps are collected first, so that one message names them together.
void PosInvoicePortugalTextFormatter::validateFiscalPrint(const PosInvoice &invoice)
{
    const bool fiscal = invoice.qrText && invoice.qrText->trimmed().toUpper().startsWith(QLatin1String("A:"));
    if (!fiscal || isTablePreview(invoice))
        return;
    QStringList missing;
    if (!hasValue(invoice.uniqueId))
        missing.append(QStringLiteral("uNike"));
    if (invoice.company.displayHeaderLines().isEmpty())
        missing.append(QStringLiteral("cabecalho da empresa"));
    if (!hasValue(invoice.company.nif))
        missing.append(QStringLiteral("NIF do emitente"));
    // Checks the normalised name, the same form that is printed, and not the raw field.
    if (!hasValue(PosInvoiceCustomer::normalizeName(invoice.customer.name, invoice.customer.nif)))
        missing.append(QStringLiteral("nome do cliente"));
    if (missing.isEmpty())
        return;
    throw PrinterException(QStringLiteral("Impressao fiscal bloqueada: faltam ") + missing.join(QStringLiteral(", "))
                           + QStringLiteral(". Atualize os dados pelo GetPOS 2.0 antes de imprimir."));
}

// Strips commas, semicolons and blanks from both ends and returns an empty string if only dashes,
// dots and the like remain. ", Sem sal ;" gives "Sem sal" and " - " gives nothing. Callers use the
// empty result to drop a line.
QString PosInvoicePortugalTextFormatter::cleaned(const QString &text)
{
    static const QRegularExpression edges(QStringLiteral("^[,;\\s]+|[,;\\s]+$"));
    static const QRegularExpression onlyPunctuation(QStringLiteral("^[-\u2013\u2014,;.\\s]*$"));
    QString out = text.trimmed();
    out.remove(edges);
    if (onlyPunctuation.match(out).hasMatch())
        return QString();
    return out;
}

// Pads on the left only. "TOTAL" on 32 characters gets (32 - 5) / 2 = 13 spaces, with the odd one
// left over at the right. Cutting first keeps the padding from going negative.
QString PosInvoicePortugalTextFormatter::center(const QString &text, int width)
{
    const QString cut = text.left(width);
    return QString((width - cut.size()) / 2, u' ') + cut;
}

QString PosInvoicePortugalTextFormatter::paperDate(const QDateTime &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString PosInvoicePortugalTextFormatter::paperTaxNumber(const QString &taxNumber)
{
    return taxNumber.trimmed();
}

// Falls back from the title to the document type and then to a fixed word, so the heading is not
// blank.
QString PosInvoicePortugalTextFormatter::documentTitle(const PosInvoice &invoice)
{
    if (!invoice.title.trimmed().isEmpty())
        return invoice.title.trimmed();
    if (!invoice.documentType.trimmed().isEmpty())
        return invoice.documentType.trimmed();
    return QStringLiteral("Documento");
}

QString PosInvoicePortugalTextFormatter::documentLabel(const PosInvoice &invoice)
{
    return hasValue(invoice.uniqueId) ? invoice.uniqueId : QString();
}

// The type code or the title is enough on its own. The match decides whether the origin document
// and the reason are printed.
bool PosInvoicePortugalTextFormatter::isCreditNote(const PosInvoice &invoice)
{
    const QString type = invoice.documentType.trimmed().toUpper();
    return type == QLatin1String("DB") || type == QLatin1String("NC")
        || invoice.title.trimmed().toUpper() == QLatin1String("DEVOLUCAO BALCAO");
}

// Recognised by type or title. A preview prints the notice that it is not a fiscal document and is
// exempt from validateFiscalPrint.
bool PosInvoicePortugalTextFormatter::isTablePreview(const PosInvoice &invoice)
{
    return invoice.documentType.trimmed().toUpper() == QLatin1String("VM")
        || invoice.title.trimmed().toUpper() == QLatin1String("VISUALIZACAO DE MESA");
}

bool PosInvoicePortugalTextFormatter::isDeliveryNote(const PosInvoice &invoice)
{
    return invoice.isDeliveryNote();
}

// A table of "0" counts as no table, just like a missing or blank one.
bool PosInvoicePortugalTextFormatter::shouldShowTableNumber(const PosInvoice &invoice)
{
    const QString table = invoice.table.value_or(QString()).trimmed();
    return !table.isEmpty() && table != QLatin1String("0");
}

// Removes a prefix that is already there, in any case and with or without the colon, before adding
// its own: "atcud:ABC-1" gives "ATCUD: ABC-1".
QString PosInvoicePortugalTextFormatter::atcudLine(const QString &atcud)
{
    QString rest = atcud.trimmed();
    if (rest.toUpper().startsWith(QLatin1String("ATCUD"))) {
        static const QRegularExpression prefix(QStringLiteral("^ATCUD\\s*:?\\s*"),
                                               QRegularExpression::CaseInsensitiveOption);
        rest.remove(prefix);
    }
    return QStringLiteral("ATCUD: ") + rest;
}

// Takes the company name unless it is empty or looks like a code. Next comes the first header line
// with a value that does not start with a tax number label; if there is none, the name is returned
// after all, even as a code or empty.
QString PosInvoicePortugalTextFormatter::emitterName(const PosInvoice &invoice)
{
    const QString name = invoice.company.name.trimmed();
    if (!name.isEmpty() && !_looksLikeCompanyCode(name))
        return name;
    for (const QString &line : invoice.company.displayHeaderLines()) {
        const QString trimmed = line.trimmed();
        const QString lower = trimmed.toLower();
        if (hasValue(trimmed) && !lower.startsWith(QLatin1String("nif"))
            && !lower.startsWith(QLatin1String("contribuinte")) && !lower.startsWith(QLatin1String("cnpj")))
            return trimmed;
    }
    return name;
}

// Gives no value when there is no second word, when it is blank, or when it equals the Portuguese
// one apart from case. Callers read that as nothing new to print for this column.
std::optional<QString> PosInvoicePortugalTextFormatter::translatedLabel(const PosInvoiceLabels &labels,
                                                                        PosInvoiceLabels::Key key,
                                                                        const QString &portuguese)
{
    const auto word = labels.invoice(key);
    if (!word)
        return std::nullopt;
    const QString trimmed = word->trimmed();
    if (trimmed.isEmpty() || trimmed.toUpper() == portuguese.toUpper())
        return std::nullopt;
    return trimmed;
}

// Each column is compared with its full, accented Portuguese word, so the fields without a value
// are those that need a fallback in the heading.
PosInvoicePortugalTextFormatter::TaxHeader
PosInvoicePortugalTextFormatter::translatedTaxHeader(const PosInvoiceLabels &labels)
{
    return {translatedLabel(labels, PosInvoiceLabels::invoiceTaxable, QStringLiteral("Incidência")),
            translatedLabel(labels, PosInvoiceLabels::invoiceRate, QStringLiteral("Taxa")),
            translatedLabel(labels, PosInvoiceLabels::invoiceVat, QStringLiteral("IVA"))};
}

// Brings a readable amount into the common money format. Text that cannot be read is shown as it
// came, trimmed, and blank text becomes "0,00".
QString PosInvoicePortugalTextFormatter::partAmount(const QString &amount)
{
    const auto cents = MoneyText::readCents(amount);
    return cents && !amount.trimmed().isEmpty() ? MoneyText::formatCents(*cents) : _display(amount);
}
