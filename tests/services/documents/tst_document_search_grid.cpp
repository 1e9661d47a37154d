// One document search grid over its owner's rows: pages, page sizes, sorts
// and the local filter, each asking the owner for the rows it needs first
// and leaving everything as it was when the owner cannot give them.
#include "services/documents/document_search_grid.h"
#include "support/task_starter.h"
#include "task_runner.h"

#include <QTest>
#include <QTimer>
#include <QCoroTimer>

using TestSupport::run;

namespace {

// The owner: a server's rows, of which the grid is given the first `held`.
struct Owner {
    // The full set of rows. Its size is reported to the grid as the total even while the grid
    // holds fewer.
    RowList server;
    qsizetype held = 0;
    // When false, a request is still noted in asked but refused, and the grid receives nothing.
    bool answers = true;
    // Makes the answer wait, so a test can look at the grid while a request is running.
    bool slow = false;
    // The counts requested, in order, refused ones included. A count of 0 stands for all rows.
    QList<int> asked;
    // Not owned. Fixture sets it in its constructor body, before any step can lead to a request.
    DocumentSearchGrid *grid = nullptr;
};

// Answers the grid's request for its first count rows. The rows are handed over through setRows
// before true is returned, so the grid already holds them when its own task goes on.
QCoro::Task<bool> _serve(Owner *owner, int count)
{
    owner->asked << count;
    if (owner->slow) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(50);
        co_await timer;
    }
    if (!owner->answers)
        co_return false;
    // The number held never shrinks and never passes the server's size: with 20 held of 45, a
    // request for 30 gives 30 and one for 50 gives 45.
    owner->held = count == 0 ? owner->server.size() : qMin(owner->server.size(), qMax(owner->held, qsizetype(count)));
    owner->grid->setRows(owner->server.mid(0, owner->held), int(owner->server.size()), false);
    co_return true;
}

QString _ownerCell(const QString &label, const Row &row)
{
    if (label == u"Descrição")
        return row.value(u"Descricao");
    if (label == u"Valor Doc.")
        return row.value(u"Valor_Total");
    return {};
}

// Makes rows numbered from 1. Multiplying by 7 modulo 50 scatters the amounts, so sorting by value
// differs from the order given: row 7 has 49,5 and row 29 has 3,5.
RowList _server(int count)
{
    RowList rows;
    for (int i = 1; i <= count; ++i)
        rows << Row{{"Documento", QString::number(100 + i)},
                    {"Numero_Documento", QString::number(i)},
                    {"Descricao", QStringLiteral("Fatura %1").arg(i)},
                    {"Valor_Total", QStringLiteral("%1,5").arg((i * 7) % 50)}};
    return rows;
}

// Ties one grid to one owner. The owner is declared first and so is built before the grid, whose
// callback captures this: the fixture must stay where it was built.
struct Fixture {
    Owner owner;
    DocumentSearchGrid grid;

    Fixture(int held, int total)
        : grid(_ownerCell, [this](int count) { return _serve(&owner, count); })
    {
        owner.server = _server(total);
        owner.held = held;
        owner.grid = &grid;
        grid.setRows(owner.server.mid(0, held), total, false);
    }

    void step(const QString &step)
    {
        // Takes the text after the first colon, so "size:25" gives 25. It is empty for steps
        // without an argument.
        const QString argument = step.section(u':', 1);
        if (step == u"next")
            run(grid.next());
        else if (step == u"previous")
            grid.previous();
        else if (step.startsWith(u"size:"))
            run(grid.choosePageSize(argument.toInt()));
        else if (step.startsWith(u"sort:"))
            run(grid.sortBy(argument));
        else if (step.startsWith(u"filter:")) {
            // setFilter returns no task to wait for and loads missing rows by itself, so the step
            // waits until loading has ended.
            grid.setFilter(argument);
            QTRY_VERIFY(!grid.loadingMore());
        } else
            QFAIL(qPrintable(step));
    }

