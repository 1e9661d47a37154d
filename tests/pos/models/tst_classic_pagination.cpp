// The pages of the sales screen's category and article grids.
#include "pos/models/classic_pagination.h"

#include <QTest>

// Checks the paging arithmetic through a table of whole grids, then follows next() from one
// pagination to another. A pagination is built from item count, slot count and page index; moving
// to another page means building a new one with the index that next() or previous() returned.
class TestClassicPagination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When the items fit, every slot holds an item. Otherwise slots 0 and 1 go to the page
    // buttons, capacity is the slot count less two, and the page count is rounded up.
    void pages_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        // Slot → item index shown (-1: none), for every slot of the grid.
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QString>("label0");
        QTest::addColumn<QString>("label1");

        QTest::newRow("10 categories: one page, no page buttons")
            << 10 << 10 << 0 << 10 << 1 << 0 << 0 << 0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << "< Pag 1"
            << "Pag 1 >";
        // One item too many costs two slots: 10 - 2 = 8 a page, so 11 items need 2 pages. With two
        // pages, next and previous are the same page, and both labels, counted from 1, say 2.
        QTest::newRow("11 categories, first page")
            << 11 << 10 << 0 << 8 << 2 << 0 << 1 << 1 << QList<int>{-1, -1, 0, 1, 2, 3, 4, 5, 6, 7} << "< Pag 2"
            << "Pag 2 >";
        QTest::newRow("11 categories, second page")
            << 11 << 10 << 1 << 8 << 2 << 1 << 0 << 0 << QList<int>{-1, -1, 8, 9, 10, -1, -1, -1, -1, -1} << "< Pag 1"
            << "Pag 1 >";
        // The index is taken modulo the page count: 5 on 2 pages gives page 1, so an index kept
        // from a longer list still shows items.
        QTest::newRow("a page past the end wraps (the list shrank)")
            << 11 << 10 << 5 << 8 << 2 << 1 << 0 << 0 << QList<int>{-1, -1, 8, 9, 10, -1, -1, -1, -1, -1} << "< Pag 1"
            << "Pag 1 >";
        // 20 items at 8 a page make 3 pages, and -1 becomes page 2. Its first item is 2 * 8 = 16,
        // and the four left over fill slots 2 to 5.
        QTest::newRow("a negative page wraps from the end")
            << 20 << 10 << -1 << 8 << 3 << 2 << 0 << 1 << QList<int>{-1, -1, 16, 17, 18, 19, -1, -1, -1, -1}
            << "< Pag 2"
            << "Pag 1 >";
        // The page count stays at 1 with no items, so there is still a page to wrap to and index 3
        // becomes 0.
        QTest::newRow("no categories: one page, every slot empty")
            << 0 << 10 << 3 << 10 << 1 << 0 << 0 << 0 << QList<int>(10, -1) << "< Pag 1"
            << "Pag 1 >";
    }

    void pages()
    {
        QFETCH(int, items);
        QFETCH(int, slotCount);
        QFETCH(int, pageIndex);
        const ClassicPagination pagination{items, slotCount, pageIndex};
        QTEST(pagination.capacity(), "capacity");
        QTEST(pagination.pages(), "pages");
        QTEST(pagination.page(), "page");
        QTEST(pagination.next(), "next");
        QTEST(pagination.previous(), "previous");
        QList<int> shown;
        // Slots without an item, page buttons included, are recorded as -1, so one list comparison
        // covers the whole grid.
        for (int slot = 0; slot < slotCount; ++slot)
            shown.append(pagination.item(slot).value_or(-1));
        QTEST(shown, "shown");
        QTEST(pagination.label(0), "label0");
        QTEST(pagination.label(1), "label1");
    }

    // 26 articles on 25 slots: 23 a page; the next page of the last page
    // is the first, and the last article sits alone on page 2.
    void articlesWrapFromTheLastPage()
    {
        const ClassicPagination first{26, 25, 0};
        QCOMPARE(first.capacity(), 23);
        QCOMPARE(first.pages(), 2);
        // The last slot of the first page: 24 less the two button slots is item 22.
        QCOMPARE(first.item(24), 22);
        const ClassicPagination last{26, 25, first.next()};
        QCOMPARE(last.page(), 1);
        QCOMPARE(last.next(), 0);
        // Page 1 starts at 1 * 23, so slot 2 holds item 23 and slot 4 item 25, the last. Slot 5
        // would be item 26, which does not exist.
        QCOMPARE(last.item(2), 23);
        QCOMPARE(last.item(4), 25);
        QCOMPARE(last.item(5), std::nullopt);
        // With no items there are no button slots either, so slot 0 is empty because item 0 is
        // missing.
        QCOMPARE(ClassicPagination({0, 25, 0}).item(0), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestClassicPagination)
#include "tst_classic_pagination.moc"
