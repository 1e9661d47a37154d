// Closed lists, spin boxes and date fields: on a scrolling page the wheel
// scrolls the page, focused or not, and never changes a value; elsewhere a
// spin box takes it once focused, a closed list never.
#include "widgets/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

namespace {

// Sends made-up wheel turns straight to a widget, then compares the values of the controls and the
// position of the page's scroll bar. The guard goes on the application once, before the first
// test, and both tests rely on it. One test puts the controls on a scrolling page and turns the
// wheel without and then with focus; the other uses a plain window, where focus decides for the
// spin box. Delivery is synchronous, so results can be read right after each turn. A step is 120
// units of angle, and the default of -1 turns down.
void turnWheel(QWidget *target, int steps = -1)
{
    const QPointF inside(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(inside, target->mapToGlobal(inside), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class TestWheelGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WheelGuard::install(qApp); }

    void aScrollingPageKeepsItsValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("combo box") << QStringLiteral("combo");
        QTest::newRow("spin box") << QStringLiteral("spin");
        QTest::newRow("spin box, over its text") << QStringLiteral("spin text");
        QTest::newRow("decimal spin box") << QStringLiteral("double");
        QTest::newRow("date field") << QStringLiteral("date");
    }

    void aScrollingPageKeepsItsValues()
    {
        QFETCH(QString, kind);
        QScrollArea area;
        area.resize(300, 200);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("Português"), QStringLiteral("English"), QStringLiteral("Español")});
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        // Well inside 0 to 100, so a stray turn in either direction would show. The combo box
        // starts at its first entry, where a downward turn would move it on.
        spin->setValue(50);
        auto *decimal = new QDoubleSpinBox;
        decimal->setValue(5);
        auto *date = new QDateEdit(QDate(2026, 3, 2));
        layout->addWidget(combo);
        layout->addWidget(spin);
        layout->addWidget(decimal);
        layout->addWidget(date);
        // Makes the page far taller than the 200 pixel area, so the scroll bar has somewhere to
        // go. It is added before setWidget(), which sizes the page from its layout and takes
        // ownership of it.
        layout->addSpacing(2000);
        area.setWidget(page);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area, TestSupport::waitLimitMs));

        // The casts give the branches one common type. Both "spin" and "spin text" fall through to
        // the spin box.
        QWidget *control = kind == u"combo" ? static_cast<QWidget *>(combo)
            : kind == u"double"             ? static_cast<QWidget *>(decimal)
            : kind == u"date"               ? static_cast<QWidget *>(date)
                                            : static_cast<QWidget *>(spin);
        // Over the text the wheel event reaches the spin box's inner line edit first, not the spin
        // box itself.
        QWidget *target = kind == u"spin text" ? static_cast<QWidget *>(spin->findChild<QLineEdit *>()) : control;
        QVERIFY(target);
        // Joins all four values, starting with "0/50/5/" and then the date, so a change in a
        // neighbouring control is caught too.
        const std::function<QString()> value = [&] {
            return QStringLiteral("%1/%2/%3/%4")
                .arg(combo->currentIndex())
                .arg(spin->value())
                .arg(decimal->value())
                .arg(date->date().toString(Qt::ISODate));
        };
        const QString before = value();

        // Unfocused: the value stays and the page scrolls.
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
        // Showing the window may already have focused a control, which would make this the focused
        // case.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QVERIFY(!control->hasFocus());
        turnWheel(target);
        QCOMPARE(value(), before);
        QVERIFY(area.verticalScrollBar()->value() > 0);

        // Focused (the user picked a value, then scrolls on): still the page's.
        area.verticalScrollBar()->setValue(0);
        // A widget has keyboard focus only in the active window, so hasFocus() below would fail
        // without this.
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area, TestSupport::waitLimitMs));
        control->setFocus();
        QVERIFY(control->hasFocus());
        turnWheel(control);
        QCOMPARE(value(), before);
        // The bar went back to 0 above, so the first turn's scrolling cannot satisfy this.
        QVERIFY(area.verticalScrollBar()->value() > 0);
    }

    // Off a scrolling page a focused spin box takes the wheel; a closed
    // list never does.
    void offAPageOnlyAFocusedSpinBoxTurns()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("POS 0 mesa zero"), QStringLiteral("POS 6 vendedor")});
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        layout->addWidget(combo);
        layout->addWidget(spin);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestSupport::waitLimitMs));
        combo->setFocus();
        turnWheel(combo);
        // A turn that got through would have moved from index 0 to 1.
        QCOMPARE(combo->currentIndex(), 0);
        spin->setFocus();
        QVERIFY(spin->hasFocus());
        turnWheel(spin);
        QVERIFY(spin->value() != 50);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
