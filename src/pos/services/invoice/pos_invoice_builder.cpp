/*
 * Builds one invoice in a single pass: fromPedido picks a value for each field from the fiscal
 * reply, the caller's data and the session, and hands the filled structure to forPrinting. The
 * document type is settled first, because TL and VM documents drop amounts, QR code or payment.
 * Amounts travel as text, become whole cents in _settleFigures and are formatted back, so the
 * order runs net and VAT, total, figures, then tax summary and payment. The helpers keep no state
 * between calls; what they share is the rule that blank text counts as absent.
 */
#include "pos/services/invoice/pos_invoice_builder.h"

#include "pos/models/pos_document_reference.h"
#include "support/brevant_config.h"
#include "support/money_text.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// Replaces the unit prices, line totals, VAT, service fee and total of a TL document, whatever the
// sources say.
const QString _zero = QStringLiteral("0,00");

// Text made only of spaces counts as blank, like empty or null text.
bool _blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The first text present and not blank, trimmed.
QString _firstNonEmpty(std::initializer_list<std::optional<QString>> texts)
{
    // The order of the arguments is the order of preference. An absent value and a blank one are
    // skipped alike, and with nothing left the result is empty.
    for (const std::optional<QString> &text : texts) {
        if (text && !_blank(*text))
            return text->trimmed();
    }
    return QString();
}

// The first field of the reply, by exact element name, that is not blank.
QString _firstField(const Row &fields, std::initializer_list<QStringView> names)
{
    // The names are tried in the order given, so an earlier spelling wins when the reply carries
    // several of them.
    for (QStringView name : names) {
        const QString value = fields.value(name);
        if (!_blank(value))
            return value.trimmed();
    }
    return QString();
}

// Even empty text comes out as a present value here; _preferPositive rejects it later by its own
// blank test.
std::optional<QString> _opt(const QString &text)
{
    return text;
}

// Whole cents keep sums and comparisons exact. Unreadable text reads 0, so it cannot be told apart
// from a real zero afterwards.
qint64 _cents(const QString &text)
{
    return MoneyText::readCentsOr0(text);
}

// Meant for sign tests and for quantity times price; money is added up through _cents instead,
// where no binary fraction can creep in.
double _number(const QString &text)
{
    return MoneyText::readNumber(text);
}

// A computed value rounded to cents, halves away from zero, through its
// decimal text so 1.005 rounds up as written.
qint64 _centsOfValue(double value)
{
    // 1.005 is held in binary as slightly less than that. Six decimals turn it into "1.005000", a
    // true half again, which gives 101 cents; rounding the double directly could give 100.
    return MoneyText::readCentsOr0(QString::number(value, 'f', 6));
}

// Adds in cents: "10,00" and "2,30" become 1000 + 230 = 1230 before formatting.
QString _sumMoney(const QString &a, const QString &b)
{
    return MoneyText::formatCents(_cents(a) + _cents(b));
}

// Takes the first text only when it reads above zero; a blank, zero or negative one loses. The
// second is returned untouched, even if blank or zero, so nested calls form a chain whose last
// member is the final fallback. With "0,00" and "12,30" the result is "12,30".
QString _preferPositive(const std::optional<QString> &a, const QString &b)
{
    if (a && !_blank(*a) && _number(*a) > 0)
        return a->trimmed();
    return b;
}

// Serves the taxable base and the VAT amount of a row as well as its rate. A blank cell stays
// blank instead of turning into a zero that nobody sent.
QString _displayIvaTaxRate(const QString &text)
{
    return _blank(text) ? QString() : MoneyText::formatCents(_cents(text));
}

