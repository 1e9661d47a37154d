/*
 * Turns an invoice into the ordered list of blocks that a layout later places and draws. build()
 * takes the printable form of the invoice and hands it to a Builder, whose section methods append
 * to one shared list, so the order of calls in run() is the order on the page. The target decides
 * font weights, gaps, rules and the euro sign. The free functions at the end format single values
 * and decide whether optional lines appear.
 */
#include "pos/services/invoice/pos_invoice_sheet.h"

#include "pos/services/invoice/pos_invoice_labels.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "support/brevant_config.h"
#include "support/money_text.h"

#include <QRegularExpression>
#include <algorithm>

using Formatter = PosInvoicePortugalTextFormatter;

namespace PosInvoiceSheet {

namespace {

constexpr int _footerWidth = 80;

// A Portuguese tax number: nine digits whose last is the modulo-11 check
// digit of the other eight.
bool _isPortugueseNumber(const QString &digits)
{
    // Nine digits are required before the indexing below, so digits[8] exists and each
    // digitValue() is a real digit.
    static const QRegularExpression nine(QStringLiteral("^[0-9]{9}$"));
    if (!nine.match(digits).hasMatch())
        return false;
    // The weights run from 9 down to 2. For 123456789 the sum is 9+16+21+24+25+24+21+16 = 156, the
    // rest of 156 by 11 is 2, and 11 - 2 = 9 matches the last digit.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digits[i].digitValue() * (9 - i);
    const int rest = sum % 11;
    // A rest of 0 or 1 would give 11 or 10, neither of them a single digit, so both map to 0.
    const int check = rest < 2 ? 0 : 11 - rest;
    return digits[8].digitValue() == check;
}

// Drops blank lines and strips the others. The formatter centres its lines with spaces for
// _footerWidth characters; left in, that padding would count as text and shift a line that the
// block centres itself.
QStringList _trimmedLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            out.append(line.trimmed());
    }
    return out;
}

// The sections in order, with the target's sizes and gaps.
class Builder {
public:
    // Keeps a reference to the invoice, not a copy, so the invoice has to outlive the Builder.
    Builder(const PosInvoice &invoice, Target target, bool narrow, PosDocumentLanguage language)
        : _inv(invoice), _target(target), _narrow(narrow), _labels(language)
    { }

    QList<Block> run();

private:
    bool _paper() const { return _target == Target::paper; }
    // An amount as shown: the paper adds the currency, the PDF does not.
    QString _amount(const QString &text) const
    {
        return _paper() ? MoneyText::formatAmount(text) + QStringLiteral(" \u20AC") : MoneyText::formatAmount(text);
    }

    void _text(const QString &text, Style style, Align align = Align::left)
    {
        _out.append({Block::Kind::text, {{text, style, align}}});
    }
    void _columns(QList<Text> cells) { _out.append({Block::Kind::columns, std::move(cells)}); }
    void _row(const QString &label, const QString &value, Style style)
    {
        _out.append({Block::Kind::row, {{label, style, Align::left}, {value, style, Align::right}}});
    }
    void _gap(double size)
    {
        // A size of zero adds no block, so _thinLine(0, 0) leaves just the rule.
        if (size > 0)
            _out.append({Block::Kind::gap, {}, size});
    }
    void _rule(double thickness) { _out.append({Block::Kind::rule, {}, thickness}); }
    // A full rule with space around it.
    void _line(double above, double below)
    {
        _gap(above);
        _rule(_paper() ? 1.0 : 0.8);
        _gap(below);
    }
    void _thinLine(double above, double below)
    {
        _gap(above);
        _rule(_paper() ? 0.7 : 0.45);
        _gap(below);
    }

    // Styles of the target.
    Style _bold() const { return {Size::body, _paper() ? 800 : 700}; }
    Style _body() const { return {Size::body, 400}; }
    Style _small(int weight = 400) const { return {Size::small, weight}; }
    Style _smallBold() const { return {Size::small, _paper() ? 800 : 700}; }
    Style _smallItalic() const { return {Size::small, 400, true}; }
    Style _title() const { return {Size::title, _paper() ? 900 : 700}; }
    Style _footer() const { return {Size::footer, 400}; }

    void _header();
    void _customer();
    void _items();
    void _taxes();
    void _totals();
    void _payment();
    void _foot();

