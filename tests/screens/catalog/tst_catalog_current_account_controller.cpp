// The stock-movement panel's data side against the fake back end: what it
// sends and when, the checks that send nothing, and the replies a newer
// search or a clearing drops.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/catalog_current_account_controller.h"
#include "support/task_starter.h"

#include <QTest>

using namespace CatalogFixture;

namespace {

Row _movement(const QString &out)
{
    return Row{{"Entidade", "C1"}, {"Nome", "Café Avenida"}, {"Saida", out}, {"Estado", "A"}, {"Serie", "A"}};
}

} // namespace

// Each test starts with a fresh server and service and builds its own controller through _panel.
// Searches started by setArticle, chooseView, pickDate or dateLeft hand back no task here, so the
// tests poll for their effect with QTRY macros. The task that search() returns goes through
// TestSupport::run instead, which brings it to its end before the next line.
class TestCatalogCurrentAccountController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    std::unique_ptr<CatalogCurrentAccountController> _panel()
    {
        return std::make_unique<CatalogCurrentAccountController>(articles(_service), QDate(2024, 5, 31));
    }

    QList<FakeBackend::Request> _sent() const { return _backend->requestsFor("Catalog.CurrentAccount.Query"); }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        // Listening comes first, because the service is created with the address the server
        // reports.
        QVERIFY(_backend->listenTrusted());
        // A request with no reply of its own gets an answer without rows.
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
    }
    void cleanup()
    {
        // The test's reference to the service goes before the server it talks to. Deleting the
        // server by hand also takes it out of this object's children, so it is not deleted twice.
        _service.reset();
        delete _backend;
    }

    void blankReferenceSendsNothing()
    {
        auto panel = _panel();
        panel->setArticle("   ");
        TestSupport::run(panel->search());
        QCOMPARE(panel->referenceError(), "Referência não indicada.");
        // A request that must not happen cannot be polled for, so the test allows time for a stray
        // one. The check then covers requests of every kind, not just the movement query.
        QTest::qWait(50);
        QVERIFY(_backend->requests().isEmpty());
        QVERIFY(!panel->loading());
        QCOMPARE(panel->shown().columns.first(), "Entidade");
    }

    void openingSearchesTheRange()
    {
        // The two values order differently as text and as numbers: "999" is above "1.234,56" as
        // text, while 1234.56 is above 999 as a number.
        _backend->setReply("Catalog.CurrentAccount.Query", rowsReply({_movement("999"), _movement("1.234,56")}));
        auto panel = _panel();
        // The opening range follows from the fixed day in _panel: three months back from 31 May
        // 2024 lands in February, whose last day that year is the 29th.
        QCOMPARE(panel->start(), "2024-02-29");
        QCOMPARE(panel->end(), "2024-05-31");
        // Setting the article starts the search by itself. The blanks around the code must be gone
        // in both places it is sent, the Referencia field and the Query element.
        panel->setArticle(" CAF001 ");
        QTRY_COMPARE(panel->rows().size(), 2);
        QVERIFY(!panel->loading());
        QCOMPARE(_sent().size(), 1);
        QCOMPARE(sentFields(_sent().first()), (Row{{"Referencia", "CAF001"}, {"Movimento", "conta"},
                                                   {"Inicio", "2024-02-29"}, {"Fim", "2024-05-31"}}));
        QCOMPARE(_sent().first().elementText("Query"), "CAF001");
        // Hidden names stay out; the reply's extra name follows the base.
        const CatalogAccount::Page page = panel->shown();
        QVERIFY(!page.columns.contains("Estado"));
        QCOMPARE(page.columns.last(), "Serie");
        // Descending on a number column: 1.234,56 above 999.
        panel->sortBy("Saida");
        panel->sortBy("Saida");
        QVERIFY(!panel->ascending());
        // The cell holds display text, not the reply's text: the dot between thousands has become
        // a no-break space, so an ordinary space here would not match.
        QCOMPARE(panel->shown().cells.first().at(page.columns.indexOf("Saida")), QStringLiteral("1\u00A0234,56"));
    }

    // Typing only clears; leaving a date field searches when the range changed;
    // a view, a picked date or a new article search at once.
    void triggers()
    {
        auto panel = _panel();
        panel->setArticle("CAF001");
        QTRY_COMPARE(_sent().size(), 1);
        // The first search must be over, so that the unchanged counts below are owed to the typing
        // and not to a search still running.
        QTRY_VERIFY(!panel->loading());
        panel->typeReference("CAF00");
        // The reference has changed but the range has not, so leaving the date sends nothing.
        panel->dateLeft();
        QTest::qWait(100);
        QCOMPARE(_sent().size(), 1);
        panel->typeReference("CAF002");
        panel->typeStart("2024-03-01");
        QTest::qWait(100);
        QCOMPARE(_sent().size(), 1);
        panel->dateLeft();
        // Now the start differs from the range last searched, and the search takes the typed
        // reference along with it.
        QTRY_COMPARE(_sent().size(), 2);
        QCOMPARE(sentFields(_sent().last()).value(u"Inicio"), "2024-03-01");
        QCOMPARE(sentFields(_sent().last()).value(u"Referencia"), "CAF002");
        panel->chooseView("imerla");
        QTRY_COMPARE(_sent().size(), 3);
        QCOMPARE(sentFields(_sent().last()).value(u"Movimento"), "imerla");
        // False picks the end of the range, as the Fim value below shows.
        panel->pickDate(false, QDate(2024, 4, 30));
        QTRY_COMPARE(_sent().size(), 4);
        QCOMPARE(sentFields(_sent().last()).value(u"Fim"), "2024-04-30");
        // A date that is no calendar day sends nothing.
        panel->typeEnd("2024-02-30");
        QCOMPARE(CatalogCurrentAccountController::dateError(panel->end()), "Indique uma data válida (aaaa-mm-dd).");
        panel->dateLeft();
        TestSupport::run(panel->search());
        QTest::qWait(100);
        QCOMPARE(_sent().size(), 4);
    }

    // A reply after the user typed leaves the panel empty and idle; so does
    // a failure after a newer search.
    void lateRepliesDropped()
    {
        auto panel = _panel();
        FakeBackend::Reply slow = rowsReply({_movement("1")});
        slow.delayMs = 300;
        _backend->setReply("Catalog.CurrentAccount.Query", slow);
        panel->setArticle("CAF001");
        QTRY_VERIFY(panel->loading());
        panel->typeReference("CAF0012");
        QVERIFY(!panel->loading());
        // The wait outlasts the 300 ms delay, so an empty panel means the reply was dropped and
        // not that it is still on its way.
        QTest::qWait(600);
        QVERIFY(panel->rows().isEmpty());
        QVERIFY(!panel->loading());
        QVERIFY(panel->error().isEmpty());

        FakeBackend::Reply failing = FakeBackend::drop();
        failing.delayMs = 300;
        _backend->setReply("Catalog.CurrentAccount.Query", failing);
        const auto sentBefore = _sent().size();
        // CAF0012 is still the typed reference, so this search has something to ask for. Its task
        // is kept and not run to the end, which lets the second search overtake it.
        auto older = panel->search();
        QTRY_COMPARE(_sent().size(), sentBefore + 1); // at the server before the reply changes
        _backend->setReply("Catalog.CurrentAccount.Query", rowsReply({_movement("2")}));
        TestSupport::run(panel->search());
        TestSupport::run(std::move(older)); // the older search's failure has come
        QCOMPARE(panel->rows().size(), 1);
        QVERIFY(panel->error().isEmpty());
    }

    void failureShowsItsText()
    {
        // The call itself succeeds here: the failure is an ordinary row with Erro set, whose
        // Erro_Texto must become the error and which must not count as a movement.
        _backend->setReply("Catalog.CurrentAccount.Query",
                           rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Artigo sem movimentos de stock."}}}));
        auto panel = _panel();
        panel->setArticle("CAF001");
        QTRY_VERIFY(!panel->error().isEmpty());
        QCOMPARE(panel->error(), "Artigo sem movimentos de stock.");
        QVERIFY(!panel->loading());
        QVERIFY(panel->rows().isEmpty());
    }

    void pages()
    {
        RowList rows;
        // 23 rows make three pages of 10, 10 and 3, so the last page is only partly filled.
        for (int i = 0; i < 23; ++i)
            rows << _movement(QString::number(i));
        _backend->setReply("Catalog.CurrentAccount.Query", rowsReply(rows));
        auto panel = _panel();
        panel->setArticle("CAF001");
        QTRY_COMPARE(panel->rows().size(), 23);
        QCOMPARE(panel->shown().count, 3);
        panel->nextPage();
        panel->nextPage();
        // This third step starts on the last page, index 2, and must stay there.
        panel->nextPage();
        QCOMPARE(panel->pageIndex(), 2);
        QCOMPARE(panel->shown().cells.size(), 3);
        // A size of -1 puts all rows on one page, and the index returns to 0 because page 2 no
        // longer exists.
        panel->setPerPage(-1);
        QCOMPARE(panel->pageIndex(), 0);
        QCOMPARE(panel->shown().count, 1);
        QCOMPARE(panel->shown().cells.size(), 23);
    }
};

QTEST_MAIN(TestCatalogCurrentAccountController)
#include "tst_catalog_current_account_controller.moc"