// Keeps ASCII digits only, so "PT 123 456 789" and "123456789" compare equal.
QString _digits(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

// Makes a key for comparing, not for printing. Each run of other characters becomes one space,
// accented letters included: "São João" gives "s o jo o". Both sides of a comparison must
// therefore pass through here, or be written in plain lower-case letters.
QString _normalizeKey(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString key = text.toLower();
    key.replace(others, QStringLiteral(" "));
    return key.simplified();
}

// The trim comes after the replacement, so underscores at either end disappear too:
// "_Cafe_com_leite" gives "Cafe com leite".
QString _clean(const QString &text)
{
    QString out = text;
    out.replace(u'_', u' ');
    return out.trimmed();
}

QString _displayOrZero(const QString &text)
{
    return _blank(text) ? QStringLiteral("0") : text.trimmed();
}

// The sum of the VAT rows' taxable bases, each rounded to cents; empty when
// no row has one or the sum is not positive.
QString _officialNetSubtotal(const QList<PosIvaSummary> &rows)
{
    qint64 sum = 0;
    bool any = false;
    for (const PosIvaSummary &row : rows) {
        if (_blank(row.incidencia))
            continue;
        any = true;
        sum += _cents(row.incidencia);
    }
    // Empty text makes _preferPositive in fromPedido move on to the caller's net amount. Bases of
    // "10,00" and "5,50" add up to 1550 cents.
    return any && sum > 0 ? MoneyText::formatCents(sum) : QString();
}

// The figures at the foot of an invoice, settled from one set of cents so
// they add up on every surface: gross - discount = subtotal + VAT and
// subtotal + VAT + service fee = total. The lines are priced with VAT and
// before the discount, so they add up to the gross.
struct Figures {
    // In cents, VAT included and before the discount.
    qint64 gross = 0;
    // In cents; _settleFigures never leaves it negative.
    qint64 discount = 0;
    // In cents, without VAT and after the discount.
    qint64 subtotal = 0;
};

// Works backwards from the total. With lines of 1500, no discount given, VAT 230, no fee and a
// total of 1230, the goods are 1230, the discount becomes 1500 - 1230 = 270, the gross 1230 + 270
// = 1500 and the subtotal 1230 - 230 = 1000.
Figures _settleFigures(const QList<PosInvoiceItem> &items, qint64 discount, qint64 netCandidate, qint64 vat,
                       qint64 serviceFee, qint64 total)
{
    Figures figures;
    // Without a positive total there is nothing to work back from, so the gross is built up from
    // the net candidate, the VAT and the discount.
    if (total <= 0) {
        figures.discount = qMax<qint64>(discount, 0);
        figures.subtotal = netCandidate;
        figures.gross = netCandidate + vat + figures.discount;
        return figures;
    }
    const qint64 goods = total - serviceFee; // the goods after their discount, VAT included
    qint64 lines = 0;
    for (const PosInvoiceItem &item : items)
        lines += _cents(item.lineTotal);
    // A negative discount counts as none, which also lets the lines supply one below.
    figures.discount = qMax<qint64>(discount, 0);
    // A reply that names no discount while the lines come to more than the
    // total: the difference is the discount the total already holds.
    if (figures.discount == 0 && !items.isEmpty() && goods > 0 && lines > goods)
        figures.discount = lines - goods;
    figures.gross = goods + figures.discount;
    // When the VAT is larger than the goods the subtraction would go below zero; the net candidate
    // is printed instead.
    figures.subtotal = goods - vat >= 0 ? goods - vat : netCandidate;
    return figures;
}

// The single distinct positive rate among the texts, trimmed; none when
// there are several or none (distinct by text: "23" and "23,00" are two).
std::optional<QString> _singleRate(const QStringList &rates)
{
    QStringList distinct;
    for (const QString &rate : rates) {
        const QString trimmed = rate.trimmed();
        // Zero rates are passed over, so an exempt line beside lines at "23" still leaves "23" as
        // the single rate.
        if (_number(trimmed) > 0 && !distinct.contains(trimmed))
            distinct.append(trimmed);
    }
    if (distinct.size() == 1)
        return distinct.first();
    return std::nullopt;
}

// The line's own rate comes first. Without one, the rate is borrowed from the VAT rows, but only
// if they agree: rows at 23 and 6 leave the cell empty, since nothing tells which of them applies.
QString _displayLineVat(const QString &lineRate, const QList<PosIvaSummary> &rows)
{
    if (_number(lineRate) > 0)
        return PosInvoiceBuilder::displayVat(lineRate);
    QStringList rates;
    for (const PosIvaSummary &row : rows)
        rates.append(row.taxa);
    const std::optional<QString> single = _singleRate(rates);
    return single ? PosInvoiceBuilder::displayVat(*single) : QString();
}

// VAT rows are printed as they came, one for one. Only when there are none is a single row made
// from the subtotal and VAT of the whole invoice.
QList<PosInvoiceTaxSummary> _buildTaxSummary(const QList<PosIvaSummary> &rows, const QList<PosInvoiceItem> &items,
                                             const QString &subtotal, const QString &vat)
{
    QList<PosInvoiceTaxSummary> summary;
    if (!rows.isEmpty()) {
        for (const PosIvaSummary &row : rows) {
            summary.append({_displayIvaTaxRate(row.taxa), row.lei.trimmed(), _displayIvaTaxRate(row.incidencia),
                            _displayIvaTaxRate(row.valor)});
        }
        return summary;
    }
    // A made-up row needs both amounts above zero; otherwise the summary stays empty.
    if (_cents(vat) <= 0 || _cents(subtotal) <= 0)
        return summary;
    // The item rates have already been through displayVat, so "23" and "23,00" are the same text
    // by now and count as one rate. Lines with differing rates leave the rate cell of the row
    // empty.
    QStringList rates;
    for (const PosInvoiceItem &item : items)
        rates.append(item.vatRate);
    const std::optional<QString> single = _singleRate(rates);
    summary.append({single ? PosInvoiceBuilder::displayVat(*single) : QString(), QString(),
                    MoneyText::formatAmount(subtotal), MoneyText::formatAmount(vat)});
    return summary;
}

// Uses the id from the reply, or composes one: type "ft", series "A" and number "12" give "FT
// A/12". If any of the three is missing the result is empty, not a partial id.
QString _documentUniqueId(const PosFiscalData &fiscal, const QString &type)
{
    const QString unique = fiscal.uniqueId.value_or(QString()).trimmed();
    if (!unique.isEmpty())
        return unique;
    const QString upperType = type.trimmed().toUpper();
    const QString series = fiscal.series.value_or(QString()).trimmed();
    const QString number = fiscal.documentNumber.value_or(QString()).trimmed();
    if (upperType.isEmpty() || series.isEmpty() || number.isEmpty())
        return QString();
    return upperType + u' ' + series + u'/' + number;
}

// Paying more than the total counts as fully paid, and so does paying nothing on a zero total.
// PosInvoiceLabels::paymentStatusValue recognises these two phrases by their words, so a change
// here must be made there as well.
QString _status(qint64 paidCents, const QString &total)
{
    return paidCents >= _cents(total) ? QStringLiteral("Totalmente pago") : QStringLiteral("Pagamento parcial");
}

// Split parts win over the single amount and code. Without parts, the caller's code and amount are
// each completed from the reply on their own, so one may come from either source.
std::optional<PosInvoicePayment> _buildPayment(const PosFiscalData &fiscal, const QString &paidAmount,
                                               const QList<PosInvoicePaymentPart> &parts, const QString &paymentType,
                                               const QString &total)
{
    if (!parts.isEmpty()) {
        qint64 sum = 0;
        for (const PosInvoicePaymentPart &part : parts)
            sum += _cents(part.amount);
        const bool single = parts.size() == 1;
        // One part lends its own code and method to the whole payment; several go under "X" with
        // the parts listed. Parts of "5,00" and "7,30" against a total of "12,30" sum to 1230
        // cents and count as fully paid.
        return PosInvoicePayment{single ? parts.first().paymentType : QStringLiteral("X"),
                                 single ? parts.first().method : QStringLiteral("Multiplos"),
                                 MoneyText::formatCents(sum), _status(sum, total), parts};
    }
    const Row &fields = fiscal.fields;
    const QString code = _blank(paymentType)
        ? _firstField(fields,
                      {u"Payment_Type", u"Tipo_Pagamento", u"TipoPagamento", u"Forma_Pagamento", u"FormaPagamento",
                       u"Metodo_Pagamento", u"MetodoPagamento"})
        : paymentType.trimmed();
    const QString amount = _blank(paidAmount) ? _firstField(fields,
                                                            {u"Valor_Pago", u"ValorPago", u"Pago", u"Amount",
                                                             u"Payment_Amount", u"Valor_Recebido", u"ValorRecebido"})
                                              : paidAmount.trimmed();
    if (code.isEmpty() && amount.isEmpty())
        return std::nullopt;
    const QString method = PosInvoiceBuilder::paymentMethod(code);
    const qint64 paid = _cents(amount);
    // The method is empty only when the code is, since paymentMethod returns unknown codes as they
    // are. So a payment is left out when it has no code and no positive amount, while a known code
    // with no amount is kept and shows zero paid.
    if (method.isEmpty() && paid <= 0)
        return std::nullopt;
    return PosInvoicePayment{code, method, MoneyText::formatCents(paid), _status(paid, total), {}};
}

// Placeholder names are emptied before the choice, so they cannot push aside a real name from a
// later source. The constant fallback at the end means the result is never empty.
QString _customerName(const QString &given, const PosFiscalData &fiscal)
{
    const Row &fields = fiscal.fields;
    const QString customerCode = _firstField(fields,
                                             {u"Entidade", u"Entity", u"Entidade_Cliente", u"Cliente_Entidade",
                                              u"Numero_Entidade", u"NumeroEntidade", u"CustomerId"});
    const QString ticketName = PosInvoiceBuilder::meaningfulCustomerName(
        _firstField(fields,
                    {u"xNome", u"XNome", u"X_Nome", u"Nome", u"Nome_Cliente", u"NomeCliente", u"Cliente_Nome",
                     u"Nome_Entidade", u"NomeEntidade", u"Entidade_Nome", u"Nome_Talao", u"NomeTalao"}));
    const QString fiscalName = PosInvoiceBuilder::meaningfulCustomerName(fiscal.customerName);
    const QString givenName = PosInvoiceBuilder::meaningfulCustomerName(given);
    const QString fallback = QStringLiteral("Consumidor final");
    // A code whose digits are exactly "0" means no registered customer. One without digits, such
    // as "ABC", does count as registered. The answer decides whether the fiscal name or the name
    // in the reply's fields is tried first.
    const bool registered = !customerCode.isEmpty() && _digits(customerCode) != QLatin1String("0");
    if (registered)
        return _firstNonEmpty({fiscalName, ticketName, givenName, fallback});
    return _firstNonEmpty({ticketName, fiscalName, givenName, fallback});
}

// The longer text wins, on the footing that it holds more of the address; at equal length the
// fiscal one is kept.
QString _bestCompanyAddress(const QString &companyName, const QString &taxNumber, const QString &fiscalAddress,
                            const QString &header)
{
    const QString fromFiscal = fiscalAddress.trimmed();
    const QString fromHeader = PosInvoiceBuilder::addressFromHeader(header, companyName, taxNumber);
    return fromHeader.size() > fromFiscal.size() ? fromHeader : fromFiscal;
}

// Only digits are compared, so "999 999 990" is recognised with its spaces.
bool _isGenericConsumerVat(const QString &vat)
{
    static const QSet<QString> generic{"999999990", "999999999", "99999990", "11111111111"};
    return generic.contains(_digits(vat));
}

} // namespace

