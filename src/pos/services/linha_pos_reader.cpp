/*
 * Builds LinhaPos values from three shapes of row: ticket, entry and document. They differ in how
 * keys are looked up and in what a missing one becomes: ticket rows take the first key present,
 * entry rows use one fixed key per field, and document rows try lists of aliases. The plural
 * functions apply the matching reader to every row.
 */
#include "pos/services/linha_pos_reader.h"

#include "pos/services/pos_fiscal_data.h"

namespace {

// The value of the first key the row has, even when empty.
QString _firstPresent(const Row &row, std::initializer_list<QStringView> keys, const QString &fallback = QString())
{
    // Presence decides, not content: with an empty "Iva" and "Taxa_Imposto" at "23" the result is
    // empty.
    for (QStringView key : keys) {
        if (row.contains(key))
            return row.value(key);
    }
    return fallback;
}

QString _byAlias(const Row &row, const QStringList &aliases)
{
    return PosFiscalParser::first(row, aliases).value_or(QString());
}

// Returns one line per row in the same order; no row is skipped, and no rows give an empty list.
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

// Quantity, value and line total become "0" when their keys are missing. Lei is not set here and
// keeps its default.
LinhaPos fromTicketRow(const Row &row)
{
    const QString zero = QStringLiteral("0");
    LinhaPos line;
    line.Numero_Linha = _firstPresent(row, {u"Numero_Linha", u"Numero_Linha_Talao", u"Linha"});
    line.Numero_Linha_Documento = _firstPresent(row, {u"Numero_Linha_Documento"});
    line.Referencia = _firstPresent(row, {u"Referencia"});
    // Referencia has to be read first, because it stands in when the row has no Descricao key. A
    // Descricao that is present but empty stays empty.
    line.Descricao = _firstPresent(row, {u"Descricao"}, line.Referencia);
    line.Quantidade = _firstPresent(row, {u"Quantidade"}, zero);
    line.Valor = _firstPresent(row, {u"Valor"}, zero);
    line.Valor_Linha_Total = _firstPresent(row, {u"Valor_Linha_Total"}, zero);
    line.Percentagem_Imposto = _firstPresent(row, {u"Iva", u"Taxa_Imposto"});
    line.Flavours = _firstPresent(row, {u"Flavours", u"Flavour", u"Flavor"});
    return line;
}

LinhaPos fromEntryRow(const Row &row)
{
    const QString zero = QStringLiteral("0");
    LinhaPos line;
    line.Numero_Linha = row.value(u"Numero_Linha");
    line.Numero_Linha_Documento = row.value(u"Numero_Linha_Documento");
    line.Referencia = row.value(u"Referencia");
    line.Descricao = row.value(u"Descricao");
    line.Quantidade = row.value(u"Quantidade", zero);
    line.Valor = row.value(u"Valor", zero);
    line.Valor_Linha_Total = row.value(u"Valor_Linha_Total", zero);
    line.Percentagem_Imposto = row.value(u"Percentagem_Imposto");
    line.Flavours = row.value(u"Flavours");
    line.Lei = row.value(u"Lei");
    return line;
}

LinhaPos fromDocumentRow(const Row &row)
{
    // Static, so the alias lists are built once, on the first call.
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
    // The values are positional and must follow the order of the fields in LinhaPos; they are all
    // strings, so a swapped pair would still compile. A field with no alias found ends up empty,
    // with no "0" for the figures.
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
