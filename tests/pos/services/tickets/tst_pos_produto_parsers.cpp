// Articles from the rows of an article search reply.
#include "fake_backend.h"

#include "pos/services/tickets/pos_produto_parsers.h"
#include "support/format_exception.h"

#include <QTest>

// Checks how article rows become ProdutoPos, first from rows built by hand and then from a whole
// reply. Both ways share the same rules: underscores turn into blanks, and an article left without
// reference and description is dropped. The second slot adds the XML step and the case of a fault.
class TestPosProdutoParsers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsArticleRows()
    {
        const RowList rows{
            {{"Referencia", " AGUA_DAS_PEDRAS "},
             {"Descricao", ""},
             {"Preco_Venda", " 1,20 "},
             {"Unidade", " Un "},
             {"Stock", " Sim "},
             {"Servico", "0"},
             {"Existencias", " 12,5 "}},
            {{"Referencia", "__"}, {"Descricao", " _ "}, {"Preco_Venda", "3"}},
            {{"Descricao", "Serviço_de_mesa"}, {"Servico", "1"}},
        };
        const QList<ProdutoPos> produtos = produtosFromRows(rows);
        QCOMPARE(produtos.size(), 2);
        // Reference, price and unit are trimmed, while the two stock texts stay as received.
        QCOMPARE(produtos[0], (ProdutoPos{"AGUA DAS PEDRAS", "", "1,20", "Un", " Sim ", "0", " 12,5 "}));
        // The padded "12,5" still reads as 12.5, so the blanks and the decimal comma are handled
        // at this point.
        QCOMPARE(produtos[0].stockQuantity(), std::optional<double>(12.5));
        QCOMPARE(produtos[1].Referencia, QString());
        // A description alone is enough to keep an article. The row before this one had only
        // underscores, and its price did not save it.
        QCOMPARE(produtos[1].Descricao, QStringLiteral("Serviço de mesa"));
        QVERIFY(produtos[1].isService());
    }

    void readsAReply()
    {
        const QString reply = QString::fromUtf8(FakeBackend::mobRows(
            {{{"Referencia", "CAFE_CURTO"}, {"Descricao", "Café"}, {"Preco_Venda", "0.80"}}, {{"Referencia", "__"}}}));
        const QList<ProdutoPos> produtos = parseProdutosFromXml(reply);
        QCOMPARE(produtos.size(), 1);
        QCOMPARE(produtos[0].Referencia, QStringLiteral("CAFE CURTO"));
        QCOMPARE(produtos[0].Preco_Venda, QStringLiteral("0.80"));
        // A fault must raise an error, since an empty list would look like a search without
        // matches.
        QVERIFY_THROWS_EXCEPTION(FormatException, parseProdutosFromXml(QString::fromUtf8(FakeBackend::fault("x"))));
    }
};

QTEST_GUILESS_MAIN(TestPosProdutoParsers)
#include "tst_pos_produto_parsers.moc"
