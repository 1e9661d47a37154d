// The prices panel's data side against the fake back end: the reading and
// its guard, filter and pages, every write proved by the list read again in
// every value sent, and what was typed kept until a write counts as done.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/catalog_prices_controller.h"
#include "services/catalog/catalog_price_rules.h"
#include "services/client/write_outcome.h"
#include "widgets/dialogs.h"

#include <QTest>

using namespace CatalogFixture;

namespace {

// Builds a price row the way the list returns it. The stamp in Data is derived from the start, so
// _line("Q", "1", ...) carries "S-1", the value the delete test expects to see sent. Rows with the
// same start share a stamp whatever their price.
Row _line(const QString &type, const QString &start, const QString &price, const QString &dia = {})
{
    return Row{{"Tipo", type},          {"Descricao", "Preço"}, {"Inicio", start},   {"Fim", "99"},
               {"Preco_Venda", price},  {"Desconto", "0"},      {"Data_Inicio", ""}, {"Data_Fim", ""},
               {"Dia", dia},            {"Data", "S-" + start}};
}

// A closed-box line with its period, as the list holds it and as the
// editor gives it back when changing it.
Row _boxed(const QString &price, const QString &end)
{
    // The stamp is "S-C" for every price and end date, so rows built here with different values
    // still stand for one and the same line.
    return Row{{"Tipo", "C"},     {"Inicio", "0"},           {"Fim", "0"},         {"Preco_Venda", price},
               {"Desconto", "0"}, {"Data_Inicio", "2026-01-01"}, {"Data_Fim", end}, {"Dia", ""},
               {"Data", "S-C"}};
}

} // namespace

// QFETCH and addColumn pass values through QVariant, which has to know this enum as a metatype.
// The macro must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

