// A grid whose ticks and buttons are drawn: what Tab visits, what Space and
// Enter do, which clicks act, and where the buttons of a cell stand.
#include "grid_clicks.h"

#include "widgets/action_grid_view.h"
#include "widgets/bv_look.h"
#include "widgets/cell_buttons_delegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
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

    // Spread over their cell, the buttons share its room: evenly around
    // them, or each in the middle of its share; right to left, mirrored.
    void buttonsShareTheirCell_data()
    {
        QTest::addColumn<int>("spread");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("even gaps") << int(CellButtonsDelegate::Spread::evenGaps) << false;
        QTest::newRow("even slots") << int(CellButtonsDelegate::Spread::evenSlots) << false;
        QTest::newRow("even slots, right to left") << int(CellButtonsDelegate::Spread::evenSlots) << true;
    }
    void buttonsShareTheirCell()
    {
        QFETCH(int, spread);
        QFETCH(bool, mirrored);
        const auto shared = CellButtonsDelegate::Spread(spread);
        Fixture grid({.spacing = 2, .margin = 2, .buttonSize = QSize(26, 24), .spread = shared});
        if (mirrored)
            grid.view->setLayoutDirection(Qt::RightToLeft);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        const QRect cell = GridClicks::shownCell(grid.view, grid.cell(0, 2));
        QRect open = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 0);
        QRect mark = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 1);
        if (mirrored) {
            QVERIFY(open.left() > mark.right());
            std::swap(open, mark);
        }
        const int before = open.left() - cell.left();
        const int between = mark.left() - open.right() - 1;
        const int after = cell.right() - mark.right();
        if (shared == CellButtonsDelegate::Spread::evenGaps) {
            // The room the buttons leave, shared out evenly before, between
            // and after them.
            QVERIFY(before > 2 + 26);
            QVERIFY(qAbs(between - before) <= 1);
            QVERIFY(qAbs(after - before) <= 2);
        } else {
            // The cell inside its margins in two halves, a button in the
            // middle of each.
            const int half = (cell.width() - 4) / 2;
            QCOMPARE(mark.center().x() - open.center().x(), half);
            QVERIFY(qAbs(open.center().x() - (cell.left() + 2 + half / 2)) <= 2);
            QVERIFY(qAbs(after - before) <= 2);
        }
        QVERIFY(GridClicks::press(grid.view, grid.cell(0, 2), 1));
    }

    // A button takes its clicks wherever it is drawn, in a table that shows
    // its grid right to left too (its cells painted a pixel over).
    void aButtonTakesClicksWhereItIsDrawn_data()
    {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void aButtonTakesClicksWhereItIsDrawn()
    {
        QFETCH(bool, mirrored);
        Fixture grid({.buttonSize = QSize(26, 24)});
        if (mirrored)
            grid.view->setLayoutDirection(Qt::RightToLeft);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        QSignalSpy pressed(grid.buttons, &CellButtonsDelegate::pressed);
        const QModelIndex cell = grid.cell(0, 2);
        const QRect painted = CellButtonsDelegate::paintedCell(grid.view, cell);
        QCOMPARE(painted.left(), grid.view->visualRect(cell).left() + (mirrored ? 1 : 0));
        const QRect open = grid.buttons->buttonRect(painted, cell, 0);
        for (const QPoint &edge : {QPoint(open.left(), open.center().y()), QPoint(open.right(), open.center().y())})
            QTest::mouseClick(grid.view->viewport(), Qt::LeftButton, {}, edge);
        QCOMPARE(pressed.size(), 2);
    }

    // Under the mouse a button is drawn lit where it stands, in the
    // program's own looks too, and a filled one shows a pointing hand; the
    // mouse gone, both go.
    void theButtonUnderTheMouseLightsUp()
    {
        Fixture grid({.look = CellButtonsDelegate::Look::tinted, .margin = 4, .buttonSize = QSize(30, 30)});
        CellButton open{.name = QStringLiteral("open"), .text = QStringLiteral("Abrir")};
        open.look = CellButtonLook::filled;
        CellButton mark{.name = QStringLiteral("mark"),
                        .icon = CellButtonsDelegate::fileIcon(QStringLiteral(":/assets/icons/trash.svg"))};
        grid.model.setData(grid.cell(0, 2), QVariant::fromValue(CellButtons{open, mark}), CellButtonsDelegate::buttonsRole);
        grid.view->verticalHeader()->setDefaultSectionSize(40);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        QWidget *viewport = grid.view->viewport();
        const QRect filled = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 0);
        const QRect tinted = GridClicks::buttonRect(grid.view, grid.cell(0, 2), 1);
        const auto corner = [viewport, &tinted] {
            return viewport->grab(QRect(tinted.topLeft() + QPoint(3, 3), QSize(1, 1))).toImage().pixelColor(0, 0);
        };
        const auto moveTo = [viewport](const QPoint &at) {
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
            QCoreApplication::sendEvent(viewport, &move);
        };
        QVERIFY(corner() != BvLook::Colour::seedTint);
        moveTo(tinted.center());
        QTRY_COMPARE(corner(), BvLook::Colour::seedTint);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        moveTo(filled.center());
        QTRY_VERIFY(corner() != BvLook::Colour::seedTint);
        QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(viewport, &leave);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    }

    // An input shown read only is a stop of Tab all the same, when its
    // model says so.
    void aReadOnlyInputIsAStop()
    {
        Fixture grid;
        grid.model.setData(grid.cell(1, 1), true, ActionGridView::tabStopRole);
        QVERIFY(QTest::qWaitForWindowExposed(&grid.window));
        grid.view->setFocus(Qt::TabFocusReason);
        grid.view->setCurrentIndex(grid.cell(0, 2));
        QTest::keyClick(grid.view, Qt::Key_Tab);
        QCOMPARE(grid.place(), std::make_tuple(0, 2, 1));
        QTest::keyClick(grid.view, Qt::Key_Tab);
        QCOMPARE(grid.place(), std::make_tuple(1, 1, 0));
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
