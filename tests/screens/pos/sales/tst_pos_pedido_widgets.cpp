// The article tile of the salesperson's list: what its lines read, and that
// the card and its button add one unit.
#include "screens/pos/sales/pos_pedido_widgets.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/elided_label.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

// Builds article tiles from made-up articles and reads their child widgets by object name. The
// declaration lets a ProdutoPos travel as a column of the data-driven price and stock test. The
// language is a setting shared by all tiles, so tests that depend on it set it first, and
// cleanup() puts English back after each test or row.
Q_DECLARE_METATYPE(ProdutoPos)

namespace {

// The defaults give an article whose stock line is shown. Tests change the unit, the quantity in
// Existencias or the service flag, where "1" marks a service.
ProdutoPos _article(const QString &descricao, const QString &unidade = QStringLiteral("UN"),
                    const QString &existencias = QStringLiteral("1234.5"), const QString &servico = QStringLiteral("0"))
{
    return ProdutoPos{.Referencia = QStringLiteral("REF-1"),
                      .Descricao = descricao,
                      .Preco_Venda = QStringLiteral("1,20"),
                      .Unidade = unidade,
                      .Stock = QStringLiteral("1"),
                      .Servico = servico,
                      .Existencias = existencias};
}

// The object name ends in the article's reference, so this only works for articles made by
// _article(). Null means that the tile has no stock line.
QLabel *_stockLabel(const ProdutoListTile &tile)
{
    return tile.findChild<QLabel *>(QStringLiteral("product-stock-REF-1"));
}

} // namespace

class TestPosPedidoWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { PosLocaleController::useConfiguredCode(QStringLiteral("en")); }

    void titleAndReference()
    {
        // The underscore in the description must be shown as a blank.
        const ProdutoListTile named(_article(QStringLiteral("Bolo_Rei")), {});
        QCOMPARE(named.findChild<ElidedLabel *>(QStringLiteral("product-title"))->text(), QStringLiteral("Bolo Rei"));
        QCOMPARE(named.findChild<QLabel *>(QStringLiteral("product-reference"))->text(), QStringLiteral("REF-1"));

        // Without a description the reference moves up into the title, and its own line is left
        // out rather than shown twice.
        const ProdutoListTile unnamed(_article(QString()), {});
        QCOMPARE(unnamed.findChild<ElidedLabel *>(QStringLiteral("product-title"))->text(), QStringLiteral("REF-1"));
        QVERIFY(!unnamed.findChild<QLabel *>(QStringLiteral("product-reference")));
    }

    void priceAndStockLines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<ProdutoPos>("article");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock"); // after the translated "Stock: "; null: no stock line
        QTest::newRow("English grouping") << "en" << _article(QStringLiteral("Café")) << "1,20 / UN"
                                          << "1,234.5 UN";
        // The same article as above: only the stock number follows the language, while the price
        // keeps its text "1,20".
        QTest::newRow("Portuguese grouping") << "pt-BR" << _article(QStringLiteral("Café")) << "1,20 / UN"
                                             << "1.234,5 UN";
        // Only the stock line drops the blank before a missing unit; the price keeps its "/ ".
        QTest::newRow("no unit: no trailing blank")
            << "en" << _article(QStringLiteral("Café"), QString(), QStringLiteral("3")) << "1,20 / "
            << "3";
        // A decimal comma is read as well: "0,12345" comes out as 0.123 in English.
        QTest::newRow("at most three decimals")
            << "en" << _article(QStringLiteral("Café"), QStringLiteral("KG"), QStringLiteral("0,12345")) << "1,20 / KG"
            << "0.123 KG";
        // Has a quantity of 5, so only the service flag can be what hides the line.
        QTest::newRow("a service") << "en"
                                   << _article(QStringLiteral("Entrega"), QStringLiteral("UN"), QStringLiteral("5"),
                                               QStringLiteral("1"))
                                   << "1,20 / UN" << QString();
        QTest::newRow("stock not read") << "en" << _article(QStringLiteral("Café"), QStringLiteral("UN"), QString())
                                        << "1,20 / UN" << QString();
    }

    void priceAndStockLines()
    {
        QFETCH(QString, language);
        QFETCH(ProdutoPos, article);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        PosLocaleController::useConfiguredCode(language);
        const ProdutoListTile tile(article, {});
        QCOMPARE(tile.findChild<QLabel *>(QStringLiteral("product-price"))->text(), price);
        QLabel *stockLabel = _stockLabel(tile);
        // The data rows use QString(), not "", for a missing line: an empty string is not null and
        // would go on to expect a label.
        if (stock.isNull()) {
            QVERIFY(!stockLabel);
            return;
        }
        QVERIFY(stockLabel);
        QCOMPARE(stockLabel->text(), PosText::of().ui(QStringLiteral("stock")) + QStringLiteral(": ") + stock);
        // QLabel's default format guesses, and would render a unit that looks like HTML as markup.
        QCOMPARE(stockLabel->textFormat(), Qt::PlainText);
    }

    void theCardAndItsButtonAddOneUnit()
    {
        int added = 0;
        ProdutoListTile tile(_article(QStringLiteral("Café")), [&added] { ++added; });
        tile.resize(320, 80);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile, TestSupport::waitLimitMs));
        auto *button = tile.findChild<QToolButton *>(QStringLiteral("product-add"));
        QCOMPARE(button->toolTip(), PosText::of().ui(QStringLiteral("addOne")));
        QTest::mouseClick(button, Qt::LeftButton);
        // Exactly one: a click on the button must not also count as a click on the card around it.
        QCOMPARE(added, 1);
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(added, 2);
    }

    void theStockLineFollowsTheLanguage()
    {
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        const ProdutoListTile tile(_article(QStringLiteral("Café")), {});
        QCOMPARE(_stockLabel(tile)->text(), QStringLiteral("Stock: 1,234.5 UN"));
        PosLocaleController::useConfiguredCode(QStringLiteral("nl"));
        // The tile was built in English and is not built again; the label is looked up anew, so it
        // does not matter whether the tile changes its text or replaces it.
        QCOMPARE(_stockLabel(tile)->text(), QStringLiteral("Voorraad: 1.234,5 UN"));
    }
};

QTEST_MAIN(TestPosPedidoWidgets)
#include "tst_pos_pedido_widgets.moc"
