// A grid whose ticks and buttons are drawn: what Tab visits, what Space and
// Enter do, which clicks act, and where the buttons of a cell stand.
#include "grid_clicks.h"

#include "widgets/action_grid_view.h"
#include "widgets/cell_buttons_delegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>

namespace {

// Three lines: a tick, a text and two buttons ("open", "mark") each. The
// second line's tick and "mark" cannot act; the third line's "open" is busy.
struct Fixture {
    QWidget window;
    QStandardItemModel model{3, 3};
    ActionGridView *view = nullptr;
    CellButtonsDelegate *buttons = nullptr;
    QLineEdit *after = nullptr;

    explicit Fixture(CellButtonsDelegate::Layout layout = {})
    {
        for (int row = 0; row < 3; ++row) {
            auto *tick = new QStandardItem;
            tick->setCheckable(true);
            tick->setCheckState(Qt::Unchecked);
            tick->setEnabled(row != 1);
            model.setItem(row, 0, tick);
            auto *text = new QStandardItem(QStringLiteral("Linha %1").arg(row));
            text->setEditable(false);
            model.setItem(row, 1, text);
            CellButton open{.name = QStringLiteral("open"), .text = QStringLiteral("Abrir"), .toolTip = QStringLiteral("Abrir o documento")};
            CellButton mark{.name = QStringLiteral("mark"), .text = QStringLiteral("Marcar")};
            open.busy = row == 2;
            mark.enabled = row != 1;
            model.setData(model.index(row, 2), QVariant::fromValue(CellButtons{open, mark}),
                          CellButtonsDelegate::buttonsRole);
        }
        auto *layout_ = new QHBoxLayout(&window);
        view = new ActionGridView;
        view->setModel(&model);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        buttons = new CellButtonsDelegate(layout, view);
        view->setItemDelegateForColumn(2, buttons);
        view->setColumnWidth(2, 200);
        after = new QLineEdit;
        layout_->addWidget(view);
        layout_->addWidget(after);
        window.resize(800, 300);
        window.show();
    }

    QModelIndex cell(int row, int column) const { return model.index(row, column); }
    std::tuple<int, int, int> place() const
    {
        const QModelIndex current = view->currentIndex();
        return {current.row(), current.column(), current.column() == 2 ? view->focusedButton() : 0};
    }
};

} // namespace