class TestCatalogPricesController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<ScriptedDialogs> _dialogs;
    std::optional<Row> _editorResult;
    // What the editor was opened with as typed before, at each opening.
    QList<std::optional<Row>> _editorTyped;

    // A new panel without a reference. Its editor is a coroutine that shows nothing: it notes the
    // typed values it was handed and answers with _editorResult, ignoring the line and the list.
    // It captures this, so the panel must not outlive the test object.
    std::unique_ptr<CatalogPricesController> _panel()
    {
        return std::make_unique<CatalogPricesController>(
            articles(_service),
            [this](std::optional<Row>, RowList, std::optional<Row> typed) -> QCoro::Task<std::optional<Row>> {
                _editorTyped.append(typed);
                co_return std::optional<Row>(_editorResult); // a copy: a member handed on is moved from
            });
    }

    // Gives a panel that has already read the given lines. Setting the reference starts the
    // reading. The reply stays in force for later readings until a test replaces it.
    std::unique_ptr<CatalogPricesController> _loaded(const RowList &lines)
    {
        _backend->setReply("Catalog.Price.Query", rowsReply(lines));
        auto panel = _panel();
        // The blanks around the reference are deliberate: readingSendsTheReference expects a bare
        // "CAF001" to be sent.
        panel->setReference(" CAF001 ");
        // QVERIFY cannot be used in a function that returns a value, so a timeout only warns and
        // the test's own checks then fail.
        if (!QTest::qWaitFor([&panel] { return !panel->busy(); }, TestSupport::waitLimitMs))
            qWarning("the reading did not end");
        // Forgets the first reading, so the request counts in the tests start at zero.
        _backend->clearRequests();
        return panel;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so replies, requests and
    // scripted answers do not carry over.
    void init()
    {
        _backend = new FakeBackend(this);
        // Listening comes first because the service is created with the back end's address. If
        // this check fails, Qt Test skips the test function.
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _dialogs = std::make_shared<ScriptedDialogs>();
        // The test keeps its own pointer as well, to script answers and to read what was asked.
        Dialogs::setInstance(_dialogs);
    }
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        // The service goes before the back end it talks to. Deleting the back end by hand also
        // takes it off its parent's child list, so it is not deleted a second time.
        _service.reset();
        delete _backend;
    }

    void blankReferenceSendsNothing()
    {
        auto panel = _panel();
        panel->setReference("   ");
        QVERIFY(!TestSupport::run(panel->refresh()).value.value());
        // The editor would answer with a complete line, so an empty request list shows that the
        // blank reference is what stops the write.
        _editorResult = _line("Q", "1", "1");
        TestSupport::run(panel->edit(std::nullopt));
        // Leaves time for a request sent late through the event loop to arrive before the list is
        // checked.
        QTest::qWait(50);
        QVERIFY(_backend->requests().isEmpty());
    }

    void readingSendsTheReference()
    {
        // The price is given as "1,5" and must be shown with two decimals as "1,50"; type "Q" is
        // shown as "Qty".
        auto panel = _loaded({_line("Q", "1", "1,5")});
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(CatalogPricesController::cells(panel->rows().first()).mid(0, 5),
                 (QStringList{"Qty", "Preço", "1", "99", "1,50"}));
        QVERIFY(TestSupport::run(panel->refresh()).value.value());
        const auto reads = _backend->requestsFor("Catalog.Price.Query");
        QCOMPARE(reads.size(), 1);
        // Compares the whole row, so any further field sent with the reading would fail here.
        QCOMPARE(sentFields(reads.first()), (Row{{"Referencia", "CAF001"}}));
        QCOMPARE(reads.first().elementText("Query"), "CAF001");
    }

    void filterAndPages_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("nextClicks");
        QTest::addColumn<int>("shownPage");
        QTest::addColumn<int>("shownRows");
        QTest::addColumn<bool>("hasNext");
        // The 23 lines make pages of 10, 10 and 3. Pages count from 0, so five clicks on next must
        // stop at page 2 with 3 rows.
        QTest::newRow("three pages, last of 3") << "" << 10 << 5 << 2 << 3 << false;
        // Page size 0 means no paging: all 23 rows on page 0, and next has nowhere to go.
        QTest::newRow("all on one page") << "" << 0 << 1 << 0 << 23 << false;
        // No row holds the word "happy", only the type "H", so the search has to look at the text
        // shown for a type. It finds the three H lines.
        QTest::newRow("happy finds H") << "happy" << 10 << 0 << 0 << 3 << false;
        // Only the line with days "1;5" matches, so each day in the list is searched by its name,
        // and upper or lower case makes no difference.
        QTest::newRow("sexta finds day 5") << "SEXTA" << 10 << 0 << 0 << 1 << false;
        // Twenty lines cost 12,50 and still none is found.
        QTest::newRow("prices are not searched") << "12,50" << 10 << 0 << 0 << 0 << false;
    }
    void filterAndPages()
    {
        QFETCH(QString, search);
        QFETCH(int, pageSize);
        QFETCH(int, nextClicks);
        QFETCH(int, shownPage);
        QFETCH(int, shownRows);
        QFETCH(bool, hasNext);
        RowList lines;
        for (int i = 0; i < 20; ++i)
            lines << _line("Q", QString::number(i + 1), "12,50");
        lines << _line("H", "16:00", "1", "1;5") << _line("H", "18:00", "1", "2") << _line("H", "20:00", "1", "");
        auto panel = _loaded(lines);
        panel->setSearch(search);
        panel->setPageSize(pageSize);
        for (int i = 0; i < nextClicks; ++i)
            panel->nextPage();
        QCOMPARE(panel->pages().shown, shownPage);
        QCOMPARE(panel->pageRows().size(), shownRows);
        QCOMPARE(panel->pages().hasNext(), hasNext);
    }

    void emptyListHasOnePage()
    {
        // With no rows there is still page 0, with no page before or after it.
        auto panel = _loaded({});
        QCOMPARE(panel->pages().shown, 0);
        QVERIFY(!panel->pages().hasPrevious() && !panel->pages().hasNext());
    }

    // A write, then the list the server holds afterwards. A new line is
    // judged against the list read as it starts.
    void writes_data()
    {
        QTest::addColumn<QString>("operation"); // add, change, delete
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("rowsAfter");
        // Price list requests after the first load. An add reads before and after its write, so 2,
        // or 1 when the write fails; a change or delete reads only afterwards, so 1, or 0 when a
        // delete fails.
        QTest::addColumn<int>("reads");
        const RowList before{_line("Q", "1", "12.5")};
        QTest::newRow("add confirmed") << "add" << "Catalog.Price.Create" << false
                                       << RowList{_line("Q", "1", "12.5"), _line("Q", "51", "10")} << "" << 2 << 2;
        QTest::newRow("add not in the list") << "add" << "Catalog.Price.Create" << false << before
                                             << "A gravação não foi confirmada pelo servidor." << 1 << 2;
        // Another user's line from 51 units at another price is not this one.
        QTest::newRow("add, another price from that start")
            << "add" << "Catalog.Price.Create" << false << RowList{_line("Q", "1", "12.5"), _line("Q", "51", "1.80")}
            << "A gravação não foi confirmada pelo servidor." << 2 << 2;
        // The empty list set for afterwards must not be fetched: the one row left comes from the
        // reading made before the write.
        QTest::newRow("add fails, no re-read") << "add" << "Catalog.Price.Create" << true << RowList{}
                                               << "Sem espaço" << 1 << 1;
        // Sent as 12.5 and read back as 12.50: prices are compared as numbers, not as text.
        QTest::newRow("change read back as 12.50") << "change" << "Catalog.Price.Update" << false
                                                   << RowList{_line("Q", "1", "12.50")} << "" << 1 << 1;
        // The line is there with the wrong price, which gives the message about the change. A line
        // that is gone, as in the next row, gives the one about the save.
        QTest::newRow("change read back with another price")
            << "change" << "Catalog.Price.Update" << false << RowList{_line("Q", "1", "13")}
            << "A alteração não foi confirmada pelo servidor." << 1 << 1;
        QTest::newRow("change line gone") << "change" << "Catalog.Price.Update" << false << RowList{}
                                          << "A gravação não foi confirmada pelo servidor." << 0 << 1;
        QTest::newRow("delete confirmed") << "delete" << "Catalog.Price.Delete" << false << RowList{} << "" << 0 << 1;
        // The delete was answered without an error, but the line is still in the list, so the list
        // decides and the row stays.
        QTest::newRow("delete still listed") << "delete" << "Catalog.Price.Delete" << false << before
                                             << "A eliminação não foi confirmada pelo servidor." << 1 << 1;
        QTest::newRow("delete fails, no re-read") << "delete" << "Catalog.Price.Delete" << true << RowList{}
                                                  << "Sem espaço" << 1 << 0;
    }
    void writes()
    {
        QFETCH(QString, operation);
        QFETCH(QString, action);
        QFETCH(bool, writeFails);
        QFETCH(RowList, after);
        QFETCH(QString, error);
        QFETCH(int, rowsAfter);
        QFETCH(int, reads);
        const Row existing = _line("Q", "1", "12.5");
        auto panel = _loaded({existing});
        // A refused write is an ordinary reply whose row carries Erro and Erro_Texto; that text
        // must reach the panel's error unchanged.
        _backend->setReply(action, writeFails ? rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Sem espaço"}}})
                                              : rowsReply({}));
        // The queued reply serves the reading before the add, and the standing reply set next
        // serves the one after it. Changes and deletes have no reading before the write, so
        // nothing is queued for them.
        if (operation == u"add")
            _backend->enqueue("Catalog.Price.Query", rowsReply({existing}));
        _backend->setReply("Catalog.Price.Query", rowsReply(after));
        if (operation == u"add") {
            // A new line has no Data stamp yet, whereas the change below hands back the stamp of
            // the line it edits.
            _editorResult = Row{{"Tipo", "Q"},      {"Inicio", "51"},    {"Fim", "99"},     {"Preco_Venda", "10"},
                                {"Desconto", "0"},  {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""}};
            TestSupport::run(panel->edit(std::nullopt));
        } else if (operation == u"change") {
            _editorResult = Row{{"Tipo", "Q"},      {"Inicio", "1"},     {"Fim", "99"},     {"Preco_Venda", "12.5"},
                                {"Desconto", "0"},  {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""},
                                {"Data", "S-1"}};
            TestSupport::run(panel->edit(existing));
        } else {
            TestSupport::run(panel->remove(existing));
            QCOMPARE(_dialogs->asked().first().text, "Eliminar este preço?");
        }
        const auto writesSent = _backend->requestsFor(action);
        QCOMPARE(writesSent.size(), 1);
        QCOMPARE(sentFields(writesSent.first()).value(u"Referencia"), "CAF001");
        // A delete names its line by reference, type, start and stamp alone; the whole row is
        // compared, so a price sent along would fail.
        if (operation == u"delete")
            QCOMPARE(sentFields(writesSent.first()), (Row{{"Referencia", "CAF001"}, {"Tipo", "Q"}, {"Inicio", "1"},
                                                         {"Data", "S-1"}}));
        QCOMPARE(_backend->requestsFor("Catalog.Price.Query").size(), reads);
        QCOMPARE(panel->error(), error);
        QCOMPARE(panel->rows().size(), rowsAfter);
        // Holds for the failing rows too: busy must be cleared whichever way a write ends.
        QVERIFY(!panel->busy());
    }

    // A change of a closed-box line whose answer is lost, judged by the list
    // read again on every value sent: the price, and the end date emptied.
    void lostChangeIsJudgedOnEveryValue_data()
    {
        QTest::addColumn<Row>("held");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        using R = WriteOutcomes::Reread;
        // The line starts at 1.20 ending 2026-06-30, and 1.5 with no end date is sent. Finding
        // 1.50 and no end date means both values held.
        QTest::newRow("both held, the price as 1.50") << _boxed("1.50", "") << R::shown;
        // Both old values are still there, so the change plainly did not take.
        QTest::newRow("neither held") << _boxed("1.20", "2026-06-30") << R::notShown;
        // One value as sent and one as before proves neither outcome, so the result is unclear;
        // the next row is the same the other way round.
        QTest::newRow("the price held, the end date not cleared") << _boxed("1.5", "2026-06-30") << R::unclear;
        QTest::newRow("the end date cleared, another price") << _boxed("1.80", "") << R::unclear;
        // A field absent from the reading is not taken as an emptied one, so even with the right
        // price the outcome stays unclear.
        Row undated = _boxed("1.5", "");
        undated.remove(u"Data_Fim");
        QTest::newRow("the read lacks the end date") << undated << R::unclear;
    }
    void lostChangeIsJudgedOnEveryValue()
    {
        QFETCH(Row, held);
        QFETCH(WriteOutcomes::Reread, found);
        const Row line = _boxed("1.20", "2026-06-30");
        auto panel = _loaded({line});
        // The update reaches the back end but gets no answer, so only the list read again can tell
        // what happened.
        _backend->setReply("Catalog.Price.Update", FakeBackend::drop());
        _backend->setReply("Catalog.Price.Query", rowsReply({held}));
        _editorResult = _boxed("1.5", "");
        TestSupport::run(panel->edit(line));
        // The emptied end date goes as an empty element, so that the server clears it.
        const Row sent = sentFields(_backend->requestsFor("Catalog.Price.Update").first());
        // Presence is checked by itself, because in Qt a null QString equals an empty one and the
        // comparison below cannot tell them apart.
        QVERIFY(sent.contains(u"Data_Fim"));
        QCOMPARE(sent.value(u"Data_Fim"), QString());
        QCOMPARE(sent.value(u"Data"), "S-C");
        QCOMPARE(panel->error(), WriteOutcomes::rereadText(found));
        // Not done: the editor opens again with what was typed.
        QCOMPARE(panel->typed(CatalogPrice::key(line)).has_value(), found != WriteOutcomes::Reread::shown);
        // The second opening is cancelled and the record emptied, so what follows sees just what
        // this opening was handed.
        _editorResult.reset();
        _editorTyped.clear();
        TestSupport::run(panel->edit(line));
        QCOMPARE(_editorTyped.size(), 1);
        QCOMPARE(_editorTyped.first().has_value(), found != WriteOutcomes::Reread::shown);
        if (found != WriteOutcomes::Reread::shown)
            QCOMPARE(_editorTyped.first().value_or(Row()), _boxed("1.5", ""));
    }

    // A new line whose answer is lost: another user's line of that type and
    // start never passes for it, and what was typed stays for the next
    // "NOVO" until a write of it counts as done.
    void lostAddKeepsWhatWasTyped()
    {
        auto panel = _loaded({});
        const Row typed{{"Tipo", "Q"},     {"Inicio", "10"},    {"Fim", "50"},     {"Preco_Venda", "1.5"},
                        {"Desconto", "0"}, {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""}};
        // Same type, start and end as the typed line, with only the price and stamp different: the
        // closest another line comes to passing for it.
        Row theirs = typed;
        theirs.insert("Preco_Venda", "1.80");
        theirs.insert("Data", "S-9");
        _backend->setReply("Catalog.Price.Create", FakeBackend::drop());
        // The list is empty before the add, so their line turns up between the two readings just
        // as the new one would.
        _backend->enqueue("Catalog.Price.Query", rowsReply({}));
        _backend->setReply("Catalog.Price.Query", rowsReply({theirs}));
        _editorResult = typed;
        TestSupport::run(panel->edit(std::nullopt));
        // Unclear rather than not shown: a line from that start did appear, but at 1.80 instead of
        // 1.5.
        QCOMPARE(panel->error(), WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear));
        QCOMPARE(panel->typed().value_or(Row()), typed);
        // Another line's editor does not get it (and, cancelled, keeps it).
        _editorResult.reset();
        // Typed values are kept per line: typed() without a key holds those of a new line, so
        // opening an existing one gets none.
        TestSupport::run(panel->edit(theirs));
        QVERIFY(!_editorTyped.last());
        QCOMPARE(panel->typed().value_or(Row()), typed);
        // "NOVO" again: the editor opens with it, and once the list bears
        // the line out it is gone.
        Row ours = typed;
        // Differs from what was typed only by the stamp, which must not count against the match.
        ours.insert("Data", "S-10");
        _backend->setReply("Catalog.Price.Create", rowsReply({}));
        _backend->enqueue("Catalog.Price.Query", rowsReply({}));
        _backend->setReply("Catalog.Price.Query", rowsReply({ours}));
        _editorResult = typed;
        TestSupport::run(panel->edit(std::nullopt));
        QCOMPARE(_editorTyped.last().value_or(Row()), typed);
        QCOMPARE(panel->error(), QString());
        QVERIFY(!panel->typed());
    }

    void cancelledEditorAndDeleteSendNothing()
    {
        auto panel = _loaded({_line("Q", "1", "1")});
        _editorResult.reset();
        TestSupport::run(panel->edit(std::nullopt));
        _dialogs->setNextAnswer(false);
        TestSupport::run(panel->remove(panel->rows().first()));
        // Not even a price reading is sent, so the list read before an add has to wait until the
        // editor gives back a line.
        QVERIFY(_backend->requests().isEmpty());
    }

    void failedReadingKeepsTheRows()
    {
        auto panel = _loaded({_line("Q", "1", "1")});
        // Replaces the reply left by _loaded, so the refresh loses its answer; it must report
        // false and set an error while the old row stays.
        _backend->setReply("Catalog.Price.Query", FakeBackend::drop());
        QVERIFY(!TestSupport::run(panel->refresh()).value.value());
        QCOMPARE(panel->rows().size(), 1);
        QVERIFY(!panel->error().isEmpty());
    }

    void replyForAnOlderReferenceDropped()
    {
        auto panel = _loaded({});
        FakeBackend::Reply slow = rowsReply({_line("Q", "1", "1")});
        slow.delayMs = 300;
        _backend->setReply("Catalog.Price.Query", slow);
        panel->setReference("OLD");
        // The request for OLD must have arrived before the reply is replaced, or it would be
        // answered with the rows meant for NEW.
        QTRY_COMPARE(_backend->requestsFor("Catalog.Price.Query").size(), 1);
        _backend->setReply("Catalog.Price.Query", rowsReply({_line("B", "1", "2"), _line("B", "11", "2")}));
        panel->setReference("NEW");
        QTRY_VERIFY_WITH_TIMEOUT(_backend->requestsFor("Catalog.Price.Query").size() == 2, TestSupport::waitLimitMs);
        // Outlasts the 300 ms delay, so the late answer for OLD has had its chance to overwrite
        // the rows.
        QTest::qWait(600);
        // OLD would leave one Q line and NEW leaves two B lines, so count and type both tell whose
        // answer is shown.
        QCOMPARE(panel->rows().size(), 2);
        QCOMPARE(panel->rows().first().value(u"Tipo"), "B");
    }
};

// Supplies main() with an application object, whose event loop the waits and network replies need.
// The moc output is included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCatalogPricesController)
#include "tst_catalog_prices_controller.moc"