    QStringList shownNumbers() const
    {
        QStringList numbers;
        // The shown rows are positions in rows(), not in the filtered list, so they must be looked
        // up there.
        for (const qsizetype at : grid.shownRows())
            numbers << grid.rows()[at].value(u"Numero_Documento");
        return numbers;
    }
};

} // namespace

// Each table case replays a list of steps on a fresh fixture and then compares two things: what
// the grid asked of its owner, and the page it ended on. The other two tests look at what the
// table cannot show, the state during a running request and the number of cell texts worked out.
class TestDocumentSearchGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void steps_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("asked");
        // shown page (from 0), page size, rows shown, first shown number,
        // kept rows
        QTest::addColumn<QList<int>>("page");
        QTest::addColumn<bool>("forward");

        QTest::newRow("all per page requires every row") << 40 << 120 << true << QStringList{"size:0"}
                                                         << QList<int>{0} << QList<int>{0, 0, 120, 1, 120} << false;
        // Pages hold 10 rows. The first step shows 11 to 20, which are held, and the second needs
        // rows up to 30 and asks for that count.
        QTest::newRow("next page held: nothing asked; the one after: its rows")
            << 20 << 45 << true << QStringList{"next", "next"} << QList<int>{30} << QList<int>{2, 10, 10, 21, 30}
            << true;
        QTest::newRow("last page of all held") << 45 << 45 << true << QStringList{"next", "next", "next", "next"}
                                               << QList<int>{} << QList<int>{4, 10, 5, 41, 45} << false;
        // The new size leads back to the first page. It needs 25 rows with 20 held, so a request
        // goes out.
        QTest::newRow("a larger page size asks for its rows")
            << 20 << 45 << true << QStringList{"next", "size:25"} << QList<int>{25} << QList<int>{0, 25, 25, 1, 25}
            << true;
        // Case is ignored and the text may match anywhere in the cell: 4 and 40 to 45 make seven
        // rows, which fit on one page.
        QTest::newRow("filter requires every row, counts the kept")
            << 20 << 45 << true << QStringList{"next", "filter:FATURA 4"} << QList<int>{0}
            << QList<int>{0, 10, 7, 4, 7} << false;
        // Amounts are compared as numbers. Row 29 comes first with 3,5, whereas as text the 10,5
        // of row 30 would lead.
        QTest::newRow("sort requires every row, then ascending by value")
            << 20 << 30 << true << QStringList{"next", "sort:Valor Doc."} << QList<int>{0}
            << QList<int>{0, 10, 10, 29, 30} << true;
        QTest::newRow("same column twice: descending")
            << 20 << 20 << true << QStringList{"sort:Valor Doc.", "sort:Valor Doc."} << QList<int>{}
            << QList<int>{0, 10, 10, 7, 20} << true;
        QTest::newRow("another column: ascending by it")
            << 20 << 20 << true << QStringList{"sort:Valor Doc.", "sort:Valor Doc.", "sort:Descrição"}
            << QList<int>{} << QList<int>{0, 10, 10, 1, 20} << true;
        // The first step needs no request. The next three ask for 0, 50 and 30 and are refused, so
        // page 1 still starts at row 11. Forward stays possible because the owner reports 45 rows.
        QTest::newRow("refused require leaves page, size and sort")
            << 20 << 45 << false << QStringList{"next", "sort:Valor Doc.", "size:50", "next"}
            << QList<int>{0, 50, 30} << QList<int>{1, 10, 10, 11, 20} << true;
        QTest::newRow("previous") << 30 << 30 << true << QStringList{"next", "next", "previous"} << QList<int>{}
                                  << QList<int>{1, 10, 10, 11, 30} << true;
        // With no rows shown there is no first number, and -1 takes its place in the comparison.
        QTest::newRow("no rows") << 0 << 0 << true << QStringList{"next", "previous"} << QList<int>{}
                                 << QList<int>{0, 10, 0, -1, 0} << false;
    }

    void steps()
    {
        QFETCH(int, held);
        QFETCH(int, total);
        QFETCH(bool, answers);
        QFETCH(QStringList, steps);
        Fixture fixture(held, total);
        fixture.owner.answers = answers;
        for (const QString &step : steps)
            fixture.step(step);
        QTEST(fixture.owner.asked, "asked");
        const DocumentSearchGrid &grid = fixture.grid;
        const QStringList shown = fixture.shownNumbers();
        const QList<int> page{grid.page().shown, grid.pageSize(), int(shown.size()),
                              shown.isEmpty() ? -1 : shown.first().toInt(), int(grid.kept().size())};
        QTEST(page, "page");
        QTEST(grid.canGoForward(), "forward");
        QCOMPARE(grid.canGoBack(), grid.page().shown > 0);
    }

    // One require at a time: a second one is refused and a filter change
    // starts none while the first runs.
    void oneRequireAtATime()
    {
        Fixture fixture(20, 45);
        fixture.owner.slow = true;
        // Rows 11 to 20 are held, so this step ends without a request. The next one must fetch.
        fixture.step(QStringLiteral("next"));
        bool done = false;
        // Started without waiting, so the checks below see the grid while the owner is still
        // delaying its answer.
        TaskStarter::start(&fixture.grid, fixture.grid.next(), [&done] { done = true; });
        QVERIFY(fixture.grid.loadingMore() && fixture.grid.busy());
        QVERIFY(!fixture.grid.canGoForward() && !fixture.grid.canGoBack());
        fixture.grid.setFilter(QStringLiteral("fatura"));
        // The refusal comes back as false, and the owner is not asked, as the list of requests
        // below confirms.
        QCOMPARE(*run(fixture.grid.require(0)).value, false);
        QTRY_VERIFY(done);
        QCOMPARE(fixture.owner.asked, QList<int>{30});
        // The filter set during the request applies to the 30 rows that then arrived, and "fatura"
        // matches each of them.
        QCOMPARE(fixture.grid.kept().size(), 30);
    }

    // A row's texts are worked out once, when it is first shown or filtered
    // by: rows given cost nothing before. Rows read again from the start
    // are worked out afresh; further pages leave the texts held.
    void cellTextsWhenNeeded()
    {
        int asked = 0;
        const DocumentSearchCellText counting = [&asked](const QString &label, const Row &row) {
            ++asked;
            return _ownerCell(label, row);
        };
        // This owner refuses each request, so the grid has just the rows the test hands it through
        // setRows.
        DocumentSearchGrid grid(counting, [](int) -> QCoro::Task<bool> { co_return false; });
        const RowList server = _server(1000);
        grid.setRows(server.mid(0, 900), 1000, false);
        QCOMPARE(asked, 0);
        const int perRow = int(documentSearchColumns().size()) - 2; // "Documento" and "Entidade" are the grid's
        QCOMPARE(grid.cells(grid.shownRows().first())[0], "Fatura 1");
        QCOMPARE(asked, perRow);
        grid.cells(grid.shownRows().first());
        QCOMPARE(asked, perRow);
        grid.setFilter(QStringLiteral("fatura 90"));
        QCOMPARE(grid.kept().size(), 2); // 90 and 900
        // Filtering needs the texts of the 900 rows held. The first row already had its own, so
        // the total is 900 rows' worth and not 901.
        QCOMPARE(asked, 900 * perRow);
        grid.setRows(server, 1000, false);
        QCOMPARE(grid.kept().size(), 11); // and 901 to 909
        // Only the 100 added rows are worked out, and the filter is applied to them without being
        // set again.
        QCOMPARE(asked, 1000 * perRow);
        grid.setFilter(QString());
        QCOMPARE(asked, 1000 * perRow);

        RowList again = _server(1000);
        // The list is as long as before, but its first and last rows differ. The grid must take it
        // as read anew and drop the texts it holds, or the old "Fatura 1" would still be shown.
        again.first().insert(QStringLiteral("Descricao"), QStringLiteral("Fatura lida de novo"));
        again.last().insert(QStringLiteral("Numero_Documento"), QStringLiteral("1000A"));
        grid.setRows(again, 1000, false);
        QCOMPARE(grid.cells(grid.shownRows().first())[0], "Fatura lida de novo");
    }
};

QTEST_GUILESS_MAIN(TestDocumentSearchGrid)
#include "tst_document_search_grid.moc"