PosInvoice PosInvoiceBuilder::fromPedido(const GlobalData &session, const PosFiscalData &fiscal, const Pedido &pedido)
{
    const QString type = _firstNonEmpty({fiscal.documentType, pedido.documentType});
    const QString upperType = type.toUpper();
    // A TL document keeps its descriptions and quantities but has no amounts, tax summary or
    // payment. A VM document keeps its amounts and loses only the QR code and the payment.
    const bool deliveryNote = upperType == QLatin1String("TL");
    const bool tableView = upperType == QLatin1String("VM");

    QList<PosInvoiceItem> items;
    for (const LinhaPos &line : pedido.lines) {
        // linesGrossCents skips lines by the same test. Both must change together, or the gross
        // computed there would cover other lines than the ones printed.
        if (_number(line.Quantidade) <= 0)
            continue;
        // The values are matched to the fields of PosInvoiceItem by position, so a new or moved
        // field there needs the same change here.
        PosInvoiceItem item{line.Referencia,
                            _clean(line.Descricao),
                            _displayOrZero(line.Quantidade),
                            MoneyText::formatAmount(line.Valor),
                            _displayLineVat(line.Percentagem_Imposto, pedido.ivaRows),
                            MoneyText::formatAmount(lineTotal(line)),
                            _clean(line.Flavours),
                            _clean(line.Lei)};
        if (deliveryNote) {
            item.unitPrice = _zero;
            item.lineTotal = _zero;
            item.vatRate.clear();
            item.law.clear();
        }
        items.append(item);
    }

    // Presence decides here, not the value: a fiscal discount of "0" still replaces the caller's.
    // _settleFigures may then derive one from the lines.
    const QString discount = MoneyText::formatAmount(fiscal.discountAmount ? *fiscal.discountAmount : pedido.discount);
    const QString vat = deliveryNote ? _zero : MoneyText::formatAmount(_preferPositive(fiscal.taxAmount, pedido.vat));
    // The order is VAT rows, then the caller's net, then the fiscal net. With no rows, a caller's
    // net of "0" and a fiscal net of "10,00", the last one is taken.
    const QString netCandidate = MoneyText::formatAmount(_preferPositive(
        _opt(_officialNetSubtotal(pedido.ivaRows)), _preferPositive(pedido.net, fiscal.netAmount.value_or(QString()))));
    // The last fallback adds net and VAT, so both have to be chosen before this point.
    const QString total = deliveryNote
        ? _zero
        : MoneyText::formatAmount(
            _preferPositive(fiscal.totalAmount, _preferPositive(pedido.total, _sumMoney(netCandidate, vat))));
    const QString serviceFee = deliveryNote ? _zero : MoneyText::formatAmount(pedido.serviceFee);
    const Figures figures = deliveryNote ? Figures{}
                                         : _settleFigures(items, _cents(discount), _cents(netCandidate), _cents(vat),
                                                          _cents(serviceFee), _cents(total));
    // The settled subtotal, not the net candidate, goes to the foot and to a made-up tax row, so
    // the two show the same figure.
    const QString subtotal = MoneyText::formatCents(figures.subtotal);

    QString customerVat = _firstNonEmpty({fiscal.customerVat, pedido.customerVat});
    // For an unnamed customer this returns "Consumidor final", which meaningfulCustomerName
    // empties again; that is how such a customer keeps the generic number below.
    const QString customerName = _customerName(pedido.clienteNome, fiscal);
    // A named customer never shows a generic final-consumer number.
    if (!meaningfulCustomerName(customerName).isEmpty() && _isGenericConsumerVat(customerVat))
        customerVat.clear();

    // The order matters: the tax number may be searched for in this header, and the address search
    // then needs that number and the company name to leave their lines out.
    const QString header = _firstNonEmpty({fiscal.companyHeader, session.cabecalho()});
    const QString companyName = _firstNonEmpty({fiscal.companyName, session.descricao(), session.empresa()});
    const QString companyVat = _firstNonEmpty({fiscal.companyVat, companyNifFromHeader(header)});
    const QString companyAddress = _bestCompanyAddress(companyName, companyVat,
                                                       fiscal.companyAddress.value_or(QString()), header);

    const Row &fields = fiscal.fields;
    PosInvoice invoice;
    invoice.company = {companyName, companyAddress, companyVat, header};
    invoice.customer = {customerName, customerVat};
    invoice.items = items;
    invoice.taxSummary = deliveryNote ? QList<PosInvoiceTaxSummary>{}
                                      : _buildTaxSummary(pedido.ivaRows, items, subtotal, vat);
    invoice.title = documentTitle(type);
    invoice.internalId = PosDocumentReference::resolveInternalId(fiscal.internalId, pedido.documentId);
    invoice.documentType = type;
    invoice.documentNumber = fiscal.documentNumber;
    invoice.hash = fiscal.hash;
    invoice.uniqueId = _documentUniqueId(fiscal, type);
    // The caller's reference comes first, then the reply's fields in this order; blank ones are
    // skipped.
    invoice.creditReference = _firstNonEmpty({pedido.creditReference, fields.value(u"Documento_Origem"),
                                              fields.value(u"DocumentoOrigem"), fields.value(u"Referencia_Documento"),
                                              fields.value(u"ReferenciaDocumento"), fields.value(u"uNike")});
    invoice.creditReason = _firstNonEmpty(
        {pedido.creditReason, fields.value(u"Motivo"), fields.value(u"Raison"), fields.value(u"Reason")});
    invoice.table = pedido.table;
    // Only the server's date: an invoice never shows a date nobody issued.
    invoice.date = fiscal.date.value_or(QDateTime());
    invoice.notes = fiscal.notes.value_or(QString()).trimmed();
    invoice.grossSubtotal = MoneyText::formatCents(figures.gross);
    invoice.subtotal = subtotal;
    // Taken from the settled figures and not from the discount text above, because the discount
    // may have been derived from the lines.
    invoice.discount = MoneyText::formatCents(figures.discount);
    invoice.serviceFee = serviceFee;
    invoice.vat = vat;
    invoice.total = total;
    invoice.atcud = fiscal.atcud;
    invoice.qrText = tableView ? std::nullopt : fiscal.qrText;
    if (!deliveryNote && !tableView)
        invoice.payment = _buildPayment(fiscal, pedido.paidAmount, pedido.paymentParts, pedido.paymentType, total);
    invoice.certification = _firstNonEmpty({fiscal.certification,
                                            QStringLiteral("Processado por programa certificado n.\u00BA ")
                                                + BrevantConfig::receiptCertificateNumber() + QStringLiteral("/AT")});
    // The submission to the tax authority is the server's statement alone.
    invoice.atSubmission = fiscal.atSubmission.value_or(QString()).trimmed();
    return invoice.forPrinting();
}

