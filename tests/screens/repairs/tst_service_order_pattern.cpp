// The unlock-pattern grid: reading stored values, which touch adds which
// dot, a drag across the grid, double taps against quick taps on other dots,
// and a disabled grid.
#include "screens/repairs/service_order_pattern.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

class TestServiceOrderPattern : public QObject {
    Q_OBJECT

    std::unique_ptr<QPointingDevice> _screen;

    // The owner's side of the bargain: every requested value is taken at once.
    static void follow(ServiceOrderPattern &pattern)
    {
        QObject::connect(&pattern, &ServiceOrderPattern::changeRequested, &pattern, &ServiceOrderPattern::setValue);
    }

private Q_SLOTS:
    void initTestCase()
    {
        _screen.reset(QTest::createTouchDevice());
        // Every two taps of a test count as quick, however busy the machine.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
    }
    void cleanupTestCase() { _screen.reset(); }

    void reading_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain") << "1-5-9" << "1-5-9";
        QTest::newRow("junk tokens") << "1-x-2.5--3-" << "1-3";
        QTest::newRow("out of range") << "0-10-4-99-9" << "4-9";
        QTest::newRow("repeats keep the first place") << "2-7-2-5-7" << "2-7-5";
        QTest::newRow("spaces around a number") << " 3 -8" << "3-8";
    }
    void reading()
    {
        QFETCH(QString, value);
        QFETCH(QString, cleaned);
        QCOMPARE(ServiceOrderPattern::join(ServiceOrderPattern::points(value)), cleaned);
    }

    void touching_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QString>("sent"); // "<none>": nothing
        QTest::newRow("centre of dot 1") << "" << QPointF(14, 14) << "1";
        QTest::newRow("13 px right of dot 5") << "" << QPointF(60, 47) << "5";
        QTest::newRow("13 px down-left of dot 9, on the diagonal") << "" << QPointF(80 - 9.19, 80 + 9.19) << "9";
        QTest::newRow("14 px right of dot 5") << "" << QPointF(61, 47) << "<none>";
        QTest::newRow("between two dots") << "" << QPointF(30.5, 14) << "<none>";
        QTest::newRow("dot already drawn") << "2-5" << QPointF(47, 47) << "<none>";
        QTest::newRow("cleaned value gets the new dot last") << "3-x-3-12" << QPointF(14, 80) << "3-7";
    }
    void touching()
    {
        QFETCH(QString, value);
        QFETCH(QPointF, position);
        QFETCH(QString, sent);
        // The rule, at the exact (sub-pixel) position.
        const auto dot = ServiceOrderPattern::dotAt(position, value);
        QString ruled = QStringLiteral("<none>");
        if (dot) {
            QList<int> next = ServiceOrderPattern::points(value);
            next.append(*dot);
            ruled = ServiceOrderPattern::join(next);
        }
        QCOMPARE(ruled, sent);
        // And a real press, where the position is a whole pixel.
        if (position.toPoint() != position)
            return;
        ServiceOrderPattern pattern;
        pattern.setValue(value);
        QSignalSpy spy(&pattern, &ServiceOrderPattern::changeRequested);
        QTest::mousePress(&pattern, Qt::LeftButton, {}, position.toPoint());
        QCOMPARE(spy.count() == 1 ? spy.first().first().toString() : QStringLiteral("<none>"), sent);
    }

    // A drag from the top left along the top row, back through the middle
    // and down the diagonal adds each dot once, in the order entered.
    void dragAddsEachDotOnce()
    {
        ServiceOrderPattern pattern;
        follow(pattern);
        QSignalSpy spy(&pattern, &ServiceOrderPattern::changeRequested);
        QTest::mousePress(&pattern, Qt::LeftButton, {}, QPoint(14, 14));
        const QList<QPoint> road{{30, 14}, {47, 14}, {80, 14}, {47, 14}, {47, 47}, {14, 14}, {80, 80}, {81, 79}};
        for (const QPoint &point : road) {
            QMouseEvent move(QEvent::MouseMove, point, pattern.mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&pattern, &move);
        }
        QCOMPARE(pattern.value(), QStringLiteral("1-2-3-5-9"));
        QCOMPARE(spy.count(), 5);

        // A move without the button held draws nothing.
        QMouseEvent hover(QEvent::MouseMove, QPointF(14, 47), pattern.mapToGlobal(QPointF(14, 47)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&pattern, &hover);
        QCOMPARE(pattern.value(), QStringLiteral("1-2-3-5-9"));
    }

    // A double click clears where its second press lands on no new dot; Qt
    // delivers that press as the double click itself.
    void doubleClickClears()
    {
        ServiceOrderPattern pattern;
        follow(pattern);
        pattern.setValue(QStringLiteral("4-5-6"));
        QTest::mouseClick(&pattern, Qt::LeftButton, {}, QPoint(95, 95));
        QTest::mouseDClick(&pattern, Qt::LeftButton, {}, QPoint(95, 95));
        QCOMPARE(pattern.value(), QString());

        // On a dot: the first press adds it, the second clears.
        QTest::mouseClick(&pattern, Qt::LeftButton, {}, QPoint(47, 47));
        QCOMPARE(pattern.value(), QStringLiteral("5"));
        QTest::mouseDClick(&pattern, Qt::LeftButton, {}, QPoint(48, 46));
        QCOMPARE(pattern.value(), QString());
    }

    // Two taps in quick succession: a double tap clears only where the
    // second lands near the first and adds no dot; a quick tap on another
    // dot extends the pattern, so a pattern tapped dot by dot is kept.
    void quickTaps_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<QPoint>>("taps");
        QTest::addColumn<QString>("result");
        QTest::newRow("same dot twice") << "1-2" << QList<QPoint>{{47, 47}, {48, 46}} << "";
        QTest::newRow("a held dot twice") << "1-2" << QList<QPoint>{{14, 14}, {15, 15}} << "";
        QTest::newRow("same empty spot twice") << "4-5-6" << QList<QPoint>{{95, 95}, {95, 95}} << "";
        QTest::newRow("neighbouring dot") << "" << QList<QPoint>{{14, 14}, {47, 14}} << "1-2";
        QTest::newRow("near the first, on the next dot") << "" << QList<QPoint>{{26, 14}, {35, 14}} << "1-2";
        QTest::newRow("dot by dot") << "" << QList<QPoint>{{14, 14}, {47, 14}, {80, 14}, {80, 47}, {80, 80}}
                                    << "1-2-3-6-9";
        QTest::newRow("empty spots far apart") << "4-5-6" << QList<QPoint>{{95, 95}, {30, 30}} << "4-5-6";
        QTest::newRow("cleared, then drawn again")
            << "7" << QList<QPoint>{{80, 80}, {80, 80}, {14, 14}, {47, 47}} << "1-5";
    }
    void quickTaps()
    {
        QFETCH(QString, value);
        QFETCH(QList<QPoint>, taps);
        QFETCH(QString, result);
        ServiceOrderPattern pattern;
        follow(pattern);
        pattern.setValue(value);
        pattern.show(); // touch goes through the window
        QVERIFY(QTest::qWaitForWindowExposed(&pattern, TestSupport::waitLimitMs));
        QPointingDevice *screen = _screen.get();
        for (const QPoint &tap : taps) {
            QTest::touchEvent(&pattern, screen).press(0, tap);
            QTest::touchEvent(&pattern, screen).release(0, tap);
        }
        QCOMPARE(pattern.value(), result);
    }

    void touchDragMarksEachDot()
    {
        ServiceOrderPattern pattern;
        follow(pattern);
        pattern.show(); // touch goes through the window
        QVERIFY(QTest::qWaitForWindowExposed(&pattern, TestSupport::waitLimitMs));
        QPointingDevice *screen = _screen.get();
        QTest::touchEvent(&pattern, screen).press(0, QPoint(14, 14));
        QTest::touchEvent(&pattern, screen).move(0, QPoint(47, 47));
        QTest::touchEvent(&pattern, screen).release(0, QPoint(47, 47));
        QCOMPARE(pattern.value(), QStringLiteral("1-5"));
        // A quick tap far from where the drag began is a tap of its own.
        QTest::touchEvent(&pattern, screen).press(0, QPoint(80, 80));
        QTest::touchEvent(&pattern, screen).release(0, QPoint(80, 80));
        QCOMPARE(pattern.value(), QStringLiteral("1-5-9"));
    }

    void disabledShowsAndIgnores()
    {
        ServiceOrderPattern pattern;
        follow(pattern);
        pattern.setValue(QStringLiteral("7-8"));
        pattern.setEnabled(false);
        QSignalSpy spy(&pattern, &ServiceOrderPattern::changeRequested);
        QTest::mousePress(&pattern, Qt::LeftButton, {}, QPoint(14, 14));
        QTest::mouseDClick(&pattern, Qt::LeftButton, {}, QPoint(14, 14));
        pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pattern, TestSupport::waitLimitMs));
        QPointingDevice *screen = _screen.get();
        QTest::touchEvent(&pattern, screen).press(0, QPoint(47, 14));
        QTest::touchEvent(&pattern, screen).release(0, QPoint(47, 14));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(pattern.value(), QStringLiteral("7-8"));
    }

    // The drawing: drawn dots dark, free ones light, a line between drawn ones.
    void painting()
    {
        ServiceOrderPattern pattern;
        pattern.setValue(QStringLiteral("1-x-3"));
        const QImage image = pattern.grab().toImage();
        const auto at = [&](QPointF point) { return image.pixelColor(point.toPoint()).name(); };
        QCOMPARE(at(ServiceOrderPattern::centre(1)), QStringLiteral("#777777"));
        QCOMPARE(at(ServiceOrderPattern::centre(3)), QStringLiteral("#777777"));
        QCOMPARE(at(ServiceOrderPattern::centre(5)), QStringLiteral("#c9c9c9"));
        QCOMPARE(at(QPointF(30, 14)), QStringLiteral("#666666")); // on the line 1 to 3
        QVERIFY(at(QPointF(30, 47)) != QStringLiteral("#666666")); // no line to 5
        QCOMPARE(pattern.accessibleName(), QStringLiteral("Padrão de desbloqueio"));
    }
};

QTEST_MAIN(TestServiceOrderPattern)
#include "tst_service_order_pattern.moc"
