// Bringing a scrolled page back to its top: in 220 ms, easing out, or at
// once; a page already at its top needs nothing, and a second scroll
// replaces one still running.
#include "widgets/scroll_to_top.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TestScrollToTop : public QObject {
    Q_OBJECT

    // A page taller than its window, shown and scrolled down.
    static std::unique_ptr<QScrollArea> _scrolledPage(int value)
    {
        auto area = std::make_unique<QScrollArea>();
        // setWidget() hands the content to the scroll area, which deletes it.
        auto *content = new QWidget;
        // 2000 high in a window of 200 leaves a range that holds every start value used here, up
        // to 900.
        content->setFixedSize(300, 2000);
        area->setWidget(content);
        area->resize(320, 200);
        area->show();
        // Comes after show(), because a scroll bar clamps its value to its range, and the range is
        // known only once the page is laid out.
        area->verticalScrollBar()->setValue(value);
        return area;
    }

private Q_SLOTS:
    void animatedOrAtOnce_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("animated");
        // Whether an animation is returned, which differs from "animated" for a page already at
        // its top.
        QTest::addColumn<bool>("animation");
        QTest::newRow("animated") << 600 << true << true;
        QTest::newRow("at once") << 600 << false << false;
        QTest::newRow("already at the top") << 0 << true << false;
    }
    void animatedOrAtOnce()
    {
        QFETCH(int, start);
        QFETCH(bool, animated);
        QFETCH(bool, animation);
        const auto area = _scrolledPage(start);
        QScrollBar *bar = area->verticalScrollBar();
        QCOMPARE(bar->value(), start);
        QPropertyAnimation *running = scrollToTop(area.get(), animated);
        QCOMPARE(running != nullptr, animation);
        if (running) {
            QCOMPARE(running->targetObject(), bar);
            QCOMPARE(running->propertyName(), QByteArray("value"));
            QCOMPARE(running->duration(), 220);
            QCOMPARE(running->easingCurve().type(), QEasingCurve::OutCubic);
            QCOMPARE(running->endValue().toInt(), bar->minimum());
            // The spy is made before the event loop runs again, so the end of the animation cannot
            // be missed.
            QSignalSpy finished(running, &QAbstractAnimation::finished);
            QVERIFY(finished.wait());
        }
        // Without an animation no event loop has run since the call, so the bar must already stand
        // at 0.
        QCOMPARE(bar->value(), 0);
    }

    void aSecondScrollReplacesTheFirst()
    {
        const auto area = _scrolledPage(900);
        // A QPointer turns null if the animation is deleted, so the check below can accept either
        // a deleted or a stopped one.
        QPointer<QPropertyAnimation> first = scrollToTop(area.get());
        QVERIFY(first);
        // Keeps the page away from its top, so that the second call has a way to go.
        area->verticalScrollBar()->setValue(700);
        QPropertyAnimation *second = scrollToTop(area.get());
        QVERIFY(second);
        QVERIFY(!first || first->state() == QAbstractAnimation::Stopped);
        QSignalSpy finished(second, &QAbstractAnimation::finished);
        QVERIFY(finished.wait());
        QCOMPARE(area->verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TestScrollToTop)
#include "tst_scroll_to_top.moc"