    const PosInvoice &_inv;
    Target _target;
    bool _narrow;
    PosInvoiceLabels _labels;
    QList<Block> _out;
};

// Appends to _out without clearing it, so one Builder serves one run; a second call would return
// the sections twice.
QList<Block> Builder::run()
{
    _header();
    _customer();
    _items();
    _taxes();
    _totals();
    _payment();
    _foot();
    return _out;
}

void Builder::_header()
{
    const QStringList lines = companyHeaderLines(_inv);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == 0)
            _text(lines[i], {Size::firstHeader, _paper() ? 800 : 700}, Align::center);
        else
            _text(lines[i], _small(), Align::center);
    }
    _paper() ? _line(8, 8) : _line(7, 8);
    const QString title = documentTitle(_inv);
    _text(title, _title(), Align::center);
    // The second-language title goes under the Portuguese one only when it differs by more than
    // case, so the same words are not printed twice.
    if (_labels.hasSecondDocumentTitle()) {
        const QString second = _labels.documentTitle(title).trimmed();
        if (!second.isEmpty() && second.compare(title, Qt::CaseInsensitive) != 0)
            _text(second, _paper() ? _small(700) : _smallBold(), Align::center);
    }
    if (_inv.secondCopy)
        _text(PosInvoice::secondCopyText(), _bold(), Align::center);
    const QString number = documentNumber(_inv);
    if (!number.isEmpty())
        _text(QStringLiteral("Documento: ") + number, _title(), Align::center);
    _gap(6);
    _row(_labels.date(), date(_inv.date), _body());
}

void Builder::_customer()
{
    _line(6, 6);
    _text(_labels.customerSection(), _bold());
    _text(customerName(_inv), _bold());
    if (has(_inv.customer.nif))
        _text(QStringLiteral("NIF: ") + countryPrefix(_inv.customer.nif), _body());
    _paper() ? _line(6, 6) : _line(8, 6);
}

void Builder::_items()
{
    _text(_labels.itemsSection(), _bold());
    _gap(4);
    // These four heads and the four cells of each item share the same equal split of the width,
    // which keeps them in line; a cell added to one has to be added to the other.
    _columns({{_labels.quantity(), _small(), Align::center},
              {_labels.price(), _small(), Align::center},
              {_labels.vat(), _small(), Align::center},
              {_labels.amount(), _small(), Align::right}});
    _gap(4);
    // Type TL suppresses the law text on the items; the comparison ignores case and outer blanks,
    // so " tl " counts too.
    const bool deliveryNote = _inv.documentType.trimmed().toUpper() == QLatin1String("TL");
    const QString lawLabel = PosInvoiceLabels::dual(QStringLiteral("Lei"),
                                                    _labels.invoice(PosInvoiceLabels::invoiceLaw));
    for (const PosInvoiceItem &item : _inv.items) {
        // A blank reference becomes "-", so the description "Café" gives the heading "- - Café",
        // and with reference "A1" it is "A1 - Café". The description is tested in its cleaned form
        // but shown as it is stored.
        QString heading = has(item.reference) ? item.reference.trimmed() : QStringLiteral("-");
        if (!cleanDetail(item.description).isEmpty())
            heading += QStringLiteral(" - ") + item.description;
        _text(heading, _bold());
        _columns({{MoneyText::formatAmount(item.quantity), _small(), Align::center},
                  {_amount(item.unitPrice), _small(), Align::center},
                  {rate(item.vatRate), _small(), Align::center},
                  {_amount(item.lineTotal), _small(_paper() ? 800 : 400), Align::right}});
        const QString details = cleanDetail(item.details);
        if (!details.isEmpty()) {
            _gap(2);
            _text(details, _smallItalic());
        }
        const QString law = cleanDetail(item.law);
        if (!deliveryNote && !law.isEmpty()) {
            _gap(2);
            _text(lawLabel + QStringLiteral(": ") + law, _smallItalic());
        }
        _gap(6);
    }
}

