// How the stock terminal reads article and supplier replies and the
// quantities its users type.
#include "fake_backend.h"

#include "pos/services/stock/stock_replies.h"

#include <QTest>

namespace {

QString _mob(const RowList &rows)
{
    return QString::fromUtf8(FakeBackend::mobRows(rows));
}

} // namespace

class TestStockReplies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stock count lists only articles with the stock flag, goods receipt
    // every article; both stop at 80.
    void productsFilterAndStopAt80_data()
    {
        QTest::addColumn<bool>("stockOnly");
        QTest::addColumn<int>("flagged");
        QTest::addColumn<int>("unflagged");
        QTest::addColumn<int>("listed");
        QTest::newRow("count, 120 flagged") << true << 120 << 0 << 80;
        QTest::newRow("count, 3 flagged and 5 with N") << true << 3 << 5 << 3;
        QTest::newRow("receipt, 3 flagged and 5 with N") << false << 3 << 5 << 8;
        QTest::newRow("receipt, 60 and 60") << false << 60 << 60 << 80;
    }
    void productsFilterAndStopAt80()
    {
        QFETCH(bool, stockOnly);
        QFETCH(int, flagged);
        QFETCH(int, unflagged);
        QFETCH(int, listed);
        RowList rows;
        for (int i = 0; i < unflagged; ++i)
            rows.append(Row{{"Referencia", QStringLiteral("N%1").arg(i)}, {"Descricao", "Caixa"}, {"Stock", "N"}});
        for (int i = 0; i < flagged; ++i)
            rows.append(Row{{"Referencia", QStringLiteral("S%1").arg(i)}, {"Descricao", "Lata"}, {"Stock", "1"}});
        const QList<ProdutoPos> products = StockReplies::products(_mob(rows), stockOnly);
        QCOMPARE(products.size(), listed);
        if (stockOnly)
            QVERIFY(std::all_of(products.cbegin(), products.cend(), [](const ProdutoPos &p) { return p.hasStockEnabled(); }));
    }

    // Names are read through their alias lists, the first non-blank one
    // winning; rows without reference and description are skipped; rows
    // carried in an XML_ element are read when there is no Table.
    void productsReadAliasesAndCarriedRows()
    {
        const QString carried = QStringLiteral("<NewDataSet><Table><Produto>L50</Produto><Description>Lixa 50</Description>"
                                               "<Type>Cx</Type><TemStock>sim</TemStock></Table>"
                                               "<Table><Preco_Venda>1</Preco_Venda></Table></NewDataSet>");
        const QString reply = QStringLiteral("<Root><XML_F52E2B61-18A1-11d1-B105-00805F49916B>")
            + carried.toHtmlEscaped() + QStringLiteral("</XML_F52E2B61-18A1-11d1-B105-00805F49916B></Root>");
        const QList<ProdutoPos> products = StockReplies::products(reply, true);
        QCOMPARE(products.size(), 1);
        QCOMPARE(products.first().Referencia, QStringLiteral("L50"));
        QCOMPARE(products.first().Descricao, QStringLiteral("Lixa 50"));
        QCOMPARE(products.first().Unidade, QStringLiteral("Cx"));
        QVERIFY(products.first().hasStockEnabled());

        const RowList rows{Row{{"Referencia", " "}, {"Reference", "R9"}, {"Descricao", "Tinta"}, {"Stock", ""},
                               {"Tem_Stock", "1"}}};
        const ProdutoPos read = StockReplies::products(_mob(rows), true).value(0);
        QCOMPARE(read.Referencia, QStringLiteral("R9"));
        QVERIFY(read.hasStockEnabled());
        QVERIFY_THROWS_EXCEPTION(std::exception, StockReplies::products(QStringLiteral("<Table><a>"), false));
    }

    void suppliers_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("listed"); // code:name:tax
        QTest::newRow("no rows") << _mob({}) << false << QStringList{};
        QTest::newRow("fault") << QString::fromUtf8(FakeBackend::fault("Erro interno")) << true << QStringList{};
        QTest::newRow("blank") << "  " << true << QStringList{};
        QTest::newRow("not XML") << "<Table><Entidade>1" << true << QStringList{};
        QTest::newRow("codes 0, negative, letters skipped")
            << _mob({Row{{"Entidade", "0"}, {"Nome", "Zero"}}, Row{{"Entidade", "-4"}, {"Nome", "Menos"}},
                     Row{{"Entidade", "x1"}, {"Nome", "Letras"}}, Row{{"Entidade", " 12 "}, {"Nome", " Moagem "}}})
            << false << QStringList{"12:Moagem:"};
        QTest::newRow("same code twice: first place, second data")
            << _mob({Row{{"Entidade", "3"}, {"Nome", "Antigo"}, {"Contribuinte", "1"}},
                     Row{{"Entidade", "5"}, {"Nome", "Outro"}},
                     Row{{"Entidade", "3"}, {"Nome", "Novo"}, {"Contribuinte", "503456780"}}})
            << false << QStringList{"3:Novo:503456780", "5:Outro:"};
    }
    void suppliers()
    {
        QFETCH(QString, reply);
        QFETCH(bool, failed);
        QFETCH(QStringList, listed);
        const auto found = StockReplies::suppliers(reply);
        QCOMPARE(!found, failed);
        QStringList shown;
        for (const PosEntitySearchResult &supplier : found.value_or(QList<PosEntitySearchResult>()))
            shown.append(supplier.entityCode + u':' + supplier.name + u':' + supplier.taxId);
        QCOMPARE(shown, listed);
        QVERIFY(!StockReplies::suppliers(std::nullopt));
    }

    void quantities_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // "-": refused
        QTest::addColumn<QString>("scanned");
        QTest::newRow("2,5") << " 2,5 " << "2.5" << "2.5";
        QTest::newRow("2,0") << "2,0" << "2.0" << "2";
        QTest::newRow("0") << "0" << "0" << "1";
        QTest::newRow("negative") << "-1" << "-1" << "1";
        QTest::newRow("letters") << "abc" << "-" << "1";
        QTest::newRow("number then letters") << "2x" << "-" << "1";
        QTest::newRow("empty") << "" << "-" << "1";
        // Whole, yet past what a qint64 holds: its digits, not an overflow.
        QTest::newRow("1e20") << "1e20"
                              << "1e20"
                              << "100000000000000000000";
        QTest::newRow("twenty-one digits") << "100000000000000000000,0"
                                           << "100000000000000000000.0"
                                           << "100000000000000000000";
    }
    void quantities()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, scanned);
        QCOMPARE(StockReplies::quantity(typed).value_or(QStringLiteral("-")), sent);
        QCOMPARE(StockReplies::scanQuantity(typed), scanned);
    }
};

QTEST_MAIN(TestStockReplies)
#include "tst_stock_replies.moc"