// Each line is rounded before it is added, so the sum matches the printed lines. Three lines of 1
// x 0.335 come to 34 cents each, 102 in all, where rounding the sum of 1.005 once would give 101.
qint64 PosInvoiceBuilder::linesGrossCents(const QList<LinhaPos> &lines)
{
    qint64 sum = 0;
    for (const LinhaPos &line : lines) {
        if (_number(line.Quantidade) > 0)
            sum += _cents(lineTotal(line));
    }
    return sum;
}

QString PosInvoiceBuilder::lineTotal(const LinhaPos &line)
{
    const double computed = _number(line.Quantidade) * _number(line.Valor);
    const QString computedText = MoneyText::formatCents(_centsOfValue(computed));
    if (_blank(line.Valor_Linha_Total))
        return computedText;
    const double server = _number(line.Valor_Linha_Total);
    // A line with a zero unit price prints a zero total.
    if (_number(line.Valor) == 0 && server != 0)
        return computedText;
    // Reached with a zero quantity, or when the unit price and the server's total are both zero;
    // the server's text is kept.
    if (computed == 0)
        return line.Valor_Linha_Total;
    // The tiny margin keeps a difference of exactly one cent inside the limit despite binary
    // fractions. For 3 x 3.33 = 9.99, a server total of 10.00 is printed as sent, while 10.02
    // gives way to 9.99.
    if (std::abs(server - computed) > 0.01 + 1e-9)
        return computedText;
    return line.Valor_Linha_Total;
}

