// The point of sale's busy animation: it plays only while shown and never
// takes a touch meant for the page below.
#include "screens/pos/sales/pos_loading_gif.h"

#include <QPushButton>
#include <QTest>

class TestPosLoadingGif : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsWhileShownAndLetsTouchesThrough()
    {
        QWidget page;
        page.resize(500, 500);
        auto *button = new QPushButton(QStringLiteral("Pagar"), &page);
        button->setGeometry(200, 200, 100, 100);
        auto *busy = new PosLoadingGif(430, 0.8, true, &page);
        busy->setGeometry(page.rect());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, TestSupport::waitLimitMs));
        QVERIFY(busy->isPlaying());
        QCOMPARE(busy->sizeHint(), QSize(430, 430));
        QVERIFY(!busy->grab().isNull());

        bool clicked = false;
        QObject::connect(button, &QPushButton::clicked, [&clicked] { clicked = true; });
        QTest::mouseClick(&page, Qt::LeftButton, {}, QPoint(250, 250));
        QVERIFY(page.childAt(QPoint(250, 250)) == button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(clicked);

        busy->hide();
        QVERIFY(!busy->isPlaying());
    }
};

QTEST_MAIN(TestPosLoadingGif)
#include "tst_pos_loading_gif.moc"
