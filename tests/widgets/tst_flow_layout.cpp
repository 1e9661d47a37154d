// Items wrap to the next line when the width ends; a centred layout puts
// each line in the middle, also the last, shorter one.
#include "widgets/flow_layout.h"

#include <QTest>
#include <QWidget>

class TestFlowLayout : public QObject {
    Q_OBJECT

    static QWidget *_item(QWidget *parent)
    {
        auto *item = new QWidget(parent);
        item->setFixedSize(100, 20);
        return item;
    }

private Q_SLOTS:
    void linesStartAtTheEdgeOrInTheMiddle_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QList<int>>("lefts");
        // 250 wide: two items of 100 and a gap of 10 on the first line,
        // the third alone on the second.
        QTest::newRow("at the edge") << false << QList<int>{0, 110, 0};
        QTest::newRow("centred") << true << QList<int>{20, 130, 75};
    }

    void linesStartAtTheEdgeOrInTheMiddle()
    {
        QFETCH(bool, centred);
        QFETCH(QList<int>, lefts);
        QWidget box;
        auto *layout = new FlowLayout(&box, 10, 8);
        layout->setCentred(centred);
        QList<QWidget *> items;
        for (int i = 0; i < 3; ++i) {
            items.append(_item(&box));
            layout->addWidget(items.last());
        }
        layout->setGeometry(QRect(0, 0, 250, 60));
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->geometry().left(), lefts[i]);
        QCOMPARE(items[2]->geometry().top(), 28);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flow_layout.moc"