class TestActionGridView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Tab: each tick that can change and each button that can act, line by
    // line; past the last the focus goes on. Backtab walks back.
    void tabVisitsWhatCanAct()
    {
        Fixture grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        const QList<std::tuple<int, int, int>> stops{{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {1, 2, 0}, {2, 0, 0}, {2, 2, 1}};
        // Coming in, the focus lands on the first.
        grid.view->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(grid.place(), stops.first());
        for (const auto &stop : stops.mid(1)) {
            QTest::keyClick(grid.view, Qt::Key_Tab);
            QCOMPARE(grid.place(), stop);
        }
        QTest::keyClick(grid.view, Qt::Key_Tab);
        QVERIFY(grid.after->hasFocus());
        grid.view->setFocus();
        for (qsizetype at = stops.size() - 2; at >= 0; --at) {
            QTest::keyClick(grid.view, Qt::Key_Backtab);
            QCOMPARE(grid.place(), stops[at]);
        }
    }

    // Space ticks the tick in focus; Space and Enter press the button in
    // focus, which says its line and its place.
    void keysTickAndPress()
    {
        Fixture grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        QSignalSpy pressed(grid.buttons, &CellButtonsDelegate::pressed);
        grid.view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(grid.view->currentIndex() == grid.cell(0, 0));
        QTest::keyClick(grid.view, Qt::Key_Space);
        QCOMPARE(grid.cell(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::keyClick(grid.view, Qt::Key_Tab);
        QTest::keyClick(grid.view, Qt::Key_Tab);
        QTest::keyClick(grid.view, Qt::Key_Return);
        QTest::keyClick(grid.view, Qt::Key_Space);
        QCOMPARE(pressed.size(), 2);
        for (const QList<QVariant> &press : pressed) {
            QCOMPARE(press.at(0).toModelIndex(), grid.cell(0, 2));
            QCOMPARE(press.at(1).toInt(), 1);
        }
    }

    // A button acts when the mouse is let go over the button it went down
    // on; one that cannot act, or is busy, never does. A tick that cannot
    // change stays as it is.
    void clicksActOnlyOnLiveButtons()
    {
        Fixture grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        QSignalSpy pressed(grid.buttons, &CellButtonsDelegate::pressed);
        QVERIFY(GridClicks::press(grid.view, grid.cell(0, 2), QStringLiteral("mark")));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().at(1).toInt(), 1);
        QVERIFY(GridClicks::press(grid.view, grid.cell(1, 2), QStringLiteral("mark")));
        QVERIFY(GridClicks::press(grid.view, grid.cell(2, 2), QStringLiteral("open")));
        QCOMPARE(pressed.size(), 1);
        // Down on one button, up on the other.
        QWidget *viewport = grid.view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, GridClicks::buttonRect(grid.view, grid.cell(0, 2), 0).center());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, GridClicks::buttonRect(grid.view, grid.cell(0, 2), 1).center());
        QCOMPARE(pressed.size(), 1);
        GridClicks::tick(grid.view, grid.cell(1, 0));
        QCOMPARE(grid.cell(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        GridClicks::tick(grid.view, grid.cell(2, 0));
        QCOMPARE(grid.cell(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // The buttons stand side by side from the cell's start or its end, each
    // as its widget would be or all of one size; right to left, the row is
    // mirrored.
    void buttonsStandWhereTheLayoutSays_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QSize>("size"); // empty: as a push button would be
        QTest::newRow("from the start") << false << false << QSize();
        QTest::newRow("from the end") << true << false << QSize();
        QTest::newRow("from the start, right to left") << false << true << QSize();
        QTest::newRow("all of one size") << false << false << QSize(26, 24);
    }
    void buttonsStandWhereTheLayoutSays()
    {
        QFETCH(bool, right);
        QFETCH(bool, mirrored);
        QFETCH(QSize, size);
        Fixture grid({.look = CellButtonsDelegate::Look::push, .spacing = 6, .margin = 2,
                      .alignment = right ? Qt::AlignRight : Qt::AlignLeft,
                      .buttonSize = size.isEmpty() ? std::nullopt : std::optional<QSize>(size)});
        if (mirrored)
            grid.view->setLayoutDirection(Qt::RightToLeft);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        const QRect cell = GridClicks::shownCell(grid.view, grid.cell(0, 2));
        const QRect open = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 0);
        const QRect mark = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 1);
        QVERIFY(cell.contains(open) && cell.contains(mark));
        QCOMPARE(open.height(), mark.height());
        if (!size.isEmpty()) {
            QCOMPARE(open.size(), size);
            QCOMPARE(mark.size(), size);
        } else {
            // As wide as a push button with its text.
            QPushButton button(QStringLiteral("Abrir"));
            button.setFont(grid.view->font());
            QCOMPARE(open.width(), button.sizeHint().width());
        }
        if (!mirrored) {
            QCOMPARE(mark.left() - open.right() - 1, 6);
            if (right)
                QCOMPARE(cell.right() - mark.right(), 2);
            else
                QCOMPARE(open.left() - cell.left(), 2);
        } else {
            QCOMPARE(open.left() - mark.right() - 1, 6);
            QCOMPARE(cell.right() - open.right(), 2);
        }
        QCOMPARE(grid.buttons->buttonAt(cell, grid.cell(0, 2), mark.center()), 1);
        QCOMPARE(grid.buttons->buttonAt(cell, grid.cell(0, 2), QPoint(cell.center().x(), cell.top())), -1);
    }

    // A button's tooltip is its own.
    void aButtonShowsItsTooltip()
    {
        Fixture grid;
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        const QPoint at = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 0).center();
        QHelpEvent help(QEvent::ToolTip, at, grid.view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid.view->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Abrir o documento"));
    }
};

QTEST_MAIN(TestActionGridView)
#include "tst_action_grid_view.moc"
