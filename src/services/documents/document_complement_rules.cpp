/*
 * Turns the text cells of a record into checks, table rows and labels, with no state kept between
 * calls. Numbers stay text until a check parses them, through helpers that give nothing or 0 when
 * the text does not read. In duplicateCheck() the order counts: the quantity comes first because 0
 * ends the check, then the start date, the two day counts and the amount. The cell functions
 * return their cells in a fixed order, which is the order of the table's columns.
 */
#include "services/documents/document_complement_rules.h"

#include "services/documents/document_record.h"
#include "services/documents/document_rules.h"
#include "support/number_text.h"
#include "texts/ferv_text.h"

#include <QRegularExpression>

namespace DocumentComplementRules {

namespace {

constexpr int _largest = 32767;

// A trimmed whole number from `minimum` to 32767.
std::optional<int> _integer(const QString &text, int minimum)
{
    bool ok = false;
    // toInt() clears ok for empty text, for "1.5" and for a number too big for int; 40000 reads
    // but is over the limit.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < minimum || value > _largest)
        return std::nullopt;
    return value;
}

bool _strictDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern fixes the shape, digits and hyphens only, and QDate then refuses days that do
    // not exist, such as 30 February.
    return pattern.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

// Every blank dropped and every comma a point; 0 when that is no number.
double _unspacedNumber(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    // "1 234,50" reads as 1234.5. The 0 for unreadable text is below the minimum of 1 in
    // duplicateCheck(), so it is refused there.
    return NumberText::readCommaAsPoint(text.remove(blanks)).value_or(0);
}

QString _boundMessage(const char *label, int minimum)
{
    // The label comes as UTF-8 bytes ("Espaçamento"), hence fromUtf8(). The minimum must be the
    // one given to _integer(), or the message names a wrong range.
    return FervText::tr(QString::fromUtf8(label)) + FervText::tr(QStringLiteral(": indique um inteiro entre "))
           + QString::number(minimum) + FervText::tr(QStringLiteral(" e 32767."));
}

} // namespace

Moment deliveryMoment(const QDateTime &now)
{
    // Added before the split into date and time: 23:58 gives 00:03 with the next day's date.
    const QDateTime later = now.addSecs(300);
    return {later.date().toString(QStringLiteral("yyyy-MM-dd")), later.time().toString(QStringLiteral("HH:mm"))};
}

std::optional<int> duplicateQuantity(const Row &record)
{
    return _integer(record.value(u"Duplicata_Quantidade", ""), 0);
}

std::optional<QString> duplicateCheck(const Row &record)
{
    const auto quantity = duplicateQuantity(record);
    if (!quantity)
        return FervText::tr(QStringLiteral("Indique uma quantidade inteira entre 0 e 32767."));
    // With no installments asked for, the other fields are not looked at and may be empty.
    if (*quantity == 0)
        return std::nullopt;
    // As typed: a trailing blank fails.
    if (!_strictDate(record.value(u"Duplicata_Inicio", "")))
        return FervText::tr(QStringLiteral("Indique uma data de início válida (AAAA-MM-DD)."));
    if (!_integer(record.value(u"Duplicata_Espacamento", ""), 1))
        return _boundMessage("Espaçamento dias", 1);
    if (!_integer(record.value(u"Duplicata_Protesto", ""), 0))
        return _boundMessage("Protesto dias", 0);
    // The typed value: blanks dropped and every comma a point, so
    // "1.234,50" reads as 0.
    const double amount = _unspacedNumber(record.value(u"Duplicata_Valor", ""));
    // Written as a negation so that a NaN is refused as well; "amount < 1" would let it through.
    if (!(amount >= 1))
        return FervText::tr(QStringLiteral("Indique o valor total das duplicatas (mínimo 1,00)."));
    // The server's total as the record reads it (the value starts from it):
    // a total it writes grouped must not block every value.
    QString total = record.value(u"Total", "");
    total.remove(QRegularExpression(QStringLiteral("\\s")));
    // The small margin absorbs binary rounding, so an amount equal to the total passes: against a
    // total of 100, 100.00 is accepted and 100.01 refused.
    if (amount > DocumentRecord::number(total) + 0.0000001)
        return FervText::tr(QStringLiteral("Indique um valor igual ou inferior ao total do documento."));
    return std::nullopt;
}

bool isInternalTax(const Row &row)
{
    const QString flag = row.value(u"Interno", "").toLower();
    return flag == u"1" || flag == u"true";
}

QStringList taxCells(const Row &row)
{
    // Used for the fifth cell; the last one asks for "Valor_Arredondado" first and has "Valor"
    // only as second choice.
    const QString value = row.value(u"Valor", "");
    return {row.firstPresent({u"Descricao", u"Impostos"}, ""),
            DocumentRules::numberCell(row.value(u"Incidencia", ""), 3),
            DocumentRules::numberCell(row.value(u"Taxa", ""), 2),
            row.value(u"Lei", ""),
            DocumentRules::numberCell(value, 4),
            DocumentRules::numberCell(row.firstPresent({u"Valor_Arredondado", u"Valor"}, ""), 2)};
}

QStringList duplicateCells(const Row &row)
{
    const QString dash = QStringLiteral("—");
    return {row.firstNonBlank({u"Sequencia", u"Duplicata", u"Numero_Duplicata", u"Numero"}),
            DocumentRules::numberCell(row.value(u"Valor", ""), 2),
            row.firstNonBlank({u"Data_Vencimento", u"Vencimento", u"Data"}),
            row.value(u"Data_Protesto", ""),
            row.value(u"Dia", dash),
            row.value(u"Data", "")};
}

QString paymentMethodText(const QString &code, const QList<LookupEntry> &methods)
{
    // Only case is ignored, not blanks. When codes repeat, the first entry in the list wins.
    const QString wanted = code.toLower();
    for (const LookupEntry &entry : methods) {
        if (entry.code.toLower() == wanted)
            return entry.description;
    }
    return LookupValues::noDescription();
}

QString attachmentType(const QString &fileName)
{
    // Without a point lastIndexOf() gives -1, so mid(0) takes the whole name: "README" gives
    // "application/readme", "foto.JPG" gives "application/jpg". A name ending in a point leaves
    // nothing.
    const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1).trimmed().toLower();
    if (extension.isEmpty())
        return QStringLiteral("application/octet-stream");
    return QStringLiteral("application/") + extension;
}

} // namespace DocumentComplementRules