void Builder::_taxes()
{
    _line(0, 6);
    _text(_labels.taxSummarySection(), _bold());
    _columns({{_labels.rate(), _smallBold(), Align::left},
              {_labels.taxable(), _smallBold(), Align::right},
              {_labels.vat(), _smallBold(), Align::right}});
    // The paper's thin rule has room above and below; the PDF's sits tight.
    _paper() ? _thinLine(2, 2) : _thinLine(0, 0);
    // With no tax rows, the invoice's own subtotal and VAT fill a single row. The empty first cell
    // stays, since dropping it would split the width in two and move the figures from under their
    // heads.
    if (_inv.taxSummary.isEmpty()) {
        _columns({{QString(), _small(), Align::left},
                  {_amount(_inv.subtotal), _small(), Align::right},
                  {_amount(_inv.vat), _small(), Align::right}});
    }
    for (const PosInvoiceTaxSummary &row : _inv.taxSummary) {
        _columns({{rate(row.rate), _small(), Align::left},
                  {_amount(row.base), _small(), Align::right},
                  {_amount(row.amount), _small(), Align::right}});
    }
    // Only the first law with a value is printed, below the table; the break leaves out the laws
    // of later rows.
    for (const PosInvoiceTaxSummary &row : _inv.taxSummary) {
        const QString law = cleanDetail(row.law);
        if (law.isEmpty())
            continue;
        _text(PosInvoiceLabels::dual(QStringLiteral("Lei"), _labels.invoice(PosInvoiceLabels::invoiceLaw))
                  + QStringLiteral(": ") + law,
              _small());
        break;
    }
}

void Builder::_totals()
{
    if (_paper())
        _gap(4);
    // The same figures, in the same order, as the printed ticket.
    if (MoneyText::readCentsOr0(_inv.discount) > 0) {
        _row(QStringLiteral("Total bruto"), _amount(_inv.grossSubtotal), _body());
        _row(QStringLiteral("Descontos"), _amount(_inv.discount), _body());
    }
    _row(_labels.subtotal(), _amount(_inv.subtotal), _body());
    _row(_labels.taxes(), _amount(_inv.vat), _body());
    if (MoneyText::readCentsOr0(_inv.serviceFee) > 0)
        _row(QStringLiteral("Taxa servico"), _amount(_inv.serviceFee), _body());
    if (_paper()) {
        _gap(4);
        // Here size is the gap between the long and the short rule, 16 or 22, and length is the 70
        // of the short one.
        _out.append({Block::Kind::separator, {}, _narrow ? 16.0 : 22.0, 70});
        _gap(4);
    } else {
        _line(4, 4);
    }
    Block total{Block::Kind::totalRow,
                {{_labels.total(), {Size::total, _paper() ? 900 : 700}, Align::left},
                 {_amount(_inv.total), {Size::total, _paper() ? 900 : 700}, Align::right}}};
    total.spacing = 6;
    _out.append(total);
}

void Builder::_payment()
{
    if (!_inv.payment)
        return;
    const PosInvoicePayment &payment = *_inv.payment;
    _paper() ? _thinLine(4, 4) : _thinLine(5, 4);
    _text(_labels.paymentSection(), _bold());
    // On paper the label and the value each get half the width and wrap there; in the PDF the
    // value takes the width it needs, up to a limit, and the label gets the rest.
    const auto line = [this](const QString &label, const QString &value) {
        if (_paper())
            _columns({{label, _body(), Align::left}, {value, _body(), Align::right}});
        else
            _row(label, value, _body());
    };
    // A payment without parts prints its single method with the full paid amount; with parts, each
    // method gets its own amount. The paid amount then follows as a line of its own in both cases.
    if (payment.parts.isEmpty()) {
        line(payment.method, _amount(payment.paidAmount));
    } else {
        for (const PosInvoicePaymentPart &part : payment.parts)
            line(part.method, _amount(part.amount));
    }
    line(_labels.paidAmount(), _amount(payment.paidAmount));
    if (const std::optional<QString> change = _inv.cashChange())
        line(_labels.change(), _amount(*change));
    line(_labels.paymentStatus(), _labels.paymentStatusValue(payment.status));
}

