// Combo boxes and spin boxes on a scrolling page: the wheel scrolls the page
// until the control has the focus, and only then changes its value.
#include "widgets/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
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

    void wheelChangesOnlyAFocusedControl_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("combo box") << QStringLiteral("combo");
        QTest::newRow("spin box") << QStringLiteral("spin");
        QTest::newRow("spin box, over its text") << QStringLiteral("spin text");
        QTest::newRow("decimal spin box") << QStringLiteral("double");
    }

    void wheelChangesOnlyAFocusedControl()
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
        spin->setValue(50);
        auto *decimal = new QDoubleSpinBox;
        decimal->setValue(5);
        layout->addWidget(combo);
        layout->addWidget(spin);
        layout->addWidget(decimal);
        layout->addSpacing(2000);
        area.setWidget(page);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area, TestSupport::waitLimitMs));

        QWidget *control = kind == u"combo" ? static_cast<QWidget *>(combo)
            : kind == u"double"             ? static_cast<QWidget *>(decimal)
                                            : static_cast<QWidget *>(spin);
        QWidget *target = kind == u"spin text" ? static_cast<QWidget *>(spin->findChild<QLineEdit *>()) : control;
        QVERIFY(target);
        const std::function<QString()> value = [&] {
            return QStringLiteral("%1/%2/%3").arg(combo->currentIndex()).arg(spin->value()).arg(decimal->value());
        };
        const QString before = value();

        // Unfocused: the value stays and the page scrolls.
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QVERIFY(!control->hasFocus());
        turnWheel(target);
        QCOMPARE(value(), before);
        QVERIFY(area.verticalScrollBar()->value() > 0);

        // Focused: the wheel is the control's.
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area, TestSupport::waitLimitMs));
        control->setFocus();
        QVERIFY(control->hasFocus());
        // (A real turn over the text reaches the spin box by propagation,
        // which Qt gives only to events from the system.)
        turnWheel(control);
        QVERIFY(value() != before);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