// Works on hundredths of a percent: "23,00" reads 2300 and prints "23", "13,5" reads 1350 and
// prints "13.50".
QString PosInvoiceBuilder::displayVat(const QString &rate)
{
    const qint64 cents = _cents(rate);
    if (cents % 100 == 0)
        return QString::number(cents / 100);
    return MoneyText::formatCentsWithPoint(cents);
}

// Any code not listed, a blank one included, ends as "FATURA SIMPLIFICADA". That is the one title
// PosInvoiceLabels::documentTitle looks for to translate, so the two texts must stay alike.
QString PosInvoiceBuilder::documentTitle(const QString &documentType)
{
    const QString type = documentType.trimmed().toUpper();
    if (type == QLatin1String("DB") || type == QLatin1String("NC"))
        return QStringLiteral("DEVOLUCAO BALCAO");
    if (type == QLatin1String("TL"))
        return QStringLiteral("TALAO DE ENTREGA");
    if (type == QLatin1String("VM"))
        return QStringLiteral("VISUALIZACAO DE MESA");
    if (type == QLatin1String("VR") || type == QLatin1String("FR"))
        return QStringLiteral("FACTURA RECIBO");
    // An invoice is never headed as a simplified invoice: its number, ATCUD
    // and QR code name it FT. Any other code is the shop's own sale.
    if (type == QLatin1String("FT"))
        return QStringLiteral("FATURA");
    return QStringLiteral("FATURA SIMPLIFICADA");
}

