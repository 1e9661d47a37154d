/*
 * Turns an article search reply into articles in three steps that build on each other: text to
 * rows, row to article, and dropping the articles that have nothing to show.
 */
#include "pos/services/tickets/pos_produto_parsers.h"

#include "pos/services/transport/pos_soap_rows.h"

namespace {

QString _clean(const QString &text)
{
    QString cleaned = text;
    // Replacing comes before trimming, so "_Tea_" ends as "Tea" with no blanks at the edges. A
    // text of underscores alone becomes empty.
    cleaned.replace(u'_', u' ');
    return cleaned.trimmed();
}

} // namespace

ProdutoPos produtoPosFromRow(const Row &row)
{
    ProdutoPos produto;
    produto.Referencia = _clean(row.value(u"Referencia"));
    produto.Descricao = _clean(row.value(u"Descricao"));
    produto.Preco_Venda = row.value(u"Preco_Venda").trimmed();
    produto.Unidade = row.value(u"Unidade").trimmed();
    produto.Stock = row.value(u"Stock");
    produto.Servico = row.value(u"Servico");
    produto.Existencias = row.value(u"Existencias");
    return produto;
}

QList<ProdutoPos> produtosFromRows(const RowList &rows)
{
    QList<ProdutoPos> produtos;
    for (const Row &row : rows) {
        ProdutoPos produto = produtoPosFromRow(row);
        // The cleaned values are tested, so a row whose reference and description hold only
        // underscores or blanks is dropped too.
        if (!produto.Referencia.isEmpty() || !produto.Descricao.isEmpty())
            produtos.append(std::move(produto));
    }
    return produtos;
}

QList<ProdutoPos> parseProdutosFromXml(const QString &reply)
{
    return produtosFromRows(readPosSoapRows(reply));
}
