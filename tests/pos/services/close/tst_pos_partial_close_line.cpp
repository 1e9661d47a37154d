// What a partial close shows of a chosen line: its quantity and its share of
// the line's total.
#include "pos/services/close/pos_partial_close_line.h"

#include <QTest>

// Checks the line that a partial close shows for a chosen quantity. Each row gives that quantity
// with the line's own quantity and total as text, and the test takes them through fromLinha and
// back through toLinhaPos. The total must be the chosen share of the line's total, and the other
// fields must come back unchanged.
class TestPosPartialCloseLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<double>("selected");
        QTest::addColumn<QString>("lineQuantity");
        QTest::addColumn<QString>("lineTotal");
        QTest::addColumn<QString>("shownQuantity");
        QTest::addColumn<QString>("shownTotal");
        QTest::newRow("one of two") << 1.0 << "2"
                                    << "10,00"
                                    << "1"
                                    << "5,00";
        // The quantity is cut to three decimals, while the share is rounded to the cent: 9,00 ×
        // 0,3333 is 2,9997, shown as 3,00.
        QTest::newRow("a third, three decimals") << 0.3333 << "1,000"
                                                 << "9,00"
                                                 << "0,333"
                                                 << "3,00";
        // A quantity of 0 gives nothing to divide by, so the whole total stands instead of a
        // share.
        QTest::newRow("line of quantity 0 keeps its total") << 2.5 << "0"
                                                            << "7,35"
                                                            << "2,5"
                                                            << "7,35";
        // The point groups thousands and the comma marks decimals: 1234,50 × 10 / 20 is 617,25.
        QTest::newRow("thousands in the total") << 10.0 << "20"
                                                << "1.234,50"
                                                << "10"
                                                << "617,25";
        QTest::newRow("an eighth") << 0.125 << "1"
                                   << "8"
                                   << "0,125"
                                   << "1,00";
    }

    void lines()
    {
        QFETCH(double, selected);
        QFETCH(QString, lineQuantity);
        QFETCH(QString, lineTotal);
        QFETCH(QString, shownQuantity);
        QFETCH(QString, shownTotal);
        // The fields that must survive hold distinct values, so a dropped or swapped one shows up
        // in the last comparison.
        const LinhaPos line{.Numero_Linha = "3",
                            .Numero_Linha_Documento = "4",
                            .Referencia = "R",
                            .Descricao = "D",
                            .Quantidade = lineQuantity,
                            .Valor = "5,00",
                            .Valor_Linha_Total = lineTotal,
                            .Percentagem_Imposto = "23",
                            .Flavours = "-",
                            .Lei = "M07"};
        const PosPartialCloseLine chosen = PosPartialCloseLine::fromLinha(line, selected);
        const LinhaPos shown = chosen.toLinhaPos();
        QCOMPARE(shown.Quantidade, shownQuantity);
        QCOMPARE(shown.Valor_Linha_Total, shownTotal);
        // Starting from the original line with just two fields replaced makes the comparison cover
        // the rest, including the unit price in Valor, which is not scaled.
        LinhaPos expected = line;
        expected.Quantidade = shownQuantity;
        expected.Valor_Linha_Total = shownTotal;
        QCOMPARE(shown, expected);
    }
};

QTEST_GUILESS_MAIN(TestPosPartialCloseLine)
#include "tst_pos_partial_close_line.moc"
