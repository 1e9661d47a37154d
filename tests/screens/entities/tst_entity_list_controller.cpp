// The customers and suppliers list's data side against the fake back end:
// chips, sort columns, and opening an entity with its stale-reply rules.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/entities/entity_list_controller.h"
#include "services/client/brevant_service.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;
using Reply = FakeBackend::Reply;

// Qt has to know these two types as metatypes before they can be columns of a data table, read
// with QFETCH, or taken back out of a recorded signal with value<Row>().
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(EntityResultFilter)

namespace {

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

// Wraps the rows in a successful reply. A delay above 0 holds the reply back, so a test can act
// while the read is still on its way.
Reply _rows(const RowList &rows, int delayMs = 0)
{
    Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

// A template because displayRows() and the index's shown() return views rather than a RowList.
// Only Entidade is read, so a row that carries its code under Codigo alone would come out as an
// empty string.
template<typename Rows> QStringList _codes(const Rows &rows)
{
    QStringList codes;
    for (const Row &row : rows)
        codes << row.value(u"Entidade");
    return codes;
}

// The rows come in no column's order, so every sort has something to move. C1 has no name and C2
// no tax number, to show where empty keys go. C10 against C2 and "Item 10" against "item 2" tell
// number order from plain text order. C1's open mark has a leading blank and must still count as
// open.
const RowList _list{
    Row{{"Entidade", "C10"},
        {"Nome", "Item 10"},
        {"Contribuinte", "3"},
        {"Morada", "Rua B"},
        {"Documento_Aberto", "1"}},
    Row{{"Entidade", "C2"}, {"Nome", "item 2"}, {"Contribuinte", ""}, {"Localidade", "Aveiro"}},
    Row{{"Entidade", "C1"}, {"Nome", ""}, {"Contribuinte", "1"}, {"Documento_Aberto", " 1"}},
    Row{{"Entidade", "C3"}, {"Nome", "Item 1"}, {"Contribuinte", "2"}, {"Morada", "Rua A"}, {"Localidade", "Z"}},
};

// A set large enough for its orders to be built on a worker: the rows of
// `_list` again and again, under codes of their own, so that the keys tie,
// differ in case and accents, and some are empty.
RowList _large(const QString &tag = QStringLiteral("L"))
{
    RowList rows;
    // Above the threshold, so that setRows() takes the worker path, which the four rows of _list
    // do not reach.
    const qsizetype count = EntityListController::ordersOnWorkerFrom + 7;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Row row = _list.at(i % _list.size());
        // Multiplying by a prime and taking the remainder scatters the codes, so sorting by code
        // has real work to do. With a count of 1007, rows 0, 1 and 2 would get L0, L870 and L733.
        // The codes stay distinct as long as the count is not a multiple of 7919.
        row.insert(QStringLiteral("Entidade"), tag + QString::number((i * 7919) % count));
        // Every third row gets an accented name of its own whose number falls as i grows, against
        // the row order. The other rows keep the names of _list, which supplies the ties and the
        // empty ones.
        if (i % 3 == 0)
            row.insert(QStringLiteral("Nome"), QStringLiteral("Ára %1").arg(count - i));
        rows.append(row);
    }
    return rows;
}

} // namespace

// Each test gets a fresh backend and a fresh controller already holding _list, then drives the
// controller through c() and checks displayRows(), the recorded signals and the requests the
// backend received. Tests that overtake an open change _context under the running controller.
class TestEntityListController : public BackendTest {
    Q_OBJECT

    EntityListController::Context _context;
    // Held by pointer so that init() can build a new one for each test and a test can destroy it
    // in the middle of an open.
    std::unique_ptr<EntityListController> _controller;

