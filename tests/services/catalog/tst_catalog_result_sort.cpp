// The order of the catalog list by one column.
#include "services/catalog/catalog_result_sort.h"

#include <QTest>

// Each row is tagged with its starting position, sorted by its value, and the tags are read back
// as the resulting order.
class TestCatalogResultSort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QList<int>>("expected");
        const QStringList prices{"10", "", "2,5", "abc", "2.5"};
        // 2,5 and 2.5 are equal and keep their order, 2 before 4. The empty and the unreadable
        // value come last in both directions, so descending is not simply the reverse.
        QTest::newRow("numeric ascending") << prices << true << true << QList<int>{2, 4, 0, 1, 3};
        QTest::newRow("numeric descending") << prices << true << false << QList<int>{0, 2, 4, 1, 3};
        // "1.234,5" does not parse, so it follows 7 as an unreadable value.
        QTest::newRow("thousands point does not read")
            << QStringList{"1.234,5", "7"} << true << true << QList<int>{1, 0};
        const QStringList names{"Água 10", "", "agua 9", "Bolo"};
        // Accents and case do not separate Água from agua, and the digits compare as numbers,
        // which puts 9 before 10. The empty name stays last either way.
        QTest::newRow("text ascending") << names << false << true << QList<int>{2, 0, 3, 1};
        QTest::newRow("text descending") << names << false << false << QList<int>{3, 0, 2, 1};
    }
    void order()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, numeric);
        QFETCH(bool, ascending);
        QFETCH(QList<int>, expected);
        RowList rows;
        // The tag under "i" survives the sort and tells equal values apart.
        for (qsizetype i = 0; i < values.size(); ++i)
            rows.append(Row{{"Preco", values[i]}, {"i", QString::number(i)}});
        const RowList sorted
            = sortCatalogResults(rows, ascending, numeric, [](const Row &row) { return row.value(u"Preco"); });
        QList<int> order;
        for (const Row &row : sorted)
            order << row.value(u"i").toInt();
        QCOMPARE(order, expected);
    }
};

QTEST_GUILESS_MAIN(TestCatalogResultSort)
#include "tst_catalog_result_sort.moc"
