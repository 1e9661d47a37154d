// The stock and service readings of an article.
#include "pos/models/produto_pos.h"

#include <QTest>

// Feeds three text fields of an article through its service, stock and quantity readings. The data
// slot fills one row per case, and the test slot runs once per row on a fresh ProdutoPos, so no
// row sees the fields of another.
Q_DECLARE_METATYPE(std::optional<double>)

class TestProdutoPos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsStock_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("servico");
        QTest::addColumn<QString>("existencias");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("stockEnabled");
        QTest::addColumn<std::optional<double>>("quantity");
        // Typed as the column is: QTest checks the type of each streamed value, so a bare
        // std::nullopt would not fit.
        const std::optional<double> none;
        QTest::newRow("sim in capitals, comma decimal") << " SIM "
                                                        << ""
                                                        << "12,5" << false << true << std::optional(12.5);
        // The service flag withholds the quantity although 12 is readable, yet hasStockEnabled
        // stays true.
        QTest::newRow("a service has no stock") << "1"
                                                << "1"
                                                << "12" << true << true << none;
        // Unreadable text gives no quantity rather than 0.
        QTest::newRow("letters") << "true"
                                 << "0"
                                 << "abc" << false << true << none;
        // With stock off, even a readable 4 is not given.
        QTest::newRow("not tracked") << "nao"
                                     << ""
                                     << "4" << false << false << none;
        QTest::newRow("empty quantity") << "s"
                                        << ""
                                        << " " << false << true << none;
        // The point is dropped and the comma marks the decimals: 1.234,5 reads as 1234.5.
        QTest::newRow("thousands point") << "yes"
                                         << "false"
                                         << "1.234,5" << false << true << std::optional(1234.5);
        // A quantity below zero is kept, not raised to 0.
        QTest::newRow("negative") << "1"
                                  << ""
                                  << "-3" << false << true << std::optional(-3.0);
    }
    void readsStock()
    {
        QFETCH(QString, stock);
        QFETCH(QString, servico);
        QFETCH(QString, existencias);
        QFETCH(bool, service);
        QFETCH(bool, stockEnabled);
        QFETCH(std::optional<double>, quantity);
        ProdutoPos produto;
        produto.Stock = stock;
        produto.Servico = servico;
        produto.Existencias = existencias;
        QCOMPARE(produto.isService(), service);
        QCOMPARE(produto.hasStockEnabled(), stockEnabled);
        QCOMPARE(produto.stockQuantity(), quantity);
    }
};

QTEST_GUILESS_MAIN(TestProdutoPos)
#include "tst_produto_pos.moc"