QString PosInvoiceBuilder::paymentMethod(const QString &code)
{
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        return QString();
    // Upper-casing keeps accents, so words are listed both with and without them. A code found in
    // no list is returned trimmed, in its own case.
    static const QStringList cash{"N", "NUM", "CASH", "DINHEIRO"};
    static const QStringList debit{
        "M", "MB", "DEBIT", "DEBITO", QStringLiteral("DÉBITO"), "CARTAO DEBITO", QStringLiteral("CARTÃO DÉBITO")};
    static const QStringList credit{
        "V", "CC", "CREDIT", "CREDITO", QStringLiteral("CRÉDITO"), "CARTAO CREDITO", QStringLiteral("CARTÃO CRÉDITO")};
    static const QStringList transfer{"T", "TRANSF", "TRANSFERENCIA", QStringLiteral("TRANSFERÊNCIA")};
    if (cash.contains(key))
        return QStringLiteral("Dinheiro");
    if (debit.contains(key))
        return QStringLiteral("Cartao debito");
    if (credit.contains(key))
        return QStringLiteral("Cartao credito");
    if (transfer.contains(key))
        return QStringLiteral("Transferencia");
    return code.trimmed();
}

QString PosInvoiceBuilder::meaningfulCustomerName(const QString &name)
{
    const QString key = _normalizeKey(name);
    if (key.isEmpty() || key == QLatin1String("none") || key == QLatin1String("null"))
        return QString();
    // Without spaces, "CONSUMIDOR-FINAL", "Consumidor Final" and "ConsumidorFinal" all become the
    // same word. The name itself is returned with its spelling intact.
    QString compact = key;
    compact.remove(u' ');
    if (compact == QLatin1String("consumidorfinal") || compact == QLatin1String("contribuintefinal"))
        return QString();
    return name.trimmed();
}