void Builder::_foot()
{
    _line(8, 8);
    // has() is false for an unset optional, so the dereference is reached only when there is a
    // text.
    if (has(_inv.atcud))
        _text(atcud(*_inv.atcud), _bold(), Align::center);
    if (has(_inv.qrText)) {
        _gap(8);
        const double side = _paper() ? (_narrow ? 150 : 170) : (_narrow ? 108 : 130);
        _out.append({Block::Kind::qr, {{_inv.qrText->trimmed(), {}, Align::center}}, side});
    }
    _gap(8);
    QStringList footer;
    // The certification field only switches these lines on; its text is not passed to the
    // formatter. The submission text is handed over, since its date and time are taken from it.
    if (has(_inv.certification))
        footer += _trimmedLines(Formatter::footerCertificationLines(_footerWidth));
    if (has(_inv.atSubmission))
        footer += _trimmedLines(Formatter::footerAtSubmissionLines(_inv.atSubmission, _footerWidth));
    const QString emitter = Formatter::emitterName(_inv);
    if (has(emitter))
        footer.append(QStringLiteral("Emitente: ") + emitter);
    if (has(_inv.company.nif))
        footer.append(QStringLiteral("NIF do emitente: ") + _inv.company.nif.trimmed());
    if (has(_inv.company.address))
        footer.append(_inv.company.address.trimmed());
    for (const QString &text : footer)
        _text(text, _footer(), Align::center);
    _paper() ? _line(6, 6) : _line(6, 5);
    _text(orElse(_inv.thanks, QStringLiteral("Obrigado pela sua prefer\u00EAncia")), _footer(), Align::center);
    _text(BrevantConfig::receiptBrandLine(), _footer(), Align::center);
}

} // namespace

QList<Block> build(const PosInvoice &invoice, Target target, bool narrow, PosDocumentLanguage language)
{
    // This local value must live until run() returns, because the Builder only refers to it. The
    // blocks hold their own strings and remain valid afterwards.
    const PosInvoice printed = invoice.forPrinting();
    return Builder(printed, target, narrow, language).run();
}

QString cleanDetail(const QString &text)
{
    return Formatter::cleaned(text);
}

bool has(const QString &text)
{
    return Formatter::hasValue(text);
}

bool has(const std::optional<QString> &text)
{
    return Formatter::hasValue(text);
}

// The test uses the cleaned text but the result is only trimmed: " Rua A, " comes back as "Rua A,"
// with its comma, while "--" gives the fallback.
QString orElse(const QString &text, const QString &fallback)
{
    return has(text) ? text.trimmed() : fallback;
}

QString rate(const QString &text)
{
    return has(text) ? MoneyText::formatAmount(text) + u'%' : QString();
}

QString date(const QDateTime &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString documentTitle(const PosInvoice &invoice)
{
    const QString title = invoice.title.trimmed();
    if (title.compare(QLatin1String("FATURA SIMPLIFICADA"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Fatura Simplificada");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Skipping empty parts means each word has a first letter to raise. "FATURA  RECIBO" with two
    // blanks gives "Fatura Recibo", and a blank title gives an empty string.
    QStringList words = title.toLower().split(blanks, Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(u' ');
}

QString documentNumber(const PosInvoice &invoice)
{
    if (has(invoice.uniqueId))
        return invoice.uniqueId.trimmed();
    if (has(invoice.documentNumber))
        return invoice.documentNumber->trimmed();
    return QString();
}

QStringList companyHeaderLines(const PosInvoice &invoice)
{
    const QStringList lines = invoice.company.displayHeaderLines();
    if (!lines.isEmpty())
        return lines;
    return {orElse(invoice.company.name, QStringLiteral("Empresa"))};
}

QString customerName(const PosInvoice &invoice)
{
    return PosInvoiceCustomer::normalizeName(invoice.customer.name, invoice.customer.nif);
}

QString atcud(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("ATCUD"), Qt::CaseInsensitive) ? trimmed
                                                                           : QStringLiteral("ATCUD: ") + trimmed;
}

QString countryPrefix(const QString &taxNumber)
{
    const QString trimmed = taxNumber.trimmed();
    static const QRegularExpression separators(QStringLiteral("[\\s.\\-]"));
    // Separators are removed only for the check. "123 456 789" passes and is shown as "PT 123 456
    // 789" with its blanks kept; "PT123456789" fails the nine-digit test because of its letters
    // and stays as it is, so the prefix is not doubled.
    QString digits = trimmed;
    digits.remove(separators);
    return _isPortugueseNumber(digits) ? QStringLiteral("PT ") + trimmed : trimmed;
}

} // namespace PosInvoiceSheet
