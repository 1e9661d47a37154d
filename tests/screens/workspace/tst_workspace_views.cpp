// The workspace's views: dashboard, module list, details dialog and the
// page of a module not offered yet.
#include "widget_reads.h"
#include "task_runner.h"

#include "screens/workspace/workspace_dashboard.h"
#include "screens/workspace/workspace_table.h"
#include "widgets/elided_label.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/details_dialog.h"
#include "widgets/unavailable_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using Data = QList<QPair<QString, QString>>;

// A field left out of the list stays absent from the row, so a case can tell a missing field from
// an empty one.
Row _row(const Data &fields)
{
    Row row;
    for (const auto &[name, value] : fields)
        row.insert(name, value);
    return row;
}

// Numbers start at 1 while row indexes start at 0: index 0 holds "C1" with value 10, index 9999
// holds "Nome 10000". A count of 0 gives an empty list.
RowList _numbered(int count)
{
    RowList rows;
    for (int i = 1; i <= count; ++i)
        rows << Row{{"Codigo", QStringLiteral("C%1").arg(i)},
                    {"Nome", QStringLiteral("Nome %1").arg(i)},
                    {"Valor", QString::number(i * 10)}};
    return rows;
}

// Covers the kinds of column the tests need: a fixed width, a flexible one with two keys to choose
// from, and a numeric one. The titles are the Portuguese source texts; the header shows them
// translated, while signals and the sort order use them as they stand here.
QList<WorkspaceColumn> _columns()
{
    return {WorkspaceColumn{"Código", {"Codigo"}, 100},
            WorkspaceColumn{"Descrição", {"Descricao", "Nome"}, std::nullopt, 2},
            WorkspaceColumn{"Valor total", {"Valor"}, 90, 1, true}};
}

// Collects from all depths and includes labels that are hidden or not yet shown, so it also works
// on a view that was never shown.
QStringList _texts(const QWidget *parent, const QString &objectName)
{
    QStringList texts;
    for (const QLabel *label : parent->findChildren<QLabel *>(objectName))
        texts << label->text();
    return texts;
}

// Clicks the middle of a cell. The rectangle is in the viewport's coordinates, hence the click
// goes to the viewport and not to the view. The table has to be shown first, or the cell may have
// no valid place. A QVERIFY that fails here leaves only this helper: the test is marked failed but
// runs on.
void _click(WorkspaceTable &table, int row, int column)
{
    QTableView *view = table.view();
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QList<QWidget *> _charts(const QWidget *dashboard)
{
    QList<QWidget *> charts;
    // isHidden() is true only for a widget hidden itself, whereas isVisible() would be false for
    // every chart of a dashboard that is not on screen.
    for (QWidget *chart : dashboard->findChildren<QWidget *>(QStringLiteral("dashboardChart")))
        if (!chart->isHidden())
            charts << chart;
    return charts;
}

// Lets a test see when the awaited dialog has ended. Title and entries are taken by value, so the
// coroutine keeps its own copies while it is suspended. The flag is only pointed to and must
// outlive the task.
QCoro::Task<> _presentDetails(QWidget *parent, QString title, QList<DetailsDialog::Entry> entries, bool *closed)
{
    co_await DetailsDialog::present(parent, title, entries);
    *closed = true;
}

} // namespace