// Two passes, so that a labelled line lower in the header wins over an unlabelled number above it.
QString PosInvoiceBuilder::companyNifFromHeader(const QString &header)
{
    const QStringList lines = PosInvoiceCompany::htmlToLines(header);
    for (const QString &line : lines) {
        const QString key = _normalizeKey(line);
        const QString digits = _digits(line);
        if ((key.startsWith(QLatin1String("nif")) || key.startsWith(QLatin1String("contribuinte"))
             || key.startsWith(QLatin1String("cnpj")))
            && digits.size() >= 8)
            return digits;
    }
    // With no label to go by, the digits of the whole line must number exactly 9 or 14.
    for (const QString &line : lines) {
        const QString digits = _digits(line);
        if (digits.size() == 9 || digits.size() == 14)
            return digits;
    }
    return QString();
}

// Keeps what is left of the header once the company name and the tax number lines are gone. The
// name must match a whole line, so an address that merely contains it stays.
QString PosInvoiceBuilder::addressFromHeader(const QString &header, const QString &companyName,
                                             const QString &taxNumber)
{
    const QString nameKey = _normalizeKey(companyName);
    const QString taxDigits = _digits(taxNumber);
    QStringList kept;
    for (const QString &line : PosInvoiceCompany::htmlToLines(header)) {
        const QString key = _normalizeKey(line);
        if (key.isEmpty() || (!nameKey.isEmpty() && key == nameKey))
            continue;
        // An empty text is contained in every other, so without the first test an unknown tax
        // number would drop every line.
        if (!taxDigits.isEmpty() && _digits(line).contains(taxDigits))
            continue;
        if (key.startsWith(QLatin1String("nif")) || key.startsWith(QLatin1String("contribuinte")))
            continue;
        kept.append(line);
    }
    return kept.join(QStringLiteral(", "));
}
