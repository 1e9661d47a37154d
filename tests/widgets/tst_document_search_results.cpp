// The document search results as drawn: each row's state mark, debt colour
// and PDF button, taken by mouse and keyboard where they are drawn, no
// widget per line, changes reaching the lines, and a tap on a column head
// sorting the rows.
#include "grid_clicks.h"
#include "task_runner.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "widgets/action_grid_view.h"
#include "widgets/bv_look.h"
#include "widgets/cell_buttons_delegate.h"
#include "widgets/document_search_results.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// The cell callback handed to the results: it gets a column's label and the row, and answers for
// the two value columns only. An empty string is no error, as "Documento" still shows text such as
// "FT 1" without help from here.
QString _ownerCell(const QString &label, const Row &row)
{
    if (label == u"Valor Dívida")
        return row.value(u"Valor_Divida");
    if (label == u"Valor Doc.")
        return row.value(u"Valor_Total");
    return {};
}

// Ends at once with false, whatever number it is given. Each setData call in these tests passes a
// total equal to the rows it hands over.
QCoro::Task<bool> _refuse(int)
{
    co_return false;
}

// Number "7" becomes document "107" with a total of "7,00" and no debt. Tests that name a document
// by its id, as for printing, must add the 100. The flags go in last, so they replace a default of
// the same name.
Row _row(const QString &number, Row flags)
{
    Row row{{"Documento", QString::number(100 + number.toInt())}, {"Tipo_Documento", "FT"},
            {"Numero_Documento", number}, {"Valor_Total", number + ",00"}, {"Valor_Divida", "0,00"}};
    for (const auto &[name, value] : flags)
        row.insert(name, value);
    return row;
}

// Reads through the view's own model, so a line is a position on the page shown, after sorting and
// paging, not an index into the rows handed over.
QVariant _data(const QTableView *view, int line, int column, int role)
{
    return view->model()->index(line, column).data(role);
}

QString _text(const QTableView *view, int line, int column)
{
    return _data(view, line, column, Qt::DisplayRole).toString();
}

// The PDF button of a line, as the grid draws it.
CellButton _pdf(const DocumentSearchResults *results, int line)
{
    // The buttons are data read by the delegate from the model index, so a test can inspect one
    // without any widget existing for it.
    const CellButtons buttons = CellButtonsDelegate::buttons(
        results->model()->index(line, DocumentSearchResults::pdfColumn));
    return buttons.value(0);
}

} // namespace

class TestDocumentSearchResults : public QObject {
    Q_OBJECT

    QList<Row> _printed;

