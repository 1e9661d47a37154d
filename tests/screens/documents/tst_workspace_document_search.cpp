// The document search's flows against the fake back end: the criteria a
// search freezes and sends, and further pages loaded in order on demand.
#include "../workspace/workspace_fixture.h"

#include "screens/documents/workspace_document_search.h"
#include "screens/workspace/workspace_filters.h"
#include "services/workspace/workspace_modules.h"
#include "services/client/brevant_exception.h"
#include "texts/pos_locale_controller.h"

#include <QDate>

// QTest::addColumn needs the type known to Qt's meta-type system; currency_data() has a column of
// this type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RowList)

using namespace WorkspaceTest;
using TestSupport::run;

namespace {

// A server holding `total` documents, served `size` a page; Total on every
// page's first row; pages past `emptyFrom` come back empty.
Reply _page(const FakeBackend::Request &request, int total, int size, int emptyFrom)
{
    // Counts from 0, while the documents are numbered from 1: with 120 documents at 40 a page,
    // page 2 runs i from 80 to 119 and gives documents 81 to 120.
    const int page = request.elementText("Page").toInt();
    RowList rows;
    // The test on emptyFrom does not change within the loop: a page is either served in full or
    // left empty, and an empty one carries no Total either.
    for (int i = page * size; page < emptyFrom && i < qMin(total, (page + 1) * size); ++i)
        rows << Row{{"Documento", QString::number(i + 1)}};
    if (!rows.isEmpty())
        rows.first().insert("Total", QString::number(total));
    return rowsReply(rows);
}

} // namespace

// The back end and the controller c() come from the fixture; the search under test is built anew
// for each test and each data row.
class TestWorkspaceDocumentSearch : public Fixture {
    Q_OBJECT

    std::unique_ptr<WorkspaceDocumentSearch> _search;

    // The numbers are captured by copy, because the responder runs long after this call has
    // returned. The default emptyFrom lies far beyond the pages these tests ask for, so it empties
    // none of them.
    void _serve(int total, int size, int emptyFrom = 1000000)
    {
        _backend->setResponder("Document.Search", [=](const FakeBackend::Request &request) {
            return _page(request, total, size, emptyFrom);
        });
    }

    // Repeated pages are kept, so the list shows both the order of the requests and whether a page
    // was asked for twice.
    QList<int> _pagesAsked() const
    {
        QList<int> pages;
        for (const auto &request : _backend->requestsFor("Document.Search"))
            pages << request.elementText("Page").toInt();
        return pages;
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        setUpWorkspace();
        // The search works on the fixture's controller, so the workspace has to be set up first.
        // Waiting for the loading to end lets each test start from a settled module.
        _search = std::make_unique<WorkspaceDocumentSearch>(c());
        c().selectModule(WorkspaceModules::documentSearch);
        QTRY_VERIFY(!c().loading());
    }

    void cleanup()
    {
        // Released before the workspace is torn down, since it was built on that workspace's
        // controller.
        _search.reset();
        tearDownWorkspace();
    }

    // fields: Entidade Inicio Fim Tipo_Documento Numero_Documento Moeda, or
    // empty when nothing may be sent.
    void criteria_data()
    {
        // datesAfter is what the two date inputs must hold after the search, which differs from
        // the dates sent when a number is searched.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("datesAfter");
        // With a number, the typed range gives way to 1900 to 2099 and the other criteria to "%".
        // That is why the unreadable end date "x" neither stops the search nor gets changed.
        QTest::newRow("a number searches everywhere, dates untouched")
            << " 123 "
            << "2024-05-10"
            << "x"
            << "123" << QStringList{"%", "1900-01-01", "2099-12-31", "%", "123", "%"} << QStringList{"2024-05-10", "x"};
        QTest::newRow("swapped dates come back in order")
            << ""
            << "2024-05-10"
            << "2024-01-01"
            << "" << QStringList{"C1", "2024-01-01", "2024-05-10", "FT", "%", "EUR"}
            << QStringList{"2024-01-01", "2024-05-10"};
        // 2024 is a leap year, so 29 February is a real day; the row for 30 February below is the
        // counterpart.
        QTest::newRow("blank-padded dates reformatted")
            << ""
            << " 2024-01-01 "
            << "2024-02-29"
            << "" << QStringList{"C1", "2024-01-01", "2024-02-29", "FT", "%", "EUR"}
            << QStringList{"2024-01-01", "2024-02-29"};
        QTest::newRow("no such day sends nothing") << ""
                                                   << "2024-02-30"
                                                   << "2024-05-01"
                                                   << "" << QStringList{} << QStringList{"2024-02-30", "2024-05-01"};
        QTest::newRow("a letter after the date sends nothing")
            << ""
            << "2024-01-01"
            << "2024-05-01a"
            << "" << QStringList{} << QStringList{"2024-01-01", "2024-05-01a"};
    }