// Checks the workspace's views on their own, fed with rows directly and without a back end. The
// dashboard's rules for texts, heights, columns and colours are plain functions of
// WorkspaceDashboardData, tested from tables of cases. The widgets are then built on rows and read
// back through their object names, and what the user does comes out as signals. Translations are
// loaded once, and English is set again before each test because several switch to Portuguese.
class TestWorkspaceViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(TestSupport::run(BvTranslations::load()).ok()); }
    // Runs before every data row as well, so a case that failed halfway cannot pass its language
    // on.
    void init() { PosLocaleController::useConfiguredCode(QStringLiteral("en")); }
    void cleanupTestCase() { PosLocaleController::followDevice(); }

    // The unit decides the decimals: two with a unit, none without. Expected texts are English,
    // with a comma between thousands and a point before decimals.
    void dashboardValueText_data()
    {
        QTest::addColumn<Data>("fields");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unit: two decimals, a blank, the unit")
            << Data{{"Valor", "12.5"}, {"Unidade", "kg"}} << "12.50 kg";
        // 1234.4 is rounded to a whole number and grouped, giving "1,234" with nothing after it.
        QTest::newRow("no unit: no decimals, no trailing blank") << Data{{"Valor", "1234.4"}} << "1,234";
        QTest::newRow("empty unit counts as none") << Data{{"Valor", "7"}, {"Unidade", ""}} << "7";
        QTest::newRow("negative with unit") << Data{{"Valor", "-3.25"}, {"Unidade", "€"}} << "-3.25 €";
        // A value that is there but cannot be read counts as 0 and keeps its unit; only an empty
        // or missing one becomes a dash.
        QTest::newRow("unreadable value is 0") << Data{{"Valor", "abc"}, {"Unidade", "€"}} << "0.00 €";
        // The text is neither read as 12.5 nor as 125: it is unreadable as a whole and so gives 0,
        // whatever the language on screen.
        QTest::newRow("comma is no decimal mark") << Data{{"Valor", "12,5"}} << "0";
        QTest::newRow("empty value") << Data{{"Valor", ""}, {"Unidade", "€"}} << "—";
        QTest::newRow("no value") << Data{{"Descricao", "Vendas"}} << "—";
    }
    void dashboardValueText()
    {
        QFETCH(Data, fields);
        QFETCH(QString, expected);
        QCOMPARE(WorkspaceDashboardData::value(_row(fields)), expected);
    }

    // The bar with the largest absolute value is 130 high and the others are in proportion to it:
    // 50 against -100 gives 130 * 50 / 100 = 65. The sign does not change the height.
    void dashboardBarHeights_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("largest absolute value is the tallest") << QStringList{"50", "-100"} << QList<double>{65, 130};
        // With a largest value of 0 there is no proportion to take, so each bar gets a height of 2
        // and the chart does not look empty.
        QTest::newRow("all zero: thin bars") << QStringList{"0", "0.0"} << QList<double>{2, 2};
        // The height of 2 is only for a chart that is all zero: next to a 10, a value that counts
        // as 0 gets no bar.
        QTest::newRow("unreadable counts as 0") << QStringList{"x", "10"} << QList<double>{0, 130};
        QTest::newRow("only negative") << QStringList{"-4", "-2"} << QList<double>{130, 65};
    }
    void dashboardBarHeights()
    {
        QFETCH(QStringList, values);
        QFETCH(QList<double>, heights);
        RowList rows;
        for (const QString &value : values)
            rows << Row{{"Tipo", "Grafico"}, {"Codigo", "VendasMensaisData"}, {"Valor", value}};
        // A row of another chart that must not count. Let in, it would add a bar and raise the
        // largest value to 1000, so that the 50 of the first case would shrink from 65 to 6.5.
        rows << Row{{"Tipo", "Grafico"}, {"Codigo", "DividasMensaisData"}, {"Valor", "1000"}};
        const auto points = WorkspaceDashboardData::chartPoints(rows, QStringLiteral("VendasMensaisData"));
        QList<double> drawn;
        // The scale comes from the points of this chart alone, not from all rows.
        for (const auto &point : points)
            drawn << WorkspaceDashboardData::barHeight(point.value, WorkspaceDashboardData::largestValue(points));
        QCOMPARE(drawn, heights);
    }

    // Tests both sides of each limit. Key figures take 1 column up to 329, 2 from 330, 3 from 580
    // and 5 from 850; there is no step with 4. Charts stand side by side from 801, a limit
    // independent of the others: between 801 and 849 there are 3 columns and already one row of
    // charts.
    void dashboardShapeFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("328") << 328 << 1 << false;
        QTest::newRow("329") << 329 << 1 << false;
        QTest::newRow("330") << 330 << 2 << false;
        QTest::newRow("579") << 579 << 2 << false;
        QTest::newRow("580") << 580 << 3 << false;
        QTest::newRow("800") << 800 << 3 << false;
        QTest::newRow("801") << 801 << 3 << true;
        QTest::newRow("849") << 849 << 3 << true;
        QTest::newRow("850") << 850 << 5 << true;
    }
    void dashboardShapeFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, sideBySide);
        QCOMPARE(WorkspaceDashboardData::columnsFor(width), columns);
        QCOMPARE(WorkspaceDashboardData::sideBySide(width), sideBySide);
    }

    // Several groups share a colour: debt, credit and debtChart are red, sales and entitiesChart
    // green. Anything not recognised falls back to navy.
    void dashboardGroupColours_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QColor>("colour");
        const QColor red(0xC2, 0x41, 0x4B), green(0x16, 0x86, 0x5B), navy(0x1F, 0x4E, 0x79);
        QTest::newRow("debt") << "debt" << red;
        QTest::newRow("credit") << "credit" << red;
        QTest::newRow("debtChart") << "debtChart" << red;
        QTest::newRow("sales") << "sales" << green;
        QTest::newRow("entitiesChart") << "entitiesChart" << green;
        QTest::newRow("warn") << "warn" << QColor(0xD9, 0x77, 0x06);
        QTest::newRow("work") << "work" << QColor(0x6D, 0x5B, 0xD0);
        // The match is case-sensitive: "Sales" is not "sales" and gets the fallback.
        QTest::newRow("unknown") << "Sales" << navy;
        QTest::newRow("none") << QString() << navy;
    }
    void dashboardGroupColours()
    {
        QFETCH(QString, group);
        QFETCH(QColor, colour);
        QCOMPARE(WorkspaceDashboardData::color(group), colour);
    }

    // Goes from the sorting of rows to the widgets drawn from them. Cards take the rows whose type
    // is not "Grafico", charts take the rows with their code, and the two choices do not exclude
    // each other.
    void dashboardCardsAndCharts()
    {
        const RowList rows{
            Row{{"Tipo", "Valor"},
                {"Descricao", "Vendas hoje"},
                {"Valor", "12.5"},
                {"Unidade", "€"},
                {"Grupo", "sales"}},
            Row{{"Tipo", "Grafico"}, {"Codigo", "VendasMensaisData"}, {"Valor", "40"}, {"Etiqueta", "Jan"}},
            // Not a chart point by its type, yet on a chart by its code: both.
            Row{{"Tipo", "Total"}, {"Codigo", "VendasMensaisData"}, {"Descricao", "Total"}, {"Valor", "80"}},
            Row{{"Tipo", "Grafico"}, {"Codigo", "ClientesNovosData"}, {"Valor", "3"}, {"Etiqueta", "Fev"}},
        };
        // "Vendas hoje" and "Total" are cards; the two "Grafico" rows are not.
        QCOMPARE(WorkspaceDashboardData::keyFigures(rows).size(), 2);
        const auto sales = WorkspaceDashboardData::chartPoints(rows, QStringLiteral("VendasMensaisData"));
        QCOMPARE(sales.size(), 2);
        QCOMPARE(sales[0].label, QStringLiteral("Jan"));
        // The point has no unit, so its text follows the same rule as a card's value: no decimals.
        QCOMPARE(sales[1].valueText, QStringLiteral("80"));

        WorkspaceDashboard dashboard(rows, 900);
        QCOMPARE(_texts(&dashboard, QStringLiteral("dashboardValue")), (QStringList{"12.50 €", "80"}));
        // Captions are shown in capitals, whatever the case of the row's description.
        QCOMPARE(_texts(&dashboard, QStringLiteral("dashboardCaption")), (QStringList{"VENDAS HOJE", "TOTAL"}));
        // All three charts are there in a fixed order even when, as for unpaid invoices here, no
        // row belongs to them.
        QCOMPARE(_texts(&dashboard, QStringLiteral("chartTitle")),
                 (QStringList{"Monthly sales", "Unpaid invoices", "New entities"}));
        // Only the chart without points says so.
        const auto charts = _charts(&dashboard);
        QCOMPARE(charts.size(), 3);
        QCOMPARE(_texts(charts[0], QStringLiteral("noData")), QStringList());
        QCOMPARE(_texts(charts[1], QStringLiteral("noData")), QStringList{"No data"});
        QCOMPARE(_texts(charts[2], QStringLiteral("noData")), QStringList());

        // The dashboard is already built: it has to follow a change of language by itself, both in
        // its fixed texts and in the decimal mark of its values.
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(_texts(&dashboard, QStringLiteral("noData")), QStringList{"Sem dados"});
        // value(0) gives an empty string for an empty list, so missing labels fail the compare
        // instead of reading outside the list.
        QCOMPARE(_texts(&dashboard, QStringLiteral("dashboardValue")).value(0), QStringLiteral("12,50 €"));
    }

    // The same dashboard is given new widths through setWidth() and must rearrange its cards and
    // charts each time. The rows carry no type at all, which makes them key figures.
    void dashboardLaysOutForItsWidth()
    {
        RowList rows;
        for (int i = 0; i < 4; ++i)
            rows << Row{{"Descricao", QString::number(i)}, {"Valor", "1"}};
        WorkspaceDashboard dashboard(rows, 900);
        dashboard.show();
        // Looks the grid up again on each call, so the check does not depend on setWidth() keeping
        // the same layout object.
        const auto gridColumns = [&] { return dashboard.findChild<QGridLayout *>()->columnCount(); };
        // Places everything without waiting for the event loop: the outer layout is activated
        // first and the nested ones after it, since positions would otherwise be those from before
        // the change. The first and third chart at the same height mean one row.
        const auto chartsInOneRow = [&] {
            dashboard.resize(dashboard.layoutWidth(), 1200);
            dashboard.layout()->activate();
            for (QLayout *layout : dashboard.findChildren<QLayout *>())
                layout->activate();
            const auto charts = _charts(&dashboard);
            return charts.size() == 3 && charts[0]->y() == charts[2]->y();
        };
        // Five columns for four cards: the number follows the width, not how many cards there are.
        QCOMPARE(gridColumns(), 5);
        QVERIFY(chartsInOneRow());
        dashboard.setWidth(400);
        QCOMPARE(gridColumns(), 2);
        QVERIFY(!chartsInOneRow());
        dashboard.setWidth(801);
        QCOMPARE(gridColumns(), 3);
        QVERIFY(chartsInOneRow());
    }

    // The button is offered when the list has pages and fewer rows are shown than exist. Loading
    // does not hide it, only disables it: 3 of 10 while loading is offered but not enabled.
    void tableCountAndLoadMore_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("paged");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("more on the server") << 3 << 10 << false << true << true << true;
        QTest::newRow("more, while loading") << 3 << 10 << true << true << true << false;
        QTest::newRow("all shown") << 10 << 10 << false << true << false << true;
        QTest::newRow("none") << 0 << 0 << false << true << false << true;
        // The catalogue's first 20 of 200: counted, but no pages.
        QTest::newRow("first rows of a list without pages") << 20 << 200 << false << false << false << true;
    }
    void tableCountAndLoadMore()
    {
        QFETCH(int, shown);
        QFETCH(int, total);
        QFETCH(bool, loading);
        QFETCH(bool, paged);
        QFETCH(bool, offered);
        QFETCH(bool, enabled);
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        WorkspaceTable table(_columns());
        table.setRows(_numbered(shown), total, paged);
        table.setLoading(loading);
        // The count is shown in every case, also for 0 of 0 and for a list without pages.
        QCOMPARE(table.findChild<QLabel *>(QStringLiteral("resultCount"))->text(),
                 QStringLiteral("%1 de %2 resultados").arg(shown).arg(total));
        auto *more = table.findChild<QPushButton *>(QStringLiteral("loadMore"));
        QCOMPARE(more->text(), QStringLiteral("Carregar mais"));
        // The table has not been shown yet, so isVisible() would be false in every case;
        // isHidden() tells what the table itself decided.
        QCOMPARE(!more->isHidden(), offered);
        // Enabled depends on loading alone, so a button that is not offered still counts as
        // enabled.
        QCOMPARE(more->isEnabled(), enabled);
        QSignalSpy asked(&table, &WorkspaceTable::loadMore);
        // Only here can a click have an effect; the other cases are settled by the two checks
        // above.
        if (offered && enabled) {
            table.show();
            QTest::mouseClick(more, Qt::LeftButton);
            QCOMPARE(asked.size(), 1);
        }
    }

    // The first row holds both keys of the description column, the second only the later one and
    // no value at all.
    void tableCellsAndHeader()
    {
        WorkspaceTable table(_columns());
        table.setRows({Row{{"Codigo", "A1"}, {"Descricao", "Primeiro"}, {"Nome", "ignored"}, {"Valor", "5"}},
                       Row{{"Codigo", "A2"}, {"Nome", "Segundo"}}},
                      2);
        // The first key that the row holds.
        QCOMPARE(table.shownText(0, 1), QStringLiteral("Primeiro"));
        QCOMPARE(table.shownText(1, 1), QStringLiteral("Segundo"));
        // A row with none of the column's keys shows an empty cell, not a dash or a zero.
        QCOMPARE(table.shownText(1, 2), QString());
        const QModelIndex numeric = table.view()->model()->index(0, 2);
        QVERIFY(Qt::Alignment(numeric.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
        // Each column its width, the padding inside; the table never gets
        // narrower than 1040.
        QCOMPARE(table.view()->columnWidth(0), 100);
        QCOMPARE(table.view()->columnWidth(1), 360);
        QVERIFY(table.view()->parentWidget()->minimumWidth() >= 1040);

        QStringList header;
        for (const ElidedLabel *label :
             table.findChild<QWidget *>(QStringLiteral("tableHeader"))->findChildren<ElidedLabel *>())
            header << label->text();
        QCOMPARE(header, (QStringList{"Code", "Description", "Total amount"}));
        // Without a call to setSort() the headings are plain labels and cannot be tapped.
        QVERIFY(table.findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^catalog-sort-"))).isEmpty());

        // A new text function applies to rows already in the table. It receives the column as
        // declared, hence "Código" here although the header reads "Code".
        table.setCellText([](const Row &row, const WorkspaceColumn &column) {
            return column.title + QLatin1Char(':') + row.firstPresent(column.keys);
        });
        QCOMPARE(table.shownText(0, 0), QStringLiteral("Código:A1"));
    }

    // The columns share the table's width by their texts: with room for
    // all, each has its own width; short of it, those with width to spare
    // give it up first, so a long text takes what the others leave unused;
    // only when the texts cannot all fit are the widest cut alike, the table
    // never under 1040: below that it scrolls sideways.
    void columnsShareTheRoomByTheirTexts_data()
    {
        QTest::addColumn<int>("tableWidth");
        QTest::addColumn<int>("fixed"); // the fixed column's width
        QTest::addColumn<QString>("name"); // the texts of the two flex columns
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("ownWidths");
        QTest::addColumn<QStringList>("cut"); // the headings of the columns cut
        QTest::addColumn<bool>("scrolls");
        const QString longText = QStringLiteral("Mercearia e Padaria São João da Ribeira, Lda. (loja da estação)");
        // Twice the long text, so that two such columns cannot both fit even at the minimum width
        // of 1040.
        const QString longer = longText + u' ' + longText;
        QTest::newRow("room for all") << 1400 << 800 << "Nome 1"
                                      << "Pão" << true << QStringList() << false;
        QTest::newRow("short of room: spare width given up")
            << 1100 << 800 << "Nome 1"
            << "Pão" << false << QStringList() << false;
        QTest::newRow("a long name takes what the others spare")
            << 1400 << 800 << longText << "Pão" << false << QStringList() << false;
        // 900 is below the minimum, so the table stays 1040 wide and scrolls. The fixed column
        // fits its short code; both flexible ones carry the same long text and both end up cut.
        QTest::newRow("too narrow for all: the widest cut alike")
            << 900 << 300 << longer << longer << false << QStringList{"Nome", "Descrição"} << true;
    }

    // The widths depend on the fonts of the machine, so the test does not expect fixed numbers: it
    // measures the texts and checks each width against them.
    void columnsShareTheRoomByTheirTexts()
    {
        QFETCH(int, tableWidth);
        QFETCH(int, fixed);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, ownWidths);
        QFETCH(QStringList, cut);
        QFETCH(bool, scrolls);
        const QList<WorkspaceColumn> columns{WorkspaceColumn{"Nome", {"Nome"}, std::nullopt, 1},
                                             WorkspaceColumn{"Código", {"Codigo"}, fixed},
                                             WorkspaceColumn{"Descrição", {"Descricao"}, std::nullopt, 2}};
        WorkspaceTable table(columns);
        table.setRows({Row{{"Nome", name}, {"Codigo", "C1"}, {"Descricao", description}}}, 1);
        table.resize(tableWidth, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Headings are measured in bold and cells in the view's own font; whichever text is wider
        // sets what the column needs.
        QFont bold = table.font();
        bold.setBold(true);
        const QFontMetrics cells(table.view()->font());
        const QFontMetrics headings(bold);
        const auto headers =
            table.findChild<QWidget *>(QStringLiteral("tableHeader"))->findChildren<ElidedLabel *>();
        QCOMPARE(headers.size(), 3);
        int sum = 0;
        for (int c = 0; c < 3; ++c) {
            const int width = table.view()->columnWidth(c);
            sum += width;
            // The 20 is the padding that is part of the column's width, beside the text.
            const int needed =
                qMax(cells.horizontalAdvance(table.shownText(0, c)), headings.horizontalAdvance(headers[c]->text()))
                + 20;
            // A column listed as cut must be narrower than its text, every other one at least as
            // wide. The message names column, width and need, since the loop covers all three.
            QVERIFY2(cut.contains(columns[c].title) ? width < needed : width >= needed,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(columns[c].title).arg(width).arg(needed)));
            if (ownWidths)
                QCOMPARE(width, columns[c].pixelWidth());
            // Header and cells are separate widgets; their widths must agree or the headings drift
            // away from their columns.
            QCOMPARE(headers[c]->parentWidget()->width(), width);
        }
        // Once the room is shared out, the columns fill it to the pixel: 1100 for a table of 1100,
        // but 1040 for one of 900.
        if (!ownWidths)
            QCOMPARE(sum, qMax(tableWidth, 1040));
        QTRY_VERIFY(table.findChild<QScrollArea *>());
        // The bar has a range only when the content is wider than the area that shows it.
        QTRY_COMPARE(table.findChild<QScrollArea *>()->horizontalScrollBar()->maximum() > 0, scrolls);
    }

    // Cell texts are worked out for the lines on screen only, and the same
    // rows handed again (as the shell does on every keystroke) rebuild
    // nothing.
    void tableAsksOnlyForCellsOnScreen()
    {
        // Counts calls of the text function, which stands for the cost of filling the table.
        int asked = 0;
        // As the workspace shows it: the page around the table scrolls.
        QScrollArea page;
        // The area gives the table its size, and the table still has to work out texts only for
        // what can be seen in it.
        page.setWidgetResizable(true);
        auto *owned = new WorkspaceTable(_columns(), [&asked](const Row &row, const WorkspaceColumn &column) {
            ++asked;
            return row.firstPresent(column.keys);
        });
        WorkspaceTable &table = *owned;
        // The scroll area takes ownership of the table, which is why it was made with new and is
        // not deleted here.
        page.setWidget(owned);
        const RowList rows = _numbered(10000);
        page.resize(1200, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, TestSupport::waitLimitMs));
        table.setRows(rows, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(table.view()->model()->rowCount(), 10000);
        // A line far off screen still has its text when asked for it; this costs one more call,
        // not a fill.
        QCOMPARE(table.shownText(9999, 1), QStringLiteral("Nome 10000"));
        // 10000 rows with 3 columns are 30000 cells. The limit of 1000 leaves room for repeated
        // painting and still fails if the table goes through all of them.
        QVERIFY2(asked < 1000, qPrintable(QString::number(asked)));

        QSignalSpy reset(table.view()->model(), &QAbstractItemModel::modelReset);
        // Starts again at zero, so the calls of the first fill are not counted against the
        // repeated rows.
        asked = 0;
        table.setRows(rows, 10000);
        // The same rows in a copied list with another total: the total moves to 10001 while the
        // lines stay as they are.
        table.setRows(RowList(rows), 10001);
        QCoreApplication::processEvents();
        QCOMPARE(reset.size(), 0);
        QVERIFY2(asked < 1000, qPrintable(QString::number(asked)));
        QCOMPARE(table.total(), 10001);

        // Other rows, even as many, are new lines.
        RowList other = _numbered(10000);
        // This list was built anew with the same texts and still causes a reset: sameness is not
        // found by comparing the fields of 10000 rows.
        table.setRows(other, 10000);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(table.shownText(0, 0), QStringLiteral("C1"));
        // Clearing the table is a change of lines as well and resets the model once more.
        table.setRows({}, 0);
        QCOMPARE(reset.size(), 2);
        QCOMPARE(table.view()->model()->rowCount(), 0);
    }

    // A tap on a line opens it unless it falls on the line's own button. Each step checks both
    // results, so a tap that did two things would show.
    void tappingLines()
    {
        WorkspaceTable table(_columns());
        const RowList rows = _numbered(3);
        table.setRows(rows, 3);
        QList<Row> deleted;
        // The action adds a column of its own after the three data columns, at index 3.
        table.setRowAction(WorkspaceTable::RowAction{QStringLiteral("Eliminar"), true,
                                                     [&deleted](const Row &row) { deleted << row; }});
        table.resize(1200, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table, TestSupport::waitLimitMs));
        QSignalSpy opened(&table, &WorkspaceTable::rowActivated);

        _click(table, 1, 0);
        QCOMPARE(opened.size(), 1);
        // takeFirst() also empties the spy, so the counts after this start from 0.
        QCOMPARE(opened.takeFirst().at(0).value<Row>(), rows[1]);

        // The line's button runs its action, and does not open the line.
        QCOMPARE(table.shownText(2, 3), QStringLiteral("Eliminar"));
        _click(table, 2, 3);
        QCOMPARE(deleted, (QList<Row>{rows[2]}));
        QCOMPARE(opened.size(), 0);
        // A disabled button still takes the tap: it runs nothing, and the tap must not pass
        // through and open the line.
        table.setRowActionEnabled(false);
        _click(table, 0, 3);
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(opened.size(), 0);

        // Switches off opening for the whole line, whichever data column is tapped.
        table.setRowsClickable(false);
        _click(table, 0, 1);
        QCOMPARE(opened.size(), 0);
    }

    // The table does not sort. It asks through sortRequested and shows the order the caller sets
    // with setSort(), so its marks cannot differ from the rows.
    void sortHeader()
    {
        WorkspaceTable table(_columns());
        table.setRows(_numbered(2), 2);
        // Giving an order turns the headings into buttons, each named after the first key of its
        // column. The order itself names the column by its untranslated title.
        table.setSort(WorkspaceTable::SortState{QStringLiteral("Valor total"), false});
        table.show();
        auto *code = table.findChild<QPushButton *>(QStringLiteral("catalog-sort-Codigo"));
        auto *value = table.findChild<QPushButton *>(QStringLiteral("catalog-sort-Valor"));
        QVERIFY(code && value);
        QCOMPARE(code->text(), QStringLiteral("Code"));
        QVERIFY(!code->isChecked());
        QVERIFY(value->isChecked());

        QSignalSpy asked(&table, &WorkspaceTable::sortRequested);
        QTest::mouseClick(code, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // The signal carries the title as declared, "Código", though the button reads "Code", so
        // the caller's order does not depend on the language.
        QCOMPARE(asked.takeFirst().at(0).toString(), QStringLiteral("Código"));
        // The marks follow the caller's order, not the tap.
        QVERIFY(!code->isChecked());
        QVERIFY(value->isChecked());

        // The caller may answer from inside the signal.
        connect(&table, &WorkspaceTable::sortRequested, &table, [&table](const QString &title) {
            table.setSort(WorkspaceTable::SortState{title, true});
        });
        QTest::mouseClick(code, Qt::LeftButton);
        QVERIFY(code->isChecked());
        QVERIFY(!value->isChecked());

        table.setSort(std::nullopt);
        // Buttons removed with deleteLater() exist until their delete event is handled. No event
        // loop runs here, so the event is sent by hand before looking for what is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(table.findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^catalog-sort-"))).isEmpty());
    }

    // Follows the dialog from opening to its end: the awaiting coroutine must resume after the
    // close button, and the dialog must then go away by itself.
    void detailsDialogShowsItsEntries()
    {
        QWidget parent;
        bool closed = false;
        // The second value contains tags on purpose: record data has to appear letter by letter
        // and not as formatted text.
        const QList<DetailsDialog::Entry> entries{{QStringLiteral("Code"), QStringLiteral("A1")},
                                                  {QStringLiteral("Description"), QStringLiteral("<b>Artigo</b> 1")}};
        // The coroutine runs at once up to its first suspension, so the dialog already exists when
        // the call returns. The task is kept in a variable, and the flag is declared before it so
        // as to outlive it.
        auto task = _presentDetails(&parent, QStringLiteral("Artigo 1"), entries, &closed);
        auto *dialog = parent.findChild<DetailsDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Artigo 1"));
        QCOMPARE(_texts(dialog, QStringLiteral("entryLabel")), (QStringList{"Code", "Description"}));
        const auto values = dialog->findChildren<QLabel *>(QStringLiteral("entryValue"));
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[1]->text(), QStringLiteral("<b>Artigo</b> 1"));
        QCOMPARE(values[1]->textFormat(), Qt::PlainText);
        QVERIFY(values[1]->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("body"))->width(), 520);

        auto *close = dialog->findChild<QPushButton *>(QStringLiteral("close"));
        QCOMPARE(close->text(), QStringLiteral("Close"));
        // Turns null when the dialog is destroyed, which a plain pointer could not tell.
        QPointer<DetailsDialog> watched = dialog;
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(closed);
        QTRY_VERIFY(!watched);
    }

    // With no entries the dialog still has its close button, so it can be left.
    void detailsDialogWithoutEntries()
    {
        DetailsDialog dialog(QStringLiteral("Details"), {});
        QVERIFY(dialog.findChildren<QLabel *>(QStringLiteral("entryLabel")).isEmpty());
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("close")));
    }

    void unavailablePage()
    {
        // The title is given by the caller and shown unchanged in every language; only the page's
        // own texts are translated.
        UnavailablePage page(QStringLiteral("Entregas"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("text"))->text(),
                 QStringLiteral("This module is not available in this version yet."));
        // The page is already built, so its explanation and button have to change with the
        // language on their own.
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Entregas"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("text"))->text(),
                 QStringLiteral("Este módulo ainda não está disponível nesta versão."));
        auto *back = page.findChild<QPushButton *>(QStringLiteral("back"));
        QCOMPARE(back->text(), QStringLiteral("Voltar"));
        // The page only reports the wish to go back; leaving it is up to whoever listens to the
        // signal.
        QSignalSpy left(&page, &UnavailablePage::back);
        page.show();
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(left.size(), 1);
    }
};

// These tests create widgets, so they need the full QApplication from this macro.
QTEST_MAIN(TestWorkspaceViews)
#include "tst_workspace_views.moc"