    // The widget has no parent, so the caller owns it and each test wraps it in a unique_ptr. A
    // print request only appends its row to the shared _printed list, which tests clear before
    // they count. The printing argument is the "Documento" of the row being printed, if there is
    // one.
    DocumentSearchResults *_make(const RowList &rows, const std::optional<QString> &printing = std::nullopt)
    {
        auto *results = new DocumentSearchResults(_ownerCell, _refuse, [this](const Row &row) { _printed << row; });
        results->resize(1500, 700);
        results->setData(rows, int(rows.size()), false, printing);
        results->show();
        return results;
    }

private Q_SLOTS:
    // The tooltips and the result count are compared in Portuguese, so the language is fixed
    // before any results are built.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    // Each data row changes only a few fields of the same plain document, number 7, so the
    // expected mark, colour and tip follow from those fields alone.
    void rowsAsDrawn_data()
    {
        QTest::addColumn<Row>("flags");
        QTest::addColumn<QString>("marker"); // image, or empty for none
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("debtRed");
        QTest::addColumn<QString>("pdfTip");
        // Two states are set at once: cancelled wins over closed. The blank after "Sim" must not
        // stop it from being read as yes.
        QTest::newRow("cancelled with a blank after Sim, and closed")
            << Row{{"Anulado", "Sim "}, {"Fechado", "1"}} << "ball_glass_redS" << "Documento anulado" << false
            << "Ver PDF";
        QTest::newRow("internal") << Row{{"Interno", "true"}} << "ball_blueS" << "Documento interno/sistema" << false
                                  << "Ver PDF";
        QTest::newRow("closed") << Row{{"Fechado", "1"}} << "ball_greenS" << "Documento fechado" << false << "Ver PDF";
        // The flag replaces the default id "107". Blanks around the 0 are ignored, and the line
        // then has neither a mark nor a tooltip for it.
        QTest::newRow("document 0: no mark, no print")
            << Row{{"Documento", " 0 "}} << "" << "" << false << "PDF indisponível";
        QTest::newRow("system document cannot print")
            << Row{{"Sistema", "1"}} << "ball_greenS" << "Documento aberto" << false << "PDF indisponível";
        QTest::newRow("debt left is red") << Row{{"Valor_Divida", "12,30"}} << "ball_greenS" << "Documento aberto"
                                          << true << "Ver PDF";
        // A decimal point reads as well as a decimal comma, so this is zero like the default
        // "0,00" and keeps the plain colour.
        QTest::newRow("0.00 is none too") << Row{{"Valor_Divida", "0.00"}} << "ball_greenS" << "Documento aberto"
                                          << false << "Ver PDF";
        // Text that is no number is coloured like a debt, not like zero; the empty value in the
        // next row is treated the same way.
        QTest::newRow("unreadable debt: red") << Row{{"Valor_Divida", "n/d"}} << "ball_greenS" << "Documento aberto"
                                              << true << "Ver PDF";
        QTest::newRow("empty debt: red") << Row{{"Valor_Divida", ""}} << "ball_greenS" << "Documento aberto" << true
                                         << "Ver PDF";
    }

    void rowsAsDrawn()
    {
        QFETCH(Row, flags);
        QFETCH(QString, marker);
        QFETCH(QString, state);
        QFETCH(bool, debtRed);
        QFETCH(QString, pdfTip);
        std::unique_ptr<DocumentSearchResults> results(_make({_row("7", flags)}));
        QTableView *table = results->table();
        QCOMPARE(table->model()->rowCount(), 1);
        QTableView *actions = results->actions();
        const int mark = DocumentSearchResults::stateColumn;
        QCOMPARE(_data(actions, 0, mark, DocumentSearchResultsModel::markRole).toString(), marker);
        QCOMPARE(_data(actions, 0, mark, Qt::ToolTipRole).toString(), state);
        QCOMPARE(_data(actions, 0, mark, Qt::AccessibleTextRole).toString(), state);
        QCOMPARE(_data(actions, 0, mark, Qt::DecorationRole).value<QPixmap>().isNull(), marker.isEmpty());
        // Column 6 holds the debt, straight after the document's value in column 5.
        const QColor debt = _data(table, 0, 6, Qt::ForegroundRole).value<QBrush>().color();
        QCOMPARE(debt, debtRed ? BvLook::Colour::fieldError : BvLook::Colour::text);
        const CellButton pdf = _pdf(results.get(), 0);
        // The icon is there even when printing is unavailable; only the tip and the enabled state
        // differ.
        QVERIFY(!pdf.icon.isNull());
        QCOMPARE(pdf.toolTip, pdfTip);
        QCOMPARE(_data(actions, 0, DocumentSearchResults::pdfColumn, Qt::AccessibleTextRole).toString(), pdfTip);
        QCOMPARE(pdf.enabled, pdfTip == u"Ver PDF");
        _printed.clear();
        const bool enabled = pdf.enabled;
        // The press is made on disabled buttons too, where it must print nothing.
        QVERIFY(GridClicks::press(results->actions(),
                                  results->model()->index(0, DocumentSearchResults::pdfColumn), QStringLiteral("pdf")));
        QCoreApplication::processEvents();
        QCOMPARE(_printed.size(), enabled ? 1 : 0);
    }

