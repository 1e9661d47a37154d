// The repair list's order: the 100-row cap, numbers past 64 bits, text and
// date columns, and the tie order that keeps the higher number first.
#include "services/repair/repair_list.h"

#include <QTest>

// Checks how RepairList caps, sorts and reads the rows of the repair list. The helpers build rows
// with just the keys the sorting needs and reduce a sorted list to its repair numbers, so an
// expected order is a plain list of strings. Columns are addressed by index: 0 is the number, 3
// the state, 4 the start date and 5 the end date.
Q_DECLARE_METATYPE(Row)

namespace {

// State and start default to empty, so a case names only the column it sorts by.
Row _repair(const QString &number, const QString &state = {}, const QString &start = {})
{
    return Row{{"Reparacao", number}, {"Descricao_Estado", state}, {"Data_Inicio", start}};
}

QStringList _numbers(const RowList &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out.append(RepairList::value(row, 0));
    return out;
}

} // namespace

class TestRepairList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void capKeepsTheHighestNumbers()
    {
        RowList rows;
        // Odd numbers get "Aberta" and even ones "Pronta", so the cap and the sort by state pull
        // in different directions.
        for (int i = 1; i <= 150; ++i)
            rows.append(_repair(QString::number(i), i % 2 ? "Aberta" : "Pronta"));
        // The cap goes by number, not by the sorted column: 51 to 150 stay, 50 of each state, and
        // are then ordered by state.
        const RowList shown = RepairList::capped(rows, 3, true);
        QCOMPARE(shown.size(), 100);
        QStringList numbers = _numbers(shown);
        // "Aberta" first, each state with the higher numbers first; nothing under 51.
        QCOMPARE(numbers.first(), "149");
        // The 50 odd numbers run down from 149, so index 49 holds 149 - 2 * 49 = 51; the even ones
        // start right after it.
        QCOMPARE(numbers.at(49), "51");
        QCOMPARE(numbers.at(50), "150");
        QCOMPARE(numbers.last(), "52");
    }

    void order_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Both long numbers exceed an unsigned 64-bit integer, and comparing them as text would
        // put the one starting with "1" first.
        QTest::newRow("numbers past 64 bits")
            << RowList{_repair("99999999999999999999"), _repair("100000000000000000000"), _repair("9")} << 0 << true
            << QStringList{"9", "99999999999999999999", "100000000000000000000"};
        QTest::newRow("numbers, not text") << RowList{_repair("10"), _repair("9"), _repair("-3")} << 0 << false
                                           << QStringList{"10", "9", "-3"};
        // As text "R10" comes before "R9", because "1" sorts before "9".
        QTest::newRow("not numbers: text")
            << RowList{_repair("R9"), _repair("R10"), _repair("S1")} << 0 << true << QStringList{"R10", "R9", "S1"};
        // "aberta" and "Aberta" tie because case is ignored, so 7 precedes 3.
        QTest::newRow("ties: higher number first, ascending")
            << RowList{_repair("3", "aberta"), _repair("7", "Aberta"), _repair("5", "Pronta")} << 3 << true
            << QStringList{"7", "3", "5"};
        // Descending reverses the states but not the tie order: 7 still precedes 3.
        QTest::newRow("ties: higher number first, descending")
            << RowList{_repair("3", "Aberta"), _repair("7", "Aberta"), _repair("5", "Pronta")} << 3 << false
            << QStringList{"5", "7", "3"};
        // Repairs 1 and 2 share a day, so the higher number leads although 1 carries a later time.
        QTest::newRow("dates by day, time ignored")
            << RowList{_repair("1", {}, "2024-05-02T18:00:00"), _repair("2", {}, "2024-05-02"),
                       _repair("3", {}, "2024-04-30")}
            << 4 << true << QStringList{"3", "2", "1"};
        // As text "01/06/2024" precedes "02/05/2024", although June is the later month.
        QTest::newRow("other date forms as text")
            << RowList{_repair("1", {}, "02/05/2024"), _repair("2", {}, "01/06/2024")} << 4 << true
            << QStringList{"2", "1"};
    }
    void order()
    {
        QFETCH(RowList, rows);
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        RepairList::sort(rows, column, ascending);
        QCOMPARE(_numbers(rows), expected);
    }

    void valuesAndCells()
    {
        // Column 3 has no Descricao_Estado here, so its value falls back to Estado.
        const Row row{{"Reparacao", ""}, {"FERV", "12"}, {"Estado", "A"}, {"Data_Fim", "2024-05-02T10:00:00"}};
        QCOMPARE(RepairList::value(row, 0), "12"); // an empty key gives way
        QCOMPARE(RepairList::value(row, 3), "A");
        // The calendar day, written day/month/year as every repair screen
        // writes a date; another form as it came.
        QCOMPARE(RepairList::cell(row, 5), "02/05/2024");
        QCOMPARE(RepairList::cell(Row{{"Data_Inicio", "2024-05-02"}}, 4), "02/05/2024");
        QCOMPARE(RepairList::cell(Row{{"Data_Inicio", "2024-5-02"}}, 4), "2024-5-02");
        QCOMPARE(RepairList::cell(Row{{"Data_Inicio", "02/05/2024"}}, 4), "02/05/2024");
        QCOMPARE(RepairList::value(Row{{"Descricao", "x"}}, 0), "");
        QCOMPARE(RepairList::calendarDay("2024-5-02"), "2024-5-02");
    }
};

QTEST_GUILESS_MAIN(TestRepairList)
#include "tst_repair_list.moc"