    void criteria()
    {
        QFETCH(QString, number);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, datesAfter);
        _serve(3, 50);
        // The currency is not set, so the EUR expected in the data rows is the filters' own
        // starting value. The type is padded with blanks and must be sent as "FT".
        WorkspaceFilters::DocumentSearchFilters filters;
        filters.startDate = start;
        filters.endDate = end;
        filters.entity = "C1";
        filters.documentType = " FT ";
        c().filters().setDocumentSearchFilters(filters);
        c().setSearchText(number, false);
        // The task also ends well when the dates are refused. The refusal shows in the
        // controller's error, in the absence of a request and in the search not being marked as
        // run.
        QVERIFY(run(_search->search()).ok());

        const auto sent = _backend->requestsFor("Document.Search");
        if (fields.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(c().error().value_or(""), "Indique datas válidas (aaaa-mm-dd).");
            QVERIFY(!c().filters().documentSearchRun());
        } else {
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().elementText("Query"), query);
            // The criteria are read from the request's "xml" part, whereas the typed number is
            // also sent beside it as Query.
            const Row row = sent.first().children("xml");
            QStringList values;
            for (const char16_t *key :
                 {u"Entidade", u"Inicio", u"Fim", u"Tipo_Documento", u"Numero_Documento", u"Moeda"})
                values << row.value(key);
            QCOMPARE(values, fields);
            QCOMPARE(c().rows().size(), 3);
        }
        const auto &after = c().filters().documentSearchFilters();
        QCOMPARE((QStringList{after.startDate, after.endDate}), datesAfter);
    }

    // Each search of one visit sends what the inputs show at that moment,
    // the grid holds that search's documents, and a blank number leaves the
    // dates the user typed (reordered) in the inputs.
    void everySearchOfAVisitSendsTheInputsOfItsOwn()
    {
        // Echoes the entity and number it was sent as the document's key, so the row in the grid
        // tells which search filled it, for example "C2/%".
        _backend->setResponder("Document.Search", [](const FakeBackend::Request &request) {
            const Row sent = request.children("xml");
            return rowsReply({Row{{"Documento", sent.value(u"Entidade") + "/" + sent.value(u"Numero_Documento")},
                                  {"Total", "1"}}});
        });
        // The index counts the searches of this test from 0, so 1 is the second one.
        const auto fieldsSent = [this](int index) {
            const Row row = _backend->requestsFor("Document.Search").at(index).children("xml");
            QStringList values;
            for (const char16_t *key :
                 {u"Entidade", u"Inicio", u"Fim", u"Tipo_Documento", u"Numero_Documento", u"Moeda"})
                values << row.value(key);
            return values;
        };
        WorkspaceFilters::DocumentSearchFilters filters;
        filters.startDate = "2024-01-01";
        filters.endDate = "2024-03-31";
        filters.entity = "C1";
        filters.documentType = "FT";
        filters.currency = "EUR";
        c().filters().setDocumentSearchFilters(filters);
        QVERIFY(run(_search->search()).ok());

        // Every field differs from the first search and the dates are reversed, so a value left
        // over from before would show in the comparison.
        filters.startDate = "2024-09-30";
        filters.endDate = "2024-06-01";
        filters.entity = "C2";
        filters.documentType = "NC";
        filters.currency = "USD";
        c().filters().setDocumentSearchFilters(filters);
        QVERIFY(run(_search->search()).ok());
        QCOMPARE(fieldsSent(1), (QStringList{"C2", "2024-06-01", "2024-09-30", "NC", "%", "USD"}));
        QCOMPARE(c().rows().size(), 1);
        QCOMPARE(c().rows().first().value(u"Documento"), "C2/%");

        // A number, then no number again: the dates come from the inputs,
        // not from the number's search.
        c().setSearchText("77", false);
        QVERIFY(run(_search->search()).ok());
        QCOMPARE(c().rows().first().value(u"Documento"), "%/77");
        QCOMPARE(_backend->requestsFor("Document.Search").at(2).elementText("Query"), "77");
        c().setSearchText("", false);
        QVERIFY(run(_search->search()).ok());
        // The number's search sent "%" and the wide date range but left the inputs alone, so this
        // one again sends C2, NC and USD with the dates in order.
        QCOMPARE(fieldsSent(3), (QStringList{"C2", "2024-06-01", "2024-09-30", "NC", "%", "USD"}));
        QCOMPARE(_backend->requestsFor("Document.Search").at(3).elementText("Query"), "");
        QCOMPARE(c().rows().first().value(u"Documento"), "C2/%");
        const auto &after = c().filters().documentSearchFilters();
        QCOMPARE((QStringList{after.startDate, after.endDate}), (QStringList{"2024-06-01", "2024-09-30"}));
    }

    void currency_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("firstTime");
        QTest::addColumn<QString>("chosen");
        // The code may come under Moeda, Codigo or Code. The default flag is read without regard
        // to case or surrounding blanks, so " True " marks USD, while "0" in the other list marks
        // nothing.
        const RowList withDefault{Row{{"Moeda", "EUR"}}, Row{{"Codigo", "USD"}, {"Predefinida", " True "}},
                                  Row{{"Code", "GBP"}}};
        const RowList noEuro{Row{{"Moeda", "USD"}}, Row{{"Moeda", "GBP"}, {"Predefinida", "0"}}};
        // On the first visit the marked default wins although EUR is on offer. On later visits the
        // user's choice stays, be it "%" for all, and the default returns only when that choice is
        // no longer offered, as with CHF.
        QTest::newRow("first time: the default over the current") << withDefault << "EUR" << true << "USD";
        QTest::newRow("later: the current while offered") << withDefault << "GBP" << false << "GBP";
        QTest::newRow("later: all stays") << withDefault << "%" << false << "%";
        QTest::newRow("later: gone, the default") << withDefault << "CHF" << false << "USD";
        // Without a default the order is the current currency if offered, then EUR if offered,
        // then "%". Here EUR is current but the list holds only USD and GBP, so all three steps
        // are passed through.
        QTest::newRow("no default, no EUR: all") << noEuro << "EUR" << true << "%";
        QTest::newRow("no default: the current offered") << noEuro << "GBP" << true << "GBP";
        QTest::newRow("no default: EUR offered") << RowList{Row{{"Moeda", "EUR"}}} << "CHF" << true << "EUR";
    }

    void currency()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, current);
        QFETCH(bool, firstTime);
        QFETCH(QString, chosen);
        QCOMPARE(WorkspaceDocumentSearch::chooseCurrency(rows, current, firstTime), chosen);
    }

    // "1" and "true" both mark a default. Two marked rows raise an exception instead of letting
    // the first one win.
    void twoDefaultCurrenciesFail()
    {
        QVERIFY_THROWS_EXCEPTION(
            BrevantException,
            WorkspaceDocumentSearch::chooseCurrency(
                {Row{{"Moeda", "EUR"}, {"Predefinida", "1"}}, Row{{"Moeda", "USD"}, {"Predefinida", "true"}}}, "EUR",
                true));
    }

    // The lookups the server does not know under the module's name are asked
    // again as plain lookups; a header without text shows the company in bold.
    void preparationReadsTheListsAndTheHeader()
    {
        // This fault code makes the preparation ask Lookup.Currency next. The document types are
        // answered under the module's name, so their plain lookup must stay unasked, as the last
        // check confirms.
        _backend->setReply("Document.Search.Lookup.Currency", faultReply("ACTION_UNKNOWN"));
        _backend->setReply(
            "Lookup.Currency",
            rowsReply({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}, Row{{"Moeda", "USD"}, {"Predefinida", "1"}}}));
        _backend->setReply("Document.Search.Lookup.DocumentType",
                           rowsReply({Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}}));
        _backend->setReply("Document.Search.Entity.Query", rowsReply({Row{{"Entidade", "C1"}, {"Nome", "Padaria"}}}));
        _backend->setReply("Company.Header", rowsReply({Row{{"Cabecalho", " "}}}));
        QVERIFY(run(_search->prepare()).ok());
        QVERIFY(!c().error());
        QVERIFY(_search->prepared() && !_search->preparing());
        QCOMPARE(_search->currencies(), (QList<LookupEntry>{{"EUR", "Euro"}, {"USD", "Sem descrição"}}));
        QCOMPARE(_search->documentTypes(), (QList<LookupEntry>{{"FT", "Fatura"}}));
        QCOMPARE(_search->customers(), (QList<LookupEntry>{{"C1", "Padaria"}}));
        QCOMPARE(c().filters().documentSearchFilters().currency, "USD");
        // The company's name is escaped before it goes between the tags, because the header is
        // rich text and a name may hold characters such as "&".
        QCOMPARE(_search->companyHeader().value_or(""), "<strong>" + session.descricao.toHtmlEscaped() + "</strong>");
        QCOMPARE(_backend->requestsFor("Document.Search.Entity.Query").first().children("xml").value(u"Limite"),
                 "1000");
        QVERIFY(_backend->requestsFor("Lookup.DocumentType").isEmpty());
    }

    void aFailedPreparationKeepsWhatItHad()
    {
        _backend->setReply("Company.Header", faultReply("Empresa bloqueada"));
        // The fault does not fail the task; it appears as the controller's error. One failed reply
        // is enough to leave the search unprepared, with the currency in the filters as it was.
        QVERIFY(run(_search->prepare()).ok());
        QVERIFY(c().error());
        QVERIFY(!_search->prepared() && !_search->preparing());
        QVERIFY(!_search->companyHeader());
        QCOMPARE(c().filters().documentSearchFilters().currency, "EUR");
    }

    void furtherPagesLoadInOrderUntilTheWantedCount()
    {
        _serve(120, 40);
        QVERIFY(run(_search->search()).ok());
        QCOMPARE(c().rows().size(), 40);
        QCOMPARE(c().total(), 120);
        // 40 rows are held and 60 wanted, so one more page is loaded. Pages come whole, which
        // makes 80 and not 60.
        const auto some = run(_search->requireRows(60));
        QVERIFY(some.ok() && *some.value);
        QCOMPARE(c().rows().size(), 80);
        // Zero asks for every row: the loop goes on until the 120 of the total are held.
        const auto all = run(_search->requireRows(0));
        QVERIFY(all.ok() && *all.value);
        QCOMPARE(c().rows().size(), 120);
        QCOMPARE(c().rows().last().value(u"Documento"), "120");
        QCOMPARE(_pagesAsked(), (QList<int>{0, 1, 2}));
        // Every row held: nothing more is asked.
        QVERIFY(*run(_search->requireRows(0)).value);
        QCOMPARE(_pagesAsked().size(), 3);
    }

    void anEmptyPageEndsTheLoop()
    {
        // The first page announces 100 documents but page 1 comes back empty. The 40 rows held
        // would never reach 100, so the loop has to stop on the empty page, with false and an
        // error, instead of asking on.
        _serve(100, 40, 1);
        QVERIFY(run(_search->search()).ok());
        const auto outcome = run(_search->requireRows(0));
        QVERIFY(outcome.ok());
        QVERIFY(!*outcome.value);
        QCOMPARE(c().error().value_or(""), "Erro ao processar resposta do servidor");
        QCOMPARE(_pagesAsked(), (QList<int>{0, 1}));
    }

    void aNewSearchDropsTheRunningOne()
    {
        _serve(120, 40);
        QVERIFY(run(_search->search()).ok());
        // Takes over from the quick responder once the first page is in. The delay of 150 ms keeps
        // page 1 unanswered long enough for the new search to start meanwhile.
        _backend->setResponder("Document.Search", [](const FakeBackend::Request &request) {
            Reply reply = _page(request, 120, 40, 1000000);
            reply.delayMs = 150;
            return reply;
        });
        // The load is already under way before run() waits for it; the next line relies on this by
        // watching for the request for page 1.
        auto loading = _search->requireRows(0);
        QTRY_COMPARE(_pagesAsked(), (QList<int>{0, 1}));
        QVERIFY(run(_search->search()).ok());
        const auto outcome = run(std::move(loading));
        QVERIFY(outcome.ok());
        // A load that was overtaken ends without an error and reports false, meaning the wanted
        // rows are not held.
        QVERIFY(!*outcome.value);
        // The first search's loop asked for page 1 only; the new one starts at 0.
        QCOMPARE(_pagesAsked(), (QList<int>{0, 1, 0}));
        // Only the first page of the new search is in the grid; the late rows of the dropped load
        // were not added to it.
        QCOMPARE(c().rows().size(), 40);
    }
};

QTEST_MAIN(TestWorkspaceDocumentSearch)
#include "tst_workspace_document_search.moc"
