/*
 * Picks the table count, dates, line sums and customer out of rows whose values may come under
 * several names. The key lists are in order of preference, and a value that does not read usually
 * gives way to the next key or row. The date functions all end in readDate, so they share one idea
 * of what a date looks like. Nothing but the constant key lists outlives a call.
 */
#include "pos/services/tickets/classic_ticket_reading.h"

#include "pos/services/tickets/linha_pos_reader.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/money_text.h"

#include <QRegularExpression>

namespace {

const QStringList &_dateKeys()
{
    static const QStringList keys{QStringLiteral("Data_Talao"), QStringLiteral("DataTalao"),
                                  QStringLiteral("Data_Abertura"), QStringLiteral("DataAbertura"),
                                  QStringLiteral("Data")};
    return keys;
}

// A key that is present but does not read as a date does not end the search: with a blank
// Data_Talao and a good Data, the row's date is Data.
std::optional<QDateTime> _dateOfRow(const Row &row)
{
    for (const QString &key : _dateKeys()) {
        if (!row.contains(key))
            continue;
        if (auto date = ClassicTicketReading::readDate(row.value(key)))
            return date;
    }
    return std::nullopt;
}

} // namespace

namespace ClassicTicketReading {

int tableCount(const Row &configRow)
{
    static const QStringList keys{
        QStringLiteral("Numero_Mesas"), QStringLiteral("Número_Mesas"),     QStringLiteral("Mesas"),
        QStringLiteral("POS_Mesas"),    QStringLiteral("POS.Numero_Mesas"), QStringLiteral("POS.Mesas")};
    for (const QString &key : keys) {
        bool ok = false;
        const qlonglong count = configRow.value(key).trimmed().toLongLong(&ok);
        // The cap is applied before narrowing to int, so 5000000000 becomes 999 instead of being
        // cut to some other number.
        if (ok && count > 0)
            return int(qMin<qlonglong>(count, 999));
    }
    return 10;
}

std::optional<QDateTime> accessDate(const Row &configRow)
{
    // Only the first blank separates date and time here.
    QString text = configRow.value(u"Data_Acesso").trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text[blank] = u'T';
    return readDate(text);
}

std::optional<QDateTime> readDate(const QString &text)
{
    QString iso = text.trimmed();
    if (iso.isEmpty())
        return std::nullopt;
    // The text is already trimmed here; otherwise a blank at either edge would become a "T" and
    // spoil the date.
    iso.replace(QRegularExpression(QStringLiteral("\\s")), QStringLiteral("T"));
    QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    // A text with "Z" or an offset is parsed in that zone. The conversion keeps the moment and
    // changes the clock reading: 12:00Z becomes 13:00 where local time is one hour ahead of UTC.
    if (date.timeSpec() != Qt::LocalTime)
        date = date.toLocalTime();
    return date;
}

std::optional<QDateTime> ticketDate(const std::optional<Row> &ticketRow)
{
    return ticketRow ? _dateOfRow(*ticketRow) : std::nullopt;
}

std::optional<QDateTime> ticketDateFromRows(const RowList &rows)
{
    // Row order decides, not the dates themselves: the first row with a readable date wins even if
    // a later row holds an earlier one.
    for (const Row &row : rows) {
        if (auto date = _dateOfRow(row))
            return date;
    }
    return std::nullopt;
}

Lines readLines(const RowList &lineRows, const QString &ticket)
{
    Lines result{.ticket = ticket};
    for (const Row &row : lineRows) {
        // The ticket number is taken before the check for a real line, so a row that is then
        // skipped can still supply it.
        const QString lineTicket = row.value(u"Talao");
        if (!lineTicket.isEmpty())
            result.ticket = lineTicket;
        // A row with only notes counts as a line; one with amounts but no reference, description
        // or notes is left out of the list and of the sums.
        const bool named = !row.value(u"Referencia").isEmpty() || !row.value(u"Descricao").isEmpty()
            || !row.firstPresent({u"Flavours", u"Flavour", u"Flavor"}).isEmpty();
        if (!named)
            continue;
        result.lines.append(LinhaPosReader::fromTicketRow(row));
        // The sums are whole cents, so adding many lines brings no rounding drift: 250, 100 and an
        // unreadable amount make 350.
        result.totalCents += MoneyText::readCentsOr0(row.value(u"Valor_Linha_Total"));
        result.subtotalCents += MoneyText::readCentsOr0(row.value(u"Valor_Linha"));
        result.taxCents += MoneyText::readCentsOr0(row.value(u"Valor_Imposto"));
    }
    return result;
}

Customer customerFromRows(const std::optional<Row> &ticketRow, const RowList &lineRows,
                          const std::optional<PosEntitySearchResult> &current, const QString &country)
{
    RowList candidates;
    // The ticket row goes first so that its customer takes precedence over one named in the lines.
    if (ticketRow)
        candidates.append(*ticketRow);
    candidates.append(lineRows);
    Customer found;
    for (const Row &row : candidates) {
        // Each pass overwrites the four fields, so the result comes from one row and never mixes
        // the code of one with the name of another. Only the e-mail may be filled in from the
        // current customer.
        found.taxId = row.firstNonBlank(
                             {u"Contribuinte", u"VatNumber", u"NIF", u"Nif", u"NIF_Cliente", u"Cliente_Contribuinte"})
                          .trimmed();
        found.customerCode = row.firstNonBlank({u"Entidade", u"Cliente", u"Codigo_Entidade", u"Entity"}).trimmed();
        found.name = row.firstNonBlank(
                            {u"Nome", u"Nome_Cliente", u"Cliente_Nome", u"Descricao_Entidade", u"Description"})
                         .trimmed();
        found.email = row.firstNonBlank(
                             {u"Email", u"E_mail", u"E-mail", u"Mail", u"Correio_Electronico", u"Correio_Eletronico"})
                          .trimmed();
        if (found.email.isEmpty() && current) {
            // Two blanks are no match: a nameless row is not the customer.
            const bool sameCode = !found.customerCode.isEmpty() && current->entityCode.trimmed() == found.customerCode;
            // Both tax numbers are normalised with the same country before comparing, so
            // differences that normalising removes do not prevent a match.
            const QString taxId = EntityTaxIdService::normalize(country, found.taxId);
            const bool sameTaxId = !taxId.isEmpty() && EntityTaxIdService::normalize(country, current->taxId) == taxId;
            if (sameCode || sameTaxId)
                found.email = current->email.trimmed();
        }
        // An e-mail alone does not stop the search, because it is not enough to name the customer.
        if (!found.taxId.isEmpty() || !found.customerCode.isEmpty() || !found.name.isEmpty())
            break;
    }
    return found;
}

} // namespace ClassicTicketReading
