/*
 * Turns the rows of a history reply into documents and gives each the texts it is shown with.
 * listFromRows passes each row through fromRow, which looks the values up under several possible
 * field names and keeps the row itself in raw. displayNumber goes back to that raw row for an
 * identifier, so a document filled in without raw can only be named from its type, series, number
 * and ticket.
 */
#include "pos/services/reports/pos_history_document.h"

#include "pos/models/pos_invoice_customer.h"
#include "pos/models/pos_fiscal_data.h"

#include <QSet>

namespace {

QString _firstRaw(const Row &raw)
{
    static const QStringList keys{"uNike", "UNike", "UniqueId", "Documento"};
    return PosFiscalParser::first(raw, keys).value_or(QString());
}

QString _lookup(const Row &row, const QStringList &aliases)
{
    return PosFiscalParser::first(row, aliases).value_or(QString());
}

} // namespace

QString PosHistoryDocument::displayNumber() const
{
    const QString type = documentType.trimmed();
    const QString serie = series.trimmed();
    const QString numero = number.trimmed();
    const QString ticketNumber = ticket.trimmed();

    // One missing half is enough for the identifier to win, even when type and the other half are
    // known. "Documento" is the last key tried and also a ticket alias, so a row with just
    // Documento "77" shows as "77", not "Talao 77".
    const QString unique = _firstRaw(raw);
    if ((serie.isEmpty() || numero.isEmpty()) && !unique.isEmpty())
        return unique;
    if (!type.isEmpty() || !serie.isEmpty() || !numero.isEmpty()) {
        if (!type.isEmpty() && serie.isEmpty() && numero.isEmpty())
            return ticketNumber.isEmpty() ? type : type + QStringLiteral(" Talao ") + ticketNumber;
        // With a half missing, this is reached only when the raw row has no identifier: type "FS"
        // and number "12" without a series give "FS 12".
        const QString numberPart = !serie.isEmpty() && !numero.isEmpty() ? serie + u'/' + numero
            : !serie.isEmpty()                                           ? serie
                                                                         : numero;
        QStringList parts;
        if (!type.isEmpty())
            parts.append(type);
        if (!numberPart.isEmpty())
            parts.append(numberPart);
        const QString joined = parts.join(u' ');
        if (!joined.trimmed().isEmpty())
            return joined;
    }
    return ticketNumber.isEmpty() ? QStringLiteral("Documento") : QStringLiteral("Talao ") + ticketNumber;
}

QString PosHistoryDocument::displayCustomer() const
{
    const QString name = PosInvoiceCustomer::normalizeName(customerName, customerVat);
    if (!name.isEmpty())
        return name;
    const QString vat = customerVat.trimmed();
    const QString lower = vat.toLower();
    // Some values stand for "no tax number": "none" and "null" in any case, and "0". They must not
    // be shown as if they were one.
    if (vat.isEmpty() || lower == u"none" || lower == u"null" || vat == u"0")
        return QStringLiteral("Consumidor final");
    return vat;
}

PosHistoryDocument PosHistoryDocument::fromRow(const Row &row)
{
    // Static, so the alias lists are built once and shared by all rows.
    static const struct {
        QStringList ticket{"Talao", "Documento", "Query"};
        QStringList type{"Tipo_Documento", "TipoDocumento", "Doc_Type", "DocumentType"};
        QStringList series{"Serie",          "Series",        "Serial",        "Serie_Documento",
                           "SerieDocumento", "DocumentSerie", "DocumentSeries"};
        QStringList number{"Numero_Documento", "NumeroDocumento", "Number",         "Numero",        "Num_Documento",
                           "Documento_Numero", "DocumentoNumero", "DocumentNumber", "InvoiceNumber", "InvoiceNo"};
        QStringList date{"Data_Talao", "DataDocumento", "Data", "Date"};
        QStringList total{"Valor_Total", "ValorTotal", "Total", "GrossTotal"};
        QStringList table{"Mesa", "Table"};
    } aliases;
    PosHistoryDocument document;
    document.ticket = _lookup(row, aliases.ticket);
    document.documentType = _lookup(row, aliases.type);
    document.series = _lookup(row, aliases.series);
    document.number = _lookup(row, aliases.number);
    document.date = _lookup(row, aliases.date);
    document.total = _lookup(row, aliases.total);
    document.customerName = PosFiscalParser::customerNameFromFields(row);
    document.customerVat = PosFiscalParser::customerVatFromFields(row);
    document.table = _lookup(row, aliases.table);
    document.raw = row;
    return document;
}

QList<PosHistoryDocument> PosHistoryDocument::listFromRows(const RowList &rows)
{
    QList<PosHistoryDocument> documents;
    QSet<QString> seen;
    for (const Row &row : rows) {
        PosHistoryDocument document = fromRow(row);
        // Series, date, customer or table alone do not keep a row, since none of them tells which
        // document it is.
        if (document.ticket.isEmpty() && document.number.isEmpty() && document.documentType.isEmpty()
            && document.total.isEmpty())
            continue;
        // Total, customer and table are left out of the key, so rows that differ only in those
        // count as one document and the first is kept. The same number under another date stays a
        // separate entry.
        const QString key =
            QStringList{document.ticket, document.documentType, document.series, document.number, document.date}.join(
                u'|');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        documents.append(std::move(document));
    }
    return documents;
}