    // The columns share the width there is by their texts: with room for
    // all, each keeps at least its own width; short of it, the columns with width to
    // spare give it up, so the grid of a 1366 screen's page shows every text
    // whole without scrolling sideways; a long text takes what the others
    // leave unused. Only when no column can give more does the table scroll
    // sideways.
    void theColumnsShareTheWidth_data()
    {
        // The flags name three layouts: every column at its own width or more, columns squeezed
        // but still fitting, and columns too wide for the view, which then scrolls sideways.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<bool>("ownWidths");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("wide") << 1500 << "Café Avenida" << true << false;
        QTest::newRow("a 1366 screen's page") << 1150 << "Café Avenida" << false << false;
        QTest::newRow("a long name on that page")
            << 1150 << "Mercearia e Padaria São João da Ribeira, Lda." << false << false;
        QTest::newRow("narrow") << 700 << "Café Avenida" << false << true;
    }

    void theColumnsShareTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, entity);
        QFETCH(bool, ownWidths);
        QFETCH(bool, scrolls);
        std::unique_ptr<DocumentSearchResults> results(_make({_row("7", {{"Nome_Entidade", entity}})}));
        results->resize(width, 700);
        results->show();
        QVERIFY(QTest::qWaitForWindowExposed(results.get()));
        QTableView *table = results->table();
        // Retried because the widths settle only as layout events are handled; the checks below
        // read them after that.
        QTRY_COMPARE(table->horizontalScrollBar()->maximum() > 0, scrolls);
        const QList<DocumentSearchColumn> &columns = documentSearchColumns();
        const QFontMetrics metrics(table->font());
        int sum = 0;
        for (int column = 0; column < columns.size(); ++column) {
            const int shown = table->columnWidth(column);
            sum += shown;
            // With room for all, no column narrower than its own width.
            if (ownWidths)
                QVERIFY2(shown >= columns[column].width, qPrintable(columns[column].label));
            // Every text whole, its padding of 10 either side.
            const QString text = _text(table, 0, column);
            // A text 80 pixels wide needs a column of at least 100.
            QVERIFY2(metrics.horizontalAdvance(text) + 20 <= shown, qPrintable(text));
        }
        QCOMPARE(sum <= table->viewport()->width(), !scrolls);
        // Squeezed columns must use up the view exactly: a smaller sum would leave a gap while
        // columns are still below their own widths.
        if (!ownWidths && !scrolls)
            QCOMPARE(sum, table->viewport()->width());
    }

    // Only the first lines and those in view are measured, so a long text
    // further down widens its column once it is scrolled to, never later.
    void aLineScrolledIntoViewWidensItsColumn()
    {
        RowList rows;
        for (int line = 1; line <= 300; ++line)
            rows << _row(QString::number(line), {{"Nome_Entidade", "Café"}});
        const QString longName = QStringLiteral("Mercearia e Padaria São João da Ribeira, Lda.");
        // Index 250 is the 251st line, far below what a window 500 pixels high can show at first.
        rows[250].insert(QStringLiteral("Nome_Entidade"), longName);
        std::unique_ptr<DocumentSearchResults> results(_make(rows));
        results->resize(1150, 500);
        QVERIFY(QTest::qWaitForWindowExposed(results.get()));
        QVERIFY(TestSupport::run(results->grid()->choosePageSize(0)).ok()); // "Todos"
        QTableView *table = results->table();
        QTRY_COMPARE(table->model()->rowCount(), 300);
        int entity = 0;
        // Finds the column by its text, so the test does not depend on the column order. If
        // nothing matches, the loop stops at the column count and the next check fails.
        while (entity < table->model()->columnCount() && _text(table, 0, entity) != u"Café")
            ++entity;
        QVERIFY(entity < table->model()->columnCount());
        const int before = table->columnWidth(entity);
        const QFontMetrics metrics(table->font());
        // The column must start out too narrow for the long name, or the widening below would
        // prove nothing.
        QVERIFY2(metrics.horizontalAdvance(longName) + 20 > before, qPrintable(QString::number(before)));
        QCOMPARE(_text(table, 250, entity), longName);
        QTRY_VERIFY(table->verticalScrollBar()->maximum() > table->rowViewportPosition(250)); // laid out
        // The position is measured from the top of the viewport. It serves as a scroll value only
        // because the bar still stands at 0.
        table->verticalScrollBar()->setValue(table->rowViewportPosition(250));
        QTRY_VERIFY(table->rowAt(0) > 200);
        QTRY_VERIFY2(metrics.horizontalAdvance(longName) + 20 <= table->columnWidth(entity),
                     qPrintable(QString::number(table->columnWidth(entity))));
    }

    // The marks and PDF buttons stay beside their own lines wherever the
    // lines are scrolled, by either view, with or without the sideways bar
    // under the text columns.
    void theMarksStayBesideTheirLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("scroll"); // which view scrolls, and how far
        // At 1500 the text columns fit; at 700 they need a sideways bar, which takes height from
        // the table's viewport but could leave the marks' viewport taller.
        for (const int width : {1500, 700}) {
            const QByteArray side = width == 1500 ? "wide: " : "sideways bar: ";
            QTest::newRow(side + "top") << width << "table 0";
            QTest::newRow(side + "a little") << width << "table 37";
            QTest::newRow(side + "the middle") << width << "table half";
            // As a wheel turned on and on, one step after another.
            QTest::newRow(side + "the end") << width << "table end, then end";
            QTest::newRow(side + "the end, by the marks") << width << "actions end, then end";
            // Scrolling back up matters as well: an offset added to line up the last line must not
            // remain higher up.
            QTest::newRow(side + "back from the end") << width << "table end, then end, then 40";
        }
    }

    void theMarksStayBesideTheirLines()
    {
        QFETCH(int, width);
        QFETCH(QString, scroll);
        RowList rows;
        for (int number = 1; number <= 10; ++number)
            rows << _row(QString::number(number), {});
        std::unique_ptr<DocumentSearchResults> results(_make(rows));
        results->resize(width, 420);
        QTableView *table = results->table();
        ActionGridView *actions = results->actions();
        QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(table->horizontalScrollBar()->isVisible(), width < 1500);
        // "table end, then end, then 40" becomes three steps, and only the first names a view. A
        // step without a name goes to the table, so "actions end, then end" moves the marks' bar
        // first and the table's bar second.
        for (const QString &step : scroll.split(QStringLiteral(", then "))) {
            const QStringList parts = step.split(u' ');
            QScrollBar *bar = (parts.first() == u"actions" ? static_cast<QTableView *>(actions) : table)
                                  ->verticalScrollBar();
            const QString to = parts.last();
            // The maximum is read afresh at each step, so a second "end" follows a range that the
            // first one changed.
            bar->setValue(to == u"end" ? bar->maximum() : to == u"half" ? bar->maximum() / 2 : to.toInt());
        }
        QCoreApplication::processEvents();
        int compared = 0;
        for (int line = 0; line < results->model()->rowCount(); ++line) {
            const QRect text = table->visualRect(results->model()->index(line, 0));
            const QRect mark = actions->visualRect(results->model()->index(line, DocumentSearchResults::stateColumn));
            // Lines out of sight are skipped; the count kept below makes sure that not all of them
            // were.
            if (!text.intersects(table->viewport()->rect()))
                continue;
            // The two viewports have their own origins, so both points are mapped to the common
            // parent before their heights are compared.
            const QPoint textTop = table->viewport()->mapTo(results.get(), text.topLeft());
            const QPoint markTop = actions->viewport()->mapTo(results.get(), mark.topLeft());
            QCOMPARE(markTop.y(), textTop.y());
            ++compared;
        }
        QVERIFY(compared > 0);
        QCOMPARE(actions->verticalScrollBar()->value(), table->verticalScrollBar()->value());
        // Only where the last step is the end; "then 40" leaves the last line wherever it falls.
        if (scroll.endsWith(u"end")) {
            // The last line comes wholly into sight on both sides.
            const int last = results->model()->rowCount() - 1;
            // The last line's bottom edge must meet the bottom of the viewport exactly, with
            // neither a cut line nor a gap below it.
            for (QTableView *view : {table, static_cast<QTableView *>(actions)})
                QCOMPARE(view->rowViewportPosition(last) + view->rowHeight(last), view->viewport()->height());
        }
    }

    // While one PDF opens, its row spins and no other row can print.
    void onePrintAtATime()
    {
        std::unique_ptr<DocumentSearchResults> results(_make({_row("1", {}), _row("2", {})}, QStringLiteral("102")));
        QVERIFY(!_pdf(results.get(), 0).busy);
        QVERIFY(!_pdf(results.get(), 0).enabled);
        QVERIFY(_pdf(results.get(), 1).busy);
        QVERIFY(results->printingCell());
        // The spinner's cell is a real widget, set on the printing row's PDF index in the actions
        // view.
        QCOMPARE(results->printingCell(),
                 results->actions()->indexWidget(results->model()->index(1, DocumentSearchResults::pdfColumn)));
        QVERIFY(results->printingCell()->findChild<QWidget *>("printingSpinner"));
    }

    // The lines are drawn, not built: however many a page shows, the only
    // widget among them is the spinner of the row being printed.
    void noWidgetPerLine()
    {
        RowList rows;
        for (int number = 1; number <= 60; ++number)
            rows << _row(QString::number(number), {});
        std::unique_ptr<DocumentSearchResults> results(_make(rows));
        // The task is started, not awaited, so the row count is polled until all 60 lines are on
        // one page.
        TaskStarter::start(results->grid(), results->grid()->choosePageSize(0));
        QTRY_COMPARE(results->model()->rowCount(), 60);
        const auto widgets = [&results] {
            qsizetype count = 0;
            // Only direct children of the two viewports are counted, so the parts inside the
            // spinner's cell do not add to the number.
            for (QTableView *view : {results->table(), static_cast<QTableView *>(results->actions())})
                count += view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size();
            return count;
        };
        QCOMPARE(widgets(), 0);
        results->setData(rows, 60, false, QStringLiteral("130"));
        QTRY_COMPARE(widgets(), 1);
        QCOMPARE(results->printingCell(),
                 results->actions()->indexWidget(results->model()->index(29, DocumentSearchResults::pdfColumn)));
        // With no document printing, the spinner's cell must be taken away again, not just hidden.
        results->setData(rows, 60, false, std::nullopt);
        QTRY_COMPARE(widgets(), 0);
        QVERIFY(!results->printingCell());
    }

    // What changes the lines shown is one reset; further rows on the page
    // of every row are added; a print starting repaints the lines in place.
    void changesReachTheLines_data()
    {
        // "reset" and "added" are what the model may signal for a change. A needless reset would
        // make both views drop their state, such as the current cell, so the cheaper signals are
        // checked too.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("first"); // the first line's "Documento" after it
        QTest::newRow("a print starts") << "print" << false << 0 << "FT 1";
        QTest::newRow("further rows, every row on one page") << "more" << false << 5 << "FT 1";
        // A page holds ten rows unless told otherwise, so the second one starts at number 11.
        QTest::newRow("the next page") << "next" << true << 0 << "FT 11";
        // The rows are already in ascending order, so the first sort moves nothing; sorting by the
        // same column again turns the order round and brings number 20 to the top.
        QTest::newRow("sorted in the order shown: in place") << "sort" << false << 0 << "FT 1";
        QTest::newRow("sorted the other way") << "sort twice" << true << 0 << "FT 20";
        QTest::newRow("the rows read again") << "reread" << true << 0 << "FT 41";
    }

    void changesReachTheLines()
    {
        QFETCH(QString, change);
        QFETCH(bool, reset);
        QFETCH(int, added);
        QFETCH(QString, first);
        const auto rows = [](int from, int count) {
            RowList rows;
            for (int number = from; number < from + count; ++number)
                rows << _row(QString::number(number), {});
            return rows;
        };
        std::unique_ptr<DocumentSearchResults> results(_make(rows(1, 20)));
        // Done before the spies are attached, so the signals from changing the page size are not
        // counted.
        if (change == u"more") {
            TaskStarter::start(results->grid(), results->grid()->choosePageSize(0));
            QTRY_COMPARE(results->model()->rowCount(), 20);
        }
        DocumentSearchResultsModel *model = results->model();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        if (change == u"print")
            results->setData(rows(1, 20), 20, false, QStringLiteral("105"));
        else if (change == u"more")
            results->setData(rows(1, 25), 25, false, std::nullopt);
        else if (change == u"next")
            TaskStarter::start(results->grid(), results->grid()->next());
        else if (change.startsWith(u"sort"))
            TaskStarter::start(results->grid(), results->grid()->sortBy(QStringLiteral("Documento")));
        // Both sort cases have sorted once above; this adds the second sort for one of them. As
        // the first sort resets nothing, the two together must still give a single reset.
        if (change == u"sort twice")
            TaskStarter::start(results->grid(), results->grid()->sortBy(QStringLiteral("Documento")));
        else if (change == u"reread")
            results->setData(rows(41, 20), 20, false, std::nullopt);
        QTRY_VERIFY(!resets.isEmpty() || !inserted.isEmpty() || !changed.isEmpty());
        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(inserted.size(), added > 0 ? 1 : 0);
        if (added > 0)
            QCOMPARE(inserted.first().at(2).toInt() - inserted.first().at(1).toInt() + 1, added);
        // Without a reset the lines already shown must still be told to repaint, also when rows
        // were added below them.
        if (!reset)
            QVERIFY(!changed.isEmpty());
        QCOMPARE(_text(results->table(), 0, 1), first);
    }

    // The PDF buttons are reached from the keyboard after the footer: Tab
    // goes from one that can print to the next, Space prints its row.
    void keyboardReachesThePdfButtons()
    {
        std::unique_ptr<DocumentSearchResults> results(
            _make({_row("1", {}), _row("2", {{"Sistema", "1"}}), _row("3", {})}));
        results->activateWindow();
        // Keyboard focus takes effect only in an active window, so the key presses must wait for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(results.get()));
        ActionGridView *actions = results->actions();
        DocumentSearchResultsModel *model = results->model();
        // The page size box is the last stop before the buttons, so one Tab from it must land on
        // the first line's PDF button.
        results->pageSizeBox()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(results->pageSizeBox(), Qt::Key_Tab);
        QTRY_VERIFY(actions->hasFocus());
        QCOMPARE(actions->currentIndex(), model->index(0, DocumentSearchResults::pdfColumn));
        QTest::keyClick(actions, Qt::Key_Tab);
        QCOMPARE(actions->currentIndex(), model->index(2, DocumentSearchResults::pdfColumn));
        _printed.clear();
        QTest::keyClick(actions, Qt::Key_Space);
        QTRY_COMPARE(_printed.size(), 1);
        QCOMPARE(_printed.first().value(u"Documento"), "103");
    }

    void headTapsSortAndTheFooterCounts()
    {
        // The numbers tell sorting by value from sorting by text, which would give "10,00",
        // "2,00", "30,00", "9,00".
        std::unique_ptr<DocumentSearchResults> results(
            _make({_row("10", {}), _row("9", {}), _row("30", {}), _row("2", {})}));
        QTableView *table = results->table();
        const auto column = [table] {
            QStringList texts;
            for (int line = 0; line < table->model()->rowCount(); ++line)
                texts << _text(table, line, 5);
            return texts;
        };
        const int valueHead = 5;
        // A point 20 pixels into the head and 10 down, in the header viewport's coordinates, which
        // are the ones the click below uses.
        const QPoint head(table->horizontalHeader()->sectionViewportPosition(valueHead) + 20, 10);
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, head);
        QCOMPARE(column(), (QStringList{"2,00", "9,00", "10,00", "30,00"}));
        // A second tap on the same head reverses the order.
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, head);
        QCOMPARE(column(), (QStringList{"30,00", "10,00", "9,00", "2,00"}));
        QCOMPARE(results->countLabel()->text(), "4 de 4 resultados");
        QCOMPARE(results->pageLabel()->text(), "1");
        // Four rows fit on one page, so there is nowhere to go in either direction.
        QVERIFY(!results->previousButton()->isEnabled() && !results->nextButton()->isEnabled());
    }
};

QTEST_MAIN(TestDocumentSearchResults)
#include "tst_document_search_results.moc"
