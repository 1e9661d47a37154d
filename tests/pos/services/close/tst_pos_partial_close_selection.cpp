// What a partial close takes of a ticket: quantities chosen per line by its
// place on the ticket, the chosen and open amounts to the cent, and when the
// choice may go on to payment.
#include "pos/services/close/pos_partial_close_selection.h"

#include <QTest>

namespace {

// Drives a selection by line index and checks the quantities, amounts and permission to go on that
// follow. Plus and minus steps change one line's chosen quantity, kept as whole thousandths, while
// the chosen and open amounts are whole cents. The first table follows a single line step by step,
// the second compares the totals after a series of taps, and the last test shows that equal lines
// stay separate.
LinhaPos line(const QString &reference, const QString &quantity, const QString &unit, const QString &total,
              const QString &number = {})
{
    return LinhaPos{.Numero_Linha = number,
                    .Referencia = reference,
                    .Descricao = reference,
                    .Quantidade = quantity,
                    .Valor = unit,
                    .Valor_Linha_Total = total};
}

} // namespace

class TestPosPartialCloseSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Steps on one line: "+" or "-"; what the line shows after each.
    void steps_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("shown");
        // The third step would reach 3 but stops at the line's 2,5. Whole quantities are shown
        // without decimals, others with three.
        QTest::newRow("up to 2,5") << "2,5"
                                   << "+++" << QStringList{"1", "2", "2,500"};
        // The fourth plus changes nothing at the limit. Going down, a full unit is taken each
        // time, so 2,5 leads to 1,5 and 0,5, and the last step stops at 0 instead of -0,5.
        QTest::newRow("down from 2,5") << "2,5"
                                       << "++++---" << QStringList{"1", "2", "2,500", "2,500", "1,500", "0,500", "0"};
        QTest::newRow("a point as decimal mark") << "2.5"
                                                 << "+++" << QStringList{"1", "2", "2,500"};
        QTest::newRow("never below nothing") << "1"
                                             << "-+-" << QStringList{"0", "1", "0"};
    }

    void steps()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, steps);
        QFETCH(QStringList, shown);
        PosPartialCloseSelection selection({line("A", quantity, "2,00", "5,00")});
        QStringList seen;
        for (const QChar step : steps) {
            // Each character other than a plus counts as a step down.
            selection.change(0, step == u'+' ? 1 : -1);
            seen.append(PosPartialCloseSelection::formatQuantity(selection.chosenQuantity(0)));
        }
        QCOMPARE(seen, shown);
    }

    void figures_data()
    {
        QTest::addColumn<QList<LinhaPos>>("lines");
        QTest::addColumn<QList<int>>("taps"); // index of a plus tap
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("chosenLines");
        QTest::addColumn<bool>("canConfirm");
        const QList<LinhaPos> three = {line("A", "3", "10,00", "30,00")};
        QTest::newRow("one of three") << three << QList<int>{0} << "10,00 €"
                                      << "20,00 €" << 1 << true;
        QTest::newRow("nothing chosen") << three << QList<int>{} << "0,00 €"
                                        << "30,00 €" << 0 << false;
        // Three taps on one line still count as one chosen line. With nothing left open the choice
        // may not go on, just as when nothing is chosen.
        QTest::newRow("everything chosen") << three << QList<int>{0, 0, 0} << "30,00 €"
                                           << "0,00 €" << 1 << false;
        // A third of 10,01 is 3,3367, rounded to 3,34; the open 6,67 is what remains, so both
        // amounts add up to 10,01 again.
        QTest::newRow("one of three at 10,01: a third rounds")
            << QList<LinhaPos>{line("A", "3", "3,337", "10,01")} << QList<int>{0} << "3,34 €"
            << "6,67 €" << 1 << true;
        // Z has no quantity, N a negative one and F no value, so all three drop out. Index 0 then
        // means A, the fourth line given: indexes count the offered lines.
        QTest::newRow("lines without quantity or value are not offered")
            << QList<LinhaPos>{line("Z", "0", "1,00", "0,00"), line("N", "-1", "1,00", "-1,00"),
                               line("F", "1", "0", "0"), line("A", "2", "1,50", "3,00")}
            << QList<int>{0} << "1,50 €"
            << "1,50 €" << 1 << true;
        // Amounts come from the line totals, not from the unit prices: 0,01 + 5,00 is 5,01, where
        // the prices would give 10,00.
        QTest::newRow("two lines chosen whole")
            << QList<LinhaPos>{line("A", "1", "5,00", "0,01"), line("B", "1", "5,00", "5,00")} << QList<int>{0, 1}
            << "5,01 €"
            << "0,00 €" << 2 << false;
    }

    void figures()
    {
        QFETCH(QList<LinhaPos>, lines);
        QFETCH(QList<int>, taps);
        QFETCH(QString, selected);
        QFETCH(QString, open);
        QFETCH(int, chosenLines);
        QFETCH(bool, canConfirm);
        PosPartialCloseSelection selection(lines);
        for (const int index : taps)
            selection.change(index, 1);
        QCOMPARE(PosPartialCloseSelection::formatAmount(selection.selectedCents()), selected);
        QCOMPARE(PosPartialCloseSelection::formatAmount(selection.openCents()), open);
        QCOMPARE(selection.selectedLineCount(), chosenLines);
        QCOMPARE(selection.canConfirm(), canConfirm);
    }

    // Two lines with the same article and price, and no line numbers, are
    // two choices: each is chosen on its own and answered with its own
    // quantity, in ticket order.
    void identicalLinesAreChosenApart()
    {
        const LinhaPos bica = line("BICA", "2", "0,80", "1,60");
        // The first and third lines are equal in every field, so a selection keyed by content
        // would merge them; only their indexes, 0 and 2, tell them apart.
        PosPartialCloseSelection selection({bica, line("TOSTA", "1", "2,50", "2,50"), bica});
        QCOMPARE(selection.lineCount(), 3);
        selection.change(2, 1);
        QCOMPARE(selection.chosenQuantity(0), 0);
        // Thousandths: 1000 is one whole unit.
        QCOMPARE(selection.chosenQuantity(2), 1000);
        selection.change(0, 1);
        selection.change(0, 1);
        QCOMPARE(selection.chosenQuantity(0), 2000);
        QCOMPARE(selection.chosenQuantity(2), 1000);

        const QList<PosPartialCloseLine> chosen = selection.selectedLines();
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).selectedQuantity, 2.0);
        QCOMPARE(chosen.at(1).selectedQuantity, 1.0);
        QCOMPARE(chosen.at(0).Referencia, QStringLiteral("BICA"));
        QCOMPARE(chosen.at(1).Referencia, QStringLiteral("BICA"));
        // Chosen are 160 cents for both units of the first line and 80 for one of the third. Still
        // open are the other 80 and TOSTA's 250, which makes 330 of the ticket's 570.
        QCOMPARE(selection.selectedCents(), 240);
        QCOMPARE(selection.openCents(), 330);
        QVERIFY(selection.canConfirm());
    }
};

// This main creates no application object, so the tests here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestPosPartialCloseSelection)
#include "tst_pos_partial_close_selection.moc"