    EntityListController &c() { return *_controller; }

private Q_SLOTS:
    // Runs once, before the first controller exists. The messages expected in failedOpensSayWhy
    // are the Portuguese texts.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        QVERIFY(startBackend());
        _backend->setDefaultReply(_rows({}));
        _context = {4, 1};
        // The controller gets a function, not a copy of the context, so a test that changes
        // _context is seen the next time the controller asks.
        _controller = std::make_unique<EntityListController>(_service, _session, [this] { return _context; });
        // The total equals the number of rows, so at the start of each test there is nothing more
        // to load.
        c().setRows(_list, 4);
    }

    void cleanup()
    {
        // The controller goes before the backend whose service it was given. Resetting twice does
        // no harm, which matters after the test that has already destroyed it.
        _controller.reset();
        stopBackend();
    }

    void sortsByColumn_data()
    {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("no column keeps the search order") << QStringList{} << QStringList{"C10", "C2", "C1", "C3"};
        // Digits compare as numbers: C10 comes after C3, where plain text order would put it right
        // after C1.
        QTest::newRow("code") << QStringList{"code"} << QStringList{"C1", "C2", "C3", "C10"};
        QTest::newRow("name, empty last") << QStringList{"name"} << QStringList{"C3", "C2", "C10", "C1"};
        // The second tap turns round only the rows that have a name. C1, with none, stays at the
        // end in both directions.
        QTest::newRow("name again reverses, empty still last")
            << QStringList{"name", "name"} << QStringList{"C10", "C2", "C3", "C1"};
        // The descending order reached on name is not carried over to tax: 1, 2, 3, then C2 with
        // no number.
        QTest::newRow("another column sorts ascending")
            << QStringList{"name", "name", "tax"} << QStringList{"C1", "C3", "C10", "C2"};
        // The keys are "Aveiro" for C2, "Rua A Z" for C3 and "Rua B" for C10. C1 has no address
        // and goes last.
        QTest::newRow("address line then locality") << QStringList{"address"} << QStringList{"C2", "C3", "C10", "C1"};
    }
    void sortsByColumn()
    {
        QFETCH(QStringList, taps);
        QFETCH(QStringList, order);
        for (const QString &key : taps)
            c().sortBy(key);
        QCOMPARE(_codes(c().displayRows()), order);
        // The chosen column is the last one tapped, and no value at all when nothing was tapped.
        // Both branches are optionals so that the comparison has one type.
        QCOMPARE(c().sortKey(), taps.isEmpty() ? std::optional<QString>() : std::optional(taps.last()));
    }

    // A large set's orders come from a worker: whatever the column, chip
    // and direction, the rows land in the order the list would have made
    // itself; a sort asked before its order is ready shows the rows as they
    // came, the column still chosen, and changed() brings the order.
    void aSortAskedBeforeItsOrderLandsRight_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("taps");
        QTest::addColumn<EntityResultFilter>("filter");
        QTest::newRow("name") << "name" << 1 << EntityResultFilter::all;
        QTest::newRow("name, descending") << "name" << 2 << EntityResultFilter::all;
        QTest::newRow("address under a chip") << "address" << 1 << EntityResultFilter::open;
        QTest::newRow("tax, descending, under a chip") << "tax" << 2 << EntityResultFilter::open;
        QTest::newRow("code") << "code" << 1 << EntityResultFilter::all;
    }
    void aSortAskedBeforeItsOrderLandsRight()
    {
        QFETCH(QString, column);
        QFETCH(int, taps);
        QFETCH(EntityResultFilter, filter);
        const RowList rows = _large();
        // This index is built and sorted here in the test, so the worker's order is checked
        // against a direct one. That the order itself is right is the concern of sortsByColumn.
        EntityResultIndex index(rows);
        const QStringList expected =
            _codes(index.shown(filter, column, taps == 1, EntityListController::sortFields(column)));
        // An empty column with default fields gives the filtered rows unsorted. The codes are
        // copied out before the temporary index is gone.
        const QStringList asCame = _codes(EntityResultIndex(rows).shown(filter, {}, true, EntitySortFields{}));

        c().setFilter(filter);
        // This set's codes begin with "old", so any of its rows still on show later would fail the
        // comparisons.
        c().setRows(_large(QStringLiteral("old")), int(rows.size())); // overtaken at once
        c().setRows(rows, int(rows.size()));
        QSignalSpy changed(_controller.get(), &EntityListController::changed);
        for (int i = 0; i < taps; ++i)
            c().sortBy(column);
        // Nothing since setRows() has gone back to the event loop. The QTRY_VERIFY below is the
        // first step that lets events through.
        QVERIFY(c().sortPending());
        QCOMPARE(c().sortKey(), std::optional(column));
        QCOMPARE(c().sortAscending(), taps == 1);
        QCOMPARE(_codes(c().displayRows()), asCame);

        QTRY_VERIFY(!c().sortPending());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(_codes(c().displayRows()), expected);
        // The other columns' orders follow, each ready for its tap.
        for (const QString &other : EntityListController::sortKeys()) {
            c().sortBy(other);
            QTRY_VERIFY(!c().sortPending());
        }
        // Relies on the loop having ended on another column, so that this tap starts ascending. If
        // sortKeys() ended with the tested column, the tap would reverse it instead.
        c().sortBy(column);
        if (taps == 2)
            c().sortBy(column);
        QVERIFY(!c().sortPending()); // every order is kept: a tap finds it ready
        QCOMPARE(_codes(c().displayRows()), expected);
    }

    void sortValues()
    {
        const Row row{{"Codigo", " "}, {"Entidade", "E7"},        {"Descricao", "Loja"},   {"Morada1", "Rua A"},
                      {"Numero", "3"}, {"Codigo_Postal", "1000"}, {"Localidade", "Lisboa"}};
        // The blank Codigo does not count as a code, so Entidade is used. In the same way
        // Descricao fills in for the missing Nome, and Morada1 for Morada below.
        QCOMPARE(EntityListController::sortValue(row, "code"), QStringLiteral("E7"));
        QCOMPARE(EntityListController::sortValue(row, "name"), QStringLiteral("Loja"));
        QCOMPARE(EntityListController::sortValue(row, "address"), QStringLiteral("Rua A, 3 1000 Lisboa"));
        QCOMPARE(EntityListController::sortValue(Row{}, "address"), QString());
        // One half missing: no separator left hanging on either side.
        QCOMPARE(EntityListController::sortValue(Row{{"Localidade", " Porto "}}, "address"), QStringLiteral("Porto"));
        QCOMPARE(EntityListController::sortValue(Row{{"Morada", "Rua B"}, {"Morada2", "2 Esq"}}, "address"),
                 QStringLiteral("Rua B, 2 Esq"));
    }

    void chipsFilterLocally()
    {
        QSignalSpy changed(_controller.get(), &EntityListController::changed);
        // Choosing another chip raises this counter by one and choosing the same chip leaves it
        // alone, so only the difference from here is checked.
        const int opens = c().openRequest();
        c().setFilter(EntityResultFilter::open);
        QCOMPARE(_codes(c().displayRows()), (QStringList{"C10", "C1"}));
        QCOMPARE(c().openRequest(), opens + 1);
        QCOMPARE(changed.size(), 1);

        c().setFilter(EntityResultFilter::open); // the chosen chip: nothing
        QCOMPARE(c().openRequest(), opens + 1);
        QCOMPARE(changed.size(), 1);

        c().sortBy("code");
        QCOMPARE(_codes(c().displayRows()), (QStringList{"C1", "C10"}));
        QVERIFY(_backend->requests().isEmpty());

        // The address is kept, not the contents: a rebuilt list would hold equal numbers, and only
        // the same array shows that nothing was redone.
        const quint32 *shown = c().displayRows().numbers().constData();
        const qsizetype changes = changed.size();
        c().setRows(RowList(_list), 4); // the same rows: nothing to redo
        QCOMPARE(c().displayRows().numbers().constData(), shown);
        QCOMPARE(changed.size(), changes);
    }

    void opensTheEntityReadAgain()
    {
        // The matching row comes second and names its code under Codigo, so taking the first row
        // or looking only at Entidade would fail. Telefone is not in _list, which proves that the
        // editor gets the row read from the server.
        _backend->setReply("Entity.Read",
                           _rows({Row{{"Entidade", "C9"}, {"Nome", "Outra"}},
                                  Row{{"Codigo", "C2"}, {"Nome", "Item dois"}, {"Telefone", "22"}}}));
        QSignalSpy editor(_controller.get(), &EntityListController::editorRequested);
        QSignalSpy notice(_controller.get(), &EntityListController::notice);
        QVERIFY(run(c().openEntity(_list[1])).ok());
        QCOMPARE(_backend->requestsFor("Entity.Read").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Read").first().elementText("Query"), QStringLiteral("C2"));
        QCOMPARE(editor.size(), 1);
        QCOMPARE(editor.first().at(0).value<Row>().value(u"Telefone"), QStringLiteral("22"));
        QCOMPARE(editor.first().at(1).toBool(), false);
        QVERIFY(notice.isEmpty());
    }

    void failedOpensSayWhy_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("row without a code")
            << Row{{"Nome", "Sem código"}} << QByteArray() << "A lista não devolveu uma entidade válida." << 0;
        // C20 begins with the C2 that was asked for, so only a match on the whole code rejects it.
        QTest::newRow("other codes") << _list[1] << FakeBackend::rows({Row{{"Entidade", "C20"}}})
                                     << "O servidor não confirmou a leitura da entidade." << 1;
        QTest::newRow("no rows") << _list[1] << FakeBackend::rows({})
                                 << "O servidor não confirmou a leitura da entidade." << 1;
    }
    void failedOpensSayWhy()
    {
        QFETCH(Row, row);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(int, requests);
        if (!reply.isEmpty())
            _backend->setReply("Entity.Read", FakeBackend::ok(reply));
        QSignalSpy editor(_controller.get(), &EntityListController::editorRequested);
        QSignalSpy notice(_controller.get(), &EntityListController::notice);
        // The task ends well even though the open failed. The failure is reported through notice()
        // alone.
        QVERIFY(run(c().openEntity(row)).ok());
        QCOMPARE(_backend->requestsFor("Entity.Read").size(), requests);
        QVERIFY(editor.isEmpty());
        QCOMPARE(notice.size(), 1);
        QCOMPARE(notice.first().first().toString(), message);
    }

    void serverFailureIsANotice()
    {
        _backend->setReply("Entity.Read", Reply{500, FakeBackend::fault("SESSION_INVALID")});
        QSignalSpy notice(_controller.get(), &EntityListController::notice);
        QVERIFY(run(c().openEntity(_list[0])).ok());
        QCOMPARE(notice.size(), 1);
        QVERIFY(!notice.first().first().toString().isEmpty());
    }

    // An open overtaken by a chip change, a reload, a module change or
    // another open ends without a dialog or a notice, even when it fails.
    void overtakenOpensEndSilently_data()
    {
        QTest::addColumn<QString>("overtaker");
        QTest::addColumn<bool>("fails");
        QTest::newRow("chip change") << "chip" << false;
        QTest::newRow("chip change, failing read") << "chip" << true;
        QTest::newRow("reload") << "reload" << false;
        QTest::newRow("module change, failing read") << "module" << true;
    }
    void overtakenOpensEndSilently()
    {
        QFETCH(QString, overtaker);
        QFETCH(bool, fails);
        // The 200 ms leave time for the overtaker to act before the reply or the fault arrives.
        _backend->setReply("Entity.Read",
                           fails ? Reply{500, FakeBackend::fault("SERVICE_ERROR"), 200} : _rows({_list[0]}, 200));
        QSignalSpy editor(_controller.get(), &EntityListController::editorRequested);
        QSignalSpy notice(_controller.get(), &EntityListController::notice);
        QCoro::Task<> open = c().openEntity(_list[0]);
        // The request must have reached the backend first. Otherwise the change could come before
        // the read and nothing would be overtaken.
        QTRY_COMPARE(_backend->requestsFor("Entity.Read").size(), 1);
        // The chip goes through the controller, while the other two only alter what the context
        // function returns. The controller gets no call for them and has to notice the difference
        // itself once the reply is in.
        if (overtaker == u"chip")
            c().setFilter(EntityResultFilter::debt);
        else if (overtaker == u"reload")
            _context.loadGeneration += 1;
        else
            _context.module = 5;
        QVERIFY(run(std::move(open)).ok());
        QVERIFY(editor.isEmpty());
        QVERIFY(notice.isEmpty());
    }

    void twoQuickTapsOpenOnlyTheSecond()
    {
        // The reply echoes the code asked for, and C10 is held back 300 ms, so the first open's
        // answer arrives after the second's.
        _backend->setResponder("Entity.Read", [](const FakeBackend::Request &request) {
            const QString code = request.elementText("Query");
            return _rows({Row{{"Entidade", code}}}, code == u"C10" ? 300 : 0);
        });
        QSignalSpy editor(_controller.get(), &EntityListController::editorRequested);
        QCoro::Task<> first = c().openEntity(_list[0]);
        QCoro::Task<> second = c().openEntity(_list[1]);
        QVERIFY(run(std::move(second)).ok());
        // The late open is run to its end before counting, since an editor it wrongly asked for
        // would otherwise be missed.
        QVERIFY(run(std::move(first)).ok());
        QCOMPARE(editor.size(), 1);
        QCOMPARE(editor.first().first().value<Row>().value(u"Entidade"), QStringLiteral("C2"));
    }

    void openAfterTheListIsGone()
    {
        _backend->setReply("Entity.Read", _rows({_list[0]}, 150));
        QCoro::Task<> open = c().openEntity(_list[0]);
        QTRY_COMPARE(_backend->requestsFor("Entity.Read").size(), 1);
        // Destroys the controller while its read is under way. The open must still come to an end
        // without it.
        _controller.reset();
        QVERIFY(run(std::move(open)).ok());
    }

    void newEntityTemplate()
    {
        QSignalSpy editor(_controller.get(), &EntityListController::editorRequested);
        c().newEntity();
        QCOMPARE(editor.size(), 1);
        const Row record = editor.first().first().value<Row>();
        QCOMPARE(record.value(u"Pais"), QStringLiteral("PT"));
        QCOMPARE(record.value(u"Tipo_Entidade"), QStringLiteral("C"));
        QCOMPARE(record.value(u"Activo"), QStringLiteral("1"));
        QCOMPARE(record.value(u"Privado"), QStringLiteral("0"));
        QCOMPARE(record.value(u"Actividade"), QStringLiteral("00"));
        // True marks a new record; an entity opened from the list passes false here.
        QCOMPARE(editor.first().at(1).toBool(), true);
    }

    void asksForMoreOnlyWhenThereIsMore()
    {
        QSignalSpy more(_controller.get(), &EntityListController::loadMoreRequested);
        c().requestMore(); // 4 of 4
        c().setRows(_list, 9);
        // Five of the nine rows are still to come, so it is the loading state alone that must hold
        // back the next request.
        c().setLoading(true);
        c().requestMore();
        // Covers both refused calls: the one with all rows loaded and the one made during loading.
        QVERIFY(more.isEmpty());
        c().setLoading(false);
        c().requestMore();
        QCOMPARE(more.size(), 1);
    }
};

// The tests need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestEntityListController)
#include "tst_entity_list_controller.moc"
