/*
 * Maps reply rows to LinhaPos, with one mapping for each reply shape and a list version of each
 * that goes through _all. The ticket and entry readers ask the row for its keys and put "0" where
 * quantity or amounts are missing; the document reader searches alias lists and leaves gaps empty.
 * Values stay text throughout, so reading amounts and sorting are up to the callers.
 */
#include "pos/services/tickets/linha_pos_reader.h"

#include "pos/models/pos_fiscal_data.h"

namespace {

QString _byAlias(const Row &row, const QStringList &aliases)
{
    return PosFiscalParser::first(row, aliases).value_or(QString());
}

// Gives exactly one line for each row, in the same order, even for a row with none of the expected
// values. Callers that want such rows dropped must filter them first, as
// ClassicTicketReading::readLines does.
template<typename Read> QList<LinhaPos> _all(const RowList &rows, Read read)
{
    QList<LinhaPos> lines;
    lines.reserve(rows.size());
    for (const Row &row : rows)
        lines.append(read(row));
    return lines;
}

} // namespace

namespace LinhaPosReader {

LinhaPos fromTicketRow(const Row &row)
{
    const QString zero = QStringLiteral("0");
    LinhaPos line;
    line.Numero_Linha = row.firstPresent({u"Numero_Linha", u"Numero_Linha_Talao", u"Linha"});
    line.Numero_Linha_Documento = row.firstPresent({u"Numero_Linha_Documento"});
    line.Referencia = row.firstPresent({u"Referencia"});
    // Referencia must be set before this line, since it is the fallback: a row with reference "A1"
    // and no description gets "A1" as its description.
    line.Descricao = row.firstPresent({u"Descricao"}, line.Referencia);
    line.Quantidade = row.firstPresent({u"Quantidade"}, zero);
    line.Valor = row.firstPresent({u"Valor"}, zero);
    line.Valor_Linha_Total = row.firstPresent({u"Valor_Linha_Total"}, zero);
    // There is no "0" fallback here, so a missing tax rate is not mistaken for a rate of zero.
    line.Percentagem_Imposto = row.firstPresent({u"Iva", u"Taxa_Imposto"});
    line.Flavours = row.firstPresent({u"Flavours", u"Flavour", u"Flavor"});
    return line;
}

LinhaPos fromEntryRow(const Row &row)
{
    const QString zero = QStringLiteral("0");
    LinhaPos line;
    line.Numero_Linha = row.value(u"Numero_Linha");
    line.Numero_Linha_Documento = row.value(u"Numero_Linha_Documento");
    line.Referencia = row.value(u"Referencia");
    // Unlike in fromTicketRow, the reference does not stand in for a missing description.
    line.Descricao = row.value(u"Descricao");
    line.Quantidade = row.value(u"Quantidade", zero);
    line.Valor = row.value(u"Valor", zero);
    line.Valor_Linha_Total = row.value(u"Valor_Linha_Total", zero);
    line.Percentagem_Imposto = row.value(u"Percentagem_Imposto");
    line.Flavours = row.value(u"Flavours");
    // Lei is read here and in fromDocumentRow; fromTicketRow leaves it at its default.
    line.Lei = row.value(u"Lei");
    return line;
}

LinhaPos fromDocumentRow(const Row &row)
{
    // The alias lists are built on the first call and reused for later rows.
    static const struct {
        QStringList numero{"Numero_Linha", "LineNumber"};
        QStringList numeroDocumento{"Numero_Linha_Documento", "NumeroLinhaDocumento", "LineDocumentNumber",
                                    "DocumentLineNumber"};
        QStringList referencia{"Referencia", "Reference"};
        QStringList descricao{"Descricao", "Description"};
        QStringList quantidade{"Quantidade", "Quantity"};
        QStringList valor{"Valor", "Preco_Venda", "UnitPrice"};
        QStringList total{"Valor_Linha_Total", "Valor_Total", "Total", "CreditAmount"};
        QStringList imposto{"Taxa_Imposto", "IVA", "TaxPercentage"};
        QStringList flavours{"Flavours", "Flavor", "Flavour"};
        QStringList lei{"Lei", "Law"};
    } aliases;
    // The values are matched to the fields of LinhaPos by position, so this order must follow the
    // order of its declaration. They all have the same type, so two swapped entries would still
    // compile and put values in the wrong fields.
    return LinhaPos{_byAlias(row, aliases.numero),     _byAlias(row, aliases.numeroDocumento),
                    _byAlias(row, aliases.referencia), _byAlias(row, aliases.descricao),
                    _byAlias(row, aliases.quantidade), _byAlias(row, aliases.valor),
                    _byAlias(row, aliases.total),      _byAlias(row, aliases.imposto),
                    _byAlias(row, aliases.flavours),   _byAlias(row, aliases.lei)};
}

QList<LinhaPos> fromTicketRows(const RowList &rows)
{
    return _all(rows, fromTicketRow);
}

QList<LinhaPos> fromEntryRows(const RowList &rows)
{
    return _all(rows, fromEntryRow);
}

QList<LinhaPos> fromDocumentRows(const RowList &rows)
{
    return _all(rows, fromDocumentRow);
}

} // namespace LinhaPosReader
