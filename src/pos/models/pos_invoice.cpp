/*
 * Computes what an invoice prints: the company header lines, the delivery note copy without
 * values, and the change due. forPrinting works on a copy and blanks every amount, so the stored
 * invoice keeps its values. It also drops the payment, and cashChange therefore returns nothing
 * for a delivery note prepared that way. Money stays text in the invoice; cashChange turns it into
 * whole cents for the sums and back into text at the end.
 */
#include "pos/models/pos_invoice.h"

#include "support/money_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QString _zero = QStringLiteral("0,00");

// The code or the label alone is enough, in any case. Upper-casing keeps accents, so the label is
// listed both with and without its accent.
bool _isCash(const QString &code, const QString &method)
{
    static const QStringList codes{"N", "NUM", "CASH", "DINHEIRO"};
    static const QStringList methods{"DINHEIRO", QStringLiteral("NUMERÁRIO"), "NUMERARIO", "CASH"};
    return codes.contains(code.trimmed().toUpper()) || methods.contains(method.trimmed().toUpper());
}

qint64 _moneyCents(const QString &text)
{
    return MoneyText::readCentsOr0(text);
}

// The tax authority's QR text with every amount field read as zero, so a
// delivery note's code carries no values. Identification fields stay.
std::optional<QString> _deliveryQr(const std::optional<QString> &text)
{
    // Text that does not start with "A:", or lacks an N or O field, is returned untouched, since
    // its fields cannot be taken for amounts.
    if (!text || !text->startsWith(QLatin1String("A:")))
        return text;
    QStringList fields = text->split(u'*');
    const auto hasKey = [&fields](QLatin1String prefix) {
        return std::any_of(fields.cbegin(), fields.cend(), [prefix](const QString &f) { return f.startsWith(prefix); });
    };
    if (!hasKey(QLatin1String("N:")) || !hasKey(QLatin1String("O:")))
        return text;
    // The anchors make the whole key match, and the digit range leaves I1, J1 and K1 alone. For
    // example "A:5*I1:PT*I7:10.00*N:2.30*O:12.30" becomes "A:5*I1:PT*I7:0.00*N:0.00*O:0.00".
    static const QRegularExpression amountKey(QStringLiteral("^(?:[IJK][2-8]|L|M|N|O|P)$"));
    for (QString &field : fields) {
        const qsizetype colon = field.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = field.left(colon);
        if (amountKey.match(key).hasMatch())
            field = key + QStringLiteral(":0.00");
    }
    return fields.join(u'*');
}

QStringList _withNifIfMissing(const QStringList &lines, const QString &nif)
{
    QStringList out;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    const QString ownNif = nif.trimmed();
    if (ownNif.isEmpty())
        return out;
    const QString wanted = ownNif.toUpper();
    // A line counts when it contains the number anywhere, in any case, so "Contribuinte 123"
    // already holds the NIF "123" and nothing is added.
    const bool present = std::any_of(out.cbegin(), out.cend(),
                                     [&wanted](const QString &line) { return line.toUpper().contains(wanted); });
    if (!present)
        out.append(QStringLiteral("NIF: ") + ownNif);
    return out;
}

} // namespace

QStringList PosInvoiceCompany::htmlToLines(const QString &html)
{
    static const QRegularExpression lineBreak(QStringLiteral("<\\s*br\\s*/?\\s*>|<\\s*/\\s*p\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression paragraph(QStringLiteral("<\\s*p[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = html;
    // Breaks must become line ends before the general tag pattern runs, or they would turn into
    // spaces and join the lines. Entities are decoded after the tags are gone, so an escaped
    // "&lt;b&gt;" stays as visible text instead of being removed as a tag.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(paragraph);
    text.replace(tag, QStringLiteral(" "));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    QStringList lines;
    // Line ends already in the source split too, and a run of them counts as one break.
    for (const QString &piece : text.split(lineEnds)) {
        const QString line = QString(piece).replace(blanks, QStringLiteral(" ")).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QStringList PosInvoiceCompany::displayHeaderLines() const
{
    // A header made of tags or blanks alone gives no lines, so name and address take over.
    const QStringList lines = htmlToLines(header);
    if (!lines.isEmpty())
        return lines;
    QStringList parts;
    if (!name.trimmed().isEmpty())
        parts.append(name.trimmed());
    if (!address.trimmed().isEmpty())
        parts.append(address.trimmed());
    return _withNifIfMissing(parts, nif);
}

QString PosInvoice::thanksText()
{
    return QStringLiteral("Obrigado pela sua visita");
}

QString PosInvoice::secondCopyText()
{
    return QStringLiteral("2.\u00AA VIA");
}

bool PosInvoice::isDeliveryNote() const
{
    // Type or title alone decides, whatever the case or outer blanks.
    return documentType.trimmed().toUpper() == QLatin1String("TL")
        || title.trimmed().toUpper() == QLatin1String("TALAO DE ENTREGA");
}

PosInvoice PosInvoice::forPrinting() const
{
    if (!isDeliveryNote())
        return *this;
    PosInvoice note = *this;
    for (PosInvoiceItem &item : note.items) {
        item.unitPrice = _zero;
        item.vatRate.clear();
        item.lineTotal = _zero;
        item.law.clear();
    }
    note.taxSummary.clear();
    for (QString *amount :
         {&note.grossSubtotal, &note.subtotal, &note.discount, &note.serviceFee, &note.vat, &note.total})
        *amount = _zero;
    note.qrText = _deliveryQr(qrText);
    note.payment.reset();
    note.thanks = thanksText();
    // Type and title are left as they were, so the copy still counts as a delivery note.
    return note;
}

std::optional<QString> PosInvoice::cashChange() const
{
    if (!payment)
        return std::nullopt;
    const qint64 totalCents = _moneyCents(total);
    qint64 paid = 0;
    qint64 cash = 0;
    // When there are parts, paidAmount is ignored and the parts are summed.
    if (!payment->parts.isEmpty()) {
        for (const PosInvoicePaymentPart &part : payment->parts) {
            const qint64 amount = _moneyCents(part.amount);
            paid += amount;
            if (_isCash(part.paymentType, part.method))
                cash += amount;
        }
    } else {
        paid = _moneyCents(payment->paidAmount);
        cash = _isCash(payment->code, payment->method) ? paid : 0;
    }
    const qint64 excess = paid - totalCents;
    if (excess <= 0 || cash <= 0)
        return std::nullopt;
    // The smaller of the two is due. For a total of 10,00, card 8,00 and cash 5,00 leave an excess
    // of 3,00, all returned; card 12,00 and cash 1,00 also leave 3,00, but only 1,00 came in as
    // cash.
    return MoneyText::formatCents(std::min(excess, cash));
}
