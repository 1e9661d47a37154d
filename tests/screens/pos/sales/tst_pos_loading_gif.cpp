// The point of sale's busy animation: it plays only while shown and never
// takes a touch meant for the page below.
#include "screens/pos/sales/pos_loading_gif.h"

#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts its paints.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    // Paints nothing itself; a rise in the count means that Qt redrew this part of the page.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Counts the paints of the widget it watches.
class PaintWatch : public QObject {
public:
    // Only watches: the widget is not owned, and Qt drops the filter when either object is
    // destroyed.
    explicit PaintWatch(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the watched widget still paints.
        return false;
    }
};

} // namespace

class TestPosLoadingGif : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void playsWhileShownAndLetsTouchesThrough()
    {
        QWidget page;
        page.resize(500, 500);
        auto *button = new QPushButton(QStringLiteral("Pagar"), &page);
        button->setGeometry(200, 200, 100, 100);
        // Created after the button, so it lies above it and covers the whole page.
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
        // childAt() passes over widgets that are transparent for the mouse. The point is the
        // button's centre, 200 + 100 / 2 = 250 both ways, so an overlay that took touches would be
        // found here instead.
        QVERIFY(page.childAt(QPoint(250, 250)) == button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(clicked);

        busy->hide();
        QVERIFY(!busy->isPlaying());
    }

    // Over a whole page, a new frame repaints the animation's square, not
    // the page under the rest of the overlay.
    void framePaintsItsSquareOnly()
    {
        QWidget page;
        page.resize(1366, 768);
        auto *corner = new PaintCounter(&page);
        // Lies under the overlay but away from the moving square: an update of the whole overlay
        // would redraw this corner too.
        corner->setGeometry(0, 0, 100, 100);
        auto *busy = new PosLoadingGif(430, 0.8, true, &page);
        busy->setGeometry(page.rect());
        const PaintWatch overlay(busy);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, TestSupport::waitLimitMs));
        auto *movie = busy->findChild<QMovie *>();
        QVERIFY(movie);
        QSignalSpy frames(movie, &QMovie::frameChanged);
        // The first showing paints everything once; that has to be over before the counts start.
        QVERIFY(QTest::qWaitFor([&] { return overlay.paints > 0 && corner->paints > 0; }, TestSupport::waitLimitMs));

        corner->paints = 0;
        const int before = overlay.paints;
        frames.clear();
        // Three new frames and three overlay paints must have happened, otherwise a stopped
        // animation would pass the check below.
        QVERIFY(QTest::qWaitFor([&] { return frames.count() >= 3 && overlay.paints >= before + 3; },
                                TestSupport::waitLimitMs));
        QCOMPARE(corner->paints, 0);
    }
};

QTEST_MAIN(TestPosLoadingGif)
#include "tst_pos_loading_gif.moc"
