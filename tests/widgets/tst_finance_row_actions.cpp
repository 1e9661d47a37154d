// The status and PDF buttons of a finance row: images, enabling, tooltips
// and width by the row's flags and the print running, and clicks on the
// buttons as a grid draws them.
#include "grid_clicks.h"

#include "widgets/finance_row_actions.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

// Lets a Row travel inside a QVariant, which addColumn<Row> and QFETCH need. It stands outside the
// unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Row)

namespace {

// One cell of a grid holding a row's buttons; its clicks reach the row's
// actions as the current-account grid hands them on.
struct DrawnCell {
    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    QStandardItemModel model{1, 1};
    QTableView view;

    // The click handler keeps a reference to the actions, so they must live longer than this
    // object. The tests declare them first for that reason.
    explicit DrawnCell(const FinanceRowActions &actions)
    {
        model.setData(model.index(0, 0), QVariant::fromValue(actions.buttons()), CellButtonsDelegate::buttonsRole);
        view.setModel(&model);
        // Parented to the view because setItemDelegate does not take ownership.
        auto *delegate = new CellButtonsDelegate(FinanceRowActions::layout(), &view);
        view.setItemDelegate(delegate);
        // The column is exactly as wide as the actions ask for, so the buttons are measured
        // against the width a row really claims.
        view.setColumnWidth(0, actions.width());
        view.verticalHeader()->setDefaultSectionSize(56);
        QObject::connect(delegate, &CellButtonsDelegate::pressed,
                         [&actions](const QModelIndex &, int button) { actions.press(button); });
        view.resize(300, 200);
        view.show();
    }

    QModelIndex cell() const { return model.index(0, 0); }
};

} // namespace

// Images, enabling and tooltips are read from the buttons' data, and clicks go through a real view
// and delegate. The counters in the callbacks show which action a click reached.
class TestFinanceRowActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The flags have a rank: system wins over cancelled, and cancelled over paid. A row both
    // cancelled and paid shows "Marc", and a cancelled system row shows "prohibition" and has its
    // PDF button disabled. Flag texts may carry blanks and capitals, as " TRUE " does.
    void cell_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("statusImage");
        QTest::addColumn<QString>("pdfImage");
        QTest::addColumn<bool>("pdfEnabled");
        QTest::addColumn<QString>("pdfTip");
        QTest::newRow("open") << Row{{"Documento", "42"}} << "marc_green"
                              << "document-pdf" << true << "Ver documento (PDF)";
        QTest::newRow("paid: open mark in blue") << Row{{"Documento", "42"}, {"Abatido", "1"}} << "marc_green-settled"
                                                 << "document-pdf" << true << "Ver documento (PDF)";
        QTest::newRow("cancelled, paid or not") << Row{{"Documento", "42"}, {"Anulado", " TRUE "}, {"Abatido", "1"}}
                                                << "Marc" << "document-pdf" << true << "Ver documento (PDF)";
        QTest::newRow("system") << Row{{"Documento", "42"}, {"Sistema", "1"}, {"Anulado", "1"}} << "prohibition"
                                << "prohibition" << false << "Documento de sistema";
    }

    void cell()
    {
        QFETCH(Row, row);
        QFETCH(QString, statusImage);
        QFETCH(QString, pdfImage);
        QFETCH(bool, pdfEnabled);
        QFETCH(QString, pdfTip);
        int printed = 0;
        int statuses = 0;
        // The third argument says whether this row's own print is running; it is false here and
        // true in printingAndOtherPrints.
        const FinanceRowActions cell(row, true, false, [&printed] { ++printed; }, [&statuses] { ++statuses; });
        QCOMPARE(cell.width(), 136);
        QCOMPARE(cell.statusImage(), statusImage);
        QCOMPARE(cell.pdfImage(), pdfImage);
        const CellButtons buttons = cell.buttons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[FinanceRowActions::pdf].enabled, pdfEnabled);
        QCOMPARE(buttons[FinanceRowActions::pdf].toolTip, pdfTip);
        QCOMPARE(buttons[FinanceRowActions::status].toolTip, QStringLiteral("Ver estado / anular"));
        QVERIFY(buttons[FinanceRowActions::status].enabled);
        QVERIFY(!buttons[FinanceRowActions::status].icon.isNull());
        QVERIFY(!buttons[FinanceRowActions::pdf].icon.isNull());
        DrawnCell drawn(cell);
        // Both buttons stand at the cell's right end, the status first.
        const QRect status = GridClicks::buttonRect(&drawn.view, drawn.cell(), FinanceRowActions::status);
        const QRect pdf = GridClicks::buttonRect(&drawn.view, drawn.cell(), FinanceRowActions::pdf);
        QVERIFY(status.right() < pdf.left());
        QCOMPARE(pdf.right(), drawn.view.visualRect(drawn.cell()).right());
        QVERIFY(GridClicks::press(&drawn.view, drawn.cell(), FinanceRowActions::status));
        // The press has to be delivered for the system row too, where the PDF button is disabled.
        // What tells the difference is the counter, which must stay at 0 there.
        QVERIFY(GridClicks::press(&drawn.view, drawn.cell(), FinanceRowActions::pdf));
        QCOMPARE(statuses, 1);
        QCOMPARE(printed, pdfEnabled ? 1 : 0);
    }

    void printingAndOtherPrints()
    {
        int printed = 0;
        const FinanceRowActions printing(Row{{"Documento", "42"}}, true, true, [&printed] { ++printed; }, [] { });
        // The spinner stands in place of the PDF button: nothing to press.
        QVERIFY(printing.printing());
        QVERIFY(printing.buttons()[FinanceRowActions::pdf].busy);
        QVERIFY(printing.pdfImage().isEmpty());
        DrawnCell drawn(printing);
        // The result is not checked, since a spinner may or may not take the click. Only the
        // untouched counter matters.
        GridClicks::press(&drawn.view, drawn.cell(), FinanceRowActions::pdf);
        QCOMPARE(printed, 0);
        // Another print runs: no print action, the button is disabled.
        const FinanceRowActions waiting(Row{{"Documento", "43"}}, true, false, {}, [] { });
        // An empty print callback is what disables the button here: the row's own flags would
        // allow printing.
        QVERIFY(!waiting.buttons()[FinanceRowActions::pdf].enabled);
    }

    // A document number of "0" counts as no document, the same as a missing one. The width is
    // still 136 or 48, by the second argument, although there is nothing to draw.
    void rowsWithoutADocumentAreEmpty()
    {
        const FinanceRowActions wide(Row{{"Documento", "0"}, {"Descricao", "Saldo anterior"}}, true, false, [] { },
                                     [] { });
        QCOMPARE(wide.width(), 136);
        QVERIFY(wide.buttons().isEmpty());
        const FinanceRowActions narrow(Row{}, false, false, [] { }, [] { });
        QCOMPARE(narrow.width(), 48);
    }
};

QTEST_MAIN(TestFinanceRowActions)
#include "tst_finance_row_actions.moc"
