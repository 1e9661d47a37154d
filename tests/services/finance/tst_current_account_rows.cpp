// The current account's running balance, exact in ten-thousandths.
#include "services/finance/current_account_rows.h"
#include "support/format_exception.h"

#include <QTest>

// Feeds lists of debit and credit texts to currentAccountRows and compares the Subtotal it writes
// into each row. The balance is debits minus credits, carried from row to row and held as a qint64
// count of ten-thousandths. One data table covers both outcomes: accepted lists are checked row by
// row, refused ones by the message of their FormatException.
Q_DECLARE_METATYPE(RowList)

namespace {

Row _movement(const QString &debit, const QString &credit)
{
    return Row{{"Descricao", "m"}, {"Valor_Debito", debit}, {"Valor_Credito", credit}};
}

} // namespace

class TestCurrentAccountRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void currentAccountRows_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("subtotals"); // empty with `refused`
        QTest::addColumn<bool>("refused");
        // 10 minus 12,5 leaves -2.5, so a credit can take the balance below zero.
        QTest::newRow("debit then credit") << RowList{_movement("10,00", ""), _movement("0", "12,5")}
                                           << QStringList{"10.0000", "-2.5000"} << false;
        QTest::newRow("a lone point is decimal") << RowList{_movement("1.234", "")} << QStringList{"1.2340"} << false;
        // Once a comma is present, it marks the decimals and the points only group thousands; the
        // row above shows a point without one.
        QTest::newRow("thousands with comma") << RowList{_movement("1.234,5", "")} << QStringList{"1234.5000"}
                                              << false;
        QTest::newRow("signs") << RowList{_movement("-0,5", ""), _movement("+7", "")}
                               << QStringList{"-0.5000", "6.5000"} << false;
        QTest::newRow("blanks around the comma") << RowList{_movement(" 3 , 5 ", "")} << QStringList{"3.5000"}
                                                 << false;
        // 0.0005 minus 0.05 is -0.0495: the fourth decimal is carried, not rounded to cents.
        QTest::newRow("four decimals") << RowList{_movement("0,0005", ""), _movement("", "0,05")}
                                       << QStringList{"0.0005", "-0.0495"} << false;
        QTest::newRow("back to zero has no minus") << RowList{_movement("", "1"), _movement("1", "")}
                                                   << QStringList{"-1.0000", "0.0000"} << false;
        QTest::newRow("no amount fields") << RowList{Row{{"Descricao", "a"}}, Row{}}
                                          << QStringList{"0.0000", "0.0000"} << false;
        // A Subtotal that arrives with the row plays no part in the balance.
        QTest::newRow("server subtotal overwritten")
            << RowList{Row{{"Valor_Debito", "2"}, {"Subtotal", "999"}}} << QStringList{"2.0000"} << false;
        // The amount is the largest qint64 in ten-thousandths, 9223372036854775807. A double
        // couldn't hold its last digits, and the balance must come back to exactly zero.
        QTest::newRow("beyond a cent, exactly")
            << RowList{_movement("922337203685477,5807", ""), _movement("", "922337203685477,5807")}
            << QStringList{"922337203685477.5807", "0.0000"} << false;
        QTest::newRow("empty list") << RowList{} << QStringList{} << false;
        // A fifth decimal can't be held, so the amount is refused and not rounded.
        QTest::newRow("five decimals") << RowList{_movement("12,34567", "")} << QStringList{} << true;
        QTest::newRow("two commas") << RowList{_movement("1,2,3", "")} << QStringList{} << true;
        QTest::newRow("exponent") << RowList{_movement("", "1e3")} << QStringList{} << true;
        QTest::newRow("lone minus") << RowList{_movement("-", "")} << QStringList{} << true;
        // One bad amount refuses the whole list, even after good rows.
        QTest::newRow("letters in a later row") << RowList{_movement("1", ""), _movement("abc", "")}
                                                << QStringList{} << true;
        QTest::newRow("past qint64") << RowList{_movement("922337203685477,5808", "")} << QStringList{} << true;
        // The negative side reaches one ten-thousandth further than the positive one.
        QTest::newRow("the smallest qint64")
            << RowList{_movement("-922337203685477,5808", "")} << QStringList{"-922337203685477.5808"} << false;
        QTest::newRow("below qint64") << RowList{_movement("-922337203685477,5809", "")} << QStringList{} << true;
        // Each amount fits, but their sum is 9223372036854780000 ten-thousandths, so the addition
        // needs its own range check.
        QTest::newRow("balance past qint64")
            << RowList{_movement("922337203685477", ""), _movement("1", "")} << QStringList{} << true;
    }
    void currentAccountRows()
    {
        QFETCH(RowList, rows);
        QFETCH(QStringList, subtotals);
        QFETCH(bool, refused);
        const RowList given = rows;
        if (refused) {
            // The leading colons reach the function under test, which this slot's own name hides.
            try {
                ::currentAccountRows(rows);
                QFAIL("an unreadable amount was accepted");
            } catch (const FormatException &error) {
                QCOMPARE(error.message(), QStringLiteral("Valor monetário inválido na conta corrente"));
            }
            return;
        }
        const RowList result = ::currentAccountRows(rows);
        QStringList written;
        for (const Row &row : result)
            written << row.value(u"Subtotal");
        QCOMPARE(written, subtotals);
        // The balances go into a copy; the caller's rows stay as they were.
        QCOMPARE(rows, given);
        for (int i = 0; i < result.size(); ++i)
            QCOMPARE(result[i].value(u"Valor_Debito"), given[i].value(u"Valor_Debito"));
    }
};

QTEST_GUILESS_MAIN(TestCurrentAccountRows)
#include "tst_current_account_rows.moc"
