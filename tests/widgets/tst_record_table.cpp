// The record table: what its cells and its empty line show, which row a
// tap or a button press reports (also far down a long list), a disabled
// button passing its tap to the row, the keyboard's road to the buttons,
// and the reset that tells new rows from the ones shown.
#include "widgets/record_table.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

RowList _rows(int count)
{
    RowList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(Row{{"Numero", QString::number(i)}, {"Nome", QStringLiteral("Linha %1").arg(i)}});
    return rows;
}

QString _shown(const RecordTable &table, int line, int column)
{
    return table.model()->index(line, column).data().toString();
}

} // namespace

class TestRecordTable : public QObject {
    Q_OBJECT

    // A table of `count` rows whose lines end in "abrir" and "apagar";
    // "apagar" is usable while `*removable` holds.
    static void _build(RecordTable &table, int count, std::shared_ptr<bool> removable)
    {
        table.setHeadings({"Número", "Nome"});
        table.setCellText([](const Row &row, int column) { return row.value(column == 0 ? u"Numero" : u"Nome"); });
        table.setButtons([removable](const Row &) {
            CellButton open;
            open.name = QStringLiteral("abrir");
            open.look = CellButtonLook::filled;
            open.text = QStringLiteral("Abrir");
            CellButton remove;
            remove.name = QStringLiteral("apagar");
            remove.icon = CellButtonsDelegate::fileIcon(QStringLiteral(":/assets/icons/trash.svg"));
            remove.toolTip = QStringLiteral("Apagar");
            remove.enabled = *removable;
            return CellButtons{open, remove};
        });
        table.setRows(_rows(count));
        table.resizeColumnsToContents();
        table.fitLines();
        table.resize(640, 420);
        table.show();
    }

private Q_SLOTS:
    void cellsAndTheEmptyLine()
    {
        RecordTable table;
        table.setHeadings({"Número", "Nome"});
        table.setCellText([](const Row &row, int column) { return row.value(column == 0 ? u"Numero" : u"Nome"); });
        table.setRows(_rows(3));
        QCOMPARE(table.model()->rowCount(), 3);
        QCOMPARE(table.model()->columnCount(), 2);
        QCOMPARE(table.model()->headerData(1, Qt::Horizontal).toString(), "Nome");
        QCOMPARE(_shown(table, 2, 1), "Linha 2");

        // No rows: the empty text alone in the first cell, and a tap on it
        // reports no row.
        table.setEmptyText("Sem linhas.");
        table.setRows({});
        QCOMPARE(table.model()->rowCount(), 1);
        QCOMPARE(_shown(table, 0, 0), "Sem linhas.");
        QCOMPARE(_shown(table, 0, 1), "");
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy tapped(&table, &RecordTable::rowTapped);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(0, 0)).center());
        QCOMPARE(tapped.size(), 0);
        table.setEmptyText({});
        QCOMPARE(table.model()->rowCount(), 0);
    }

    // Texts from the server are shown as text in their tooltips too.
    void toolTipsArePlainText()
    {
        RecordTable table;
        table.setHeadings({"Nome"});
        table.setCellText([](const Row &row, int) { return row.value(u"Nome"); });
        table.setRows({Row{{"Nome", "<b>Ana</b>"}}, Row{{"Nome", ""}}});
        QVERIFY(!table.model()->index(0, 0).data(Qt::ToolTipRole).isValid());
        table.setTextToolTips(true);
        const QString tip = table.model()->index(0, 0).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains("&lt;b&gt;Ana&lt;/b&gt;"), qPrintable(tip));
        QVERIFY(!table.model()->index(1, 0).data(Qt::ToolTipRole).isValid());
    }

    void tapsReportTheirRow_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("button"); // "" for the text cell
        QTest::newRow("first line, first button") << 0 << "abrir";
        QTest::newRow("first line, second button") << 0 << "apagar";
        QTest::newRow("far down, second button") << 4321 << "apagar";
        QTest::newRow("far down, the text") << 4321 << "";
        QTest::newRow("last line, first button") << 4999 << "abrir";
    }
    void tapsReportTheirRow()
    {
        QFETCH(int, line);
        QFETCH(QString, button);
        RecordTable table;
        _build(table, 5000, std::make_shared<bool>(true));
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.scrollTo(table.model()->index(line, 0), QAbstractItemView::PositionAtCenter);
        QSignalSpy pressed(&table, &RecordTable::buttonPressed);
        QSignalSpy tapped(&table, &RecordTable::rowTapped);
        const QRect target = button.isEmpty() ? table.visualRect(table.model()->index(line, 1))
                                              : table.buttonRect(line, button);
        QVERIFY(table.viewport()->rect().contains(target.center()));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, target.center());
        if (button.isEmpty()) {
            QCOMPARE(pressed.size(), 0);
            QCOMPARE(tapped.size(), 1);
            QCOMPARE(tapped.first().at(0).toInt(), line);
        } else {
            QCOMPARE(tapped.size(), 0);
            QCOMPARE(pressed.size(), 1);
            QCOMPARE(pressed.first().at(0).toInt(), line);
            QCOMPARE(pressed.first().at(1).toString(), button);
        }
    }

    // A button that cannot be used now is part of its cell: the tap goes to
    // the row, as a disabled widget passes it on; asked again, it presses.
    void aDisabledButtonPassesTheTapOn()
    {
        auto removable = std::make_shared<bool>(false);
        RecordTable table;
        _build(table, 20, removable);
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy pressed(&table, &RecordTable::buttonPressed);
        QSignalSpy tapped(&table, &RecordTable::rowTapped);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.buttonRect(3, "apagar").center());
        QCOMPARE(pressed.size(), 0);
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().at(0).toInt(), 3);
        QVERIFY(!table.buttons(3).at(1).enabled);

        *removable = true;
        table.refreshButtons();
        QVERIFY(table.buttons(3).at(1).enabled);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.buttonRect(3, "apagar").center());
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().at(1).toString(), "apagar");
    }

    // A press that leaves its button before the release presses nothing.
    void aPressDraggedOffIsNoPress()
    {
        RecordTable table;
        _build(table, 20, std::make_shared<bool>(true));
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy pressed(&table, &RecordTable::buttonPressed);
        QTest::mousePress(table.viewport(), Qt::LeftButton, {}, table.buttonRect(2, "abrir").center());
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, table.buttonRect(5, "abrir").center());
        QCOMPARE(pressed.size(), 0);
    }

    void theKeyboardReachesTheButtons()
    {
        RecordTable table;
        _build(table, 20, std::make_shared<bool>(true));
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.setFocus();
        table.setCurrentIndex(table.model()->index(4, table.buttonColumn()));
        QSignalSpy pressed(&table, &RecordTable::buttonPressed);
        QTest::keyClick(&table, Qt::Key_Space);
        QTest::keyClick(&table, Qt::Key_Right);
        QTest::keyClick(&table, Qt::Key_Return);
        QTest::keyClick(&table, Qt::Key_Left);
        QTest::keyClick(&table, Qt::Key_Enter);
        QCOMPARE(pressed.size(), 3);
        const QStringList names{pressed.at(0).at(1).toString(), pressed.at(1).at(1).toString(),
                                pressed.at(2).at(1).toString()};
        QCOMPARE(names, QStringList({"abrir", "apagar", "abrir"}));
        QCOMPARE(pressed.at(1).at(0).toInt(), 4);
        // Other keys move between cells as in any table.
        QTest::keyClick(&table, Qt::Key_Up);
        QCOMPARE(table.currentIndex().row(), 3);
        QTest::keyClick(&table, Qt::Key_Left);
        QCOMPARE(table.currentIndex().column(), table.buttonColumn() - 1);
    }

    // Lines are as high as a button needs; columns take their texts.
    void linesFitTheirButtons()
    {
        RecordTable table;
        _build(table, 20, std::make_shared<bool>(true));
        QVERIFY(table.rowHeight(7) >= table.buttonRect(7, "abrir").height() + 4);
        QVERIFY(table.buttonRect(7, "abrir").right() < table.buttonRect(7, "apagar").left());
        QVERIFY(table.columnWidth(1) >= table.fontMetrics().horizontalAdvance("Linha 19"));
    }

    // The rows shown are told from new ones by their storage: a copy of
    // the list is the list shown, an equal list read anew is not.
    void showsTellsTheListShown()
    {
        RecordTable table;
        const RowList rows = _rows(5);
        table.setRows(rows);
        const RowList copy = rows;
        QVERIFY(table.shows(copy));
        QVERIFY(!table.shows(_rows(5)));
        QVERIFY(!table.shows(_rows(4)));
    }
};

QTEST_MAIN(TestRecordTable)
#include "tst_record_table.moc"
