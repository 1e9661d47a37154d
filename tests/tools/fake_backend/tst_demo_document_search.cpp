// The document search on the demo back end: its lists, 300 documents of the
// last year served 50 a page, and a number found everywhere.
#include "demo_document_search.h"
#include "demo_shop_customers.h"
#include "backend_test.h"
#include "task_runner.h"

#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_document_search.h"
#include "screens/workspace/workspace_filters.h"
#include "services/workspace/workspace_modules.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_search_rows.h"
#include "texts/pos_locale_controller.h"

#include <QDate>
#include <QSet>
#include <QTest>

using TestSupport::run;

namespace {

const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

} // namespace

// BackendTest supplies _backend and _service. Each test gets a fresh back end and a
// WorkspaceController already on the document search module, and then builds its own
// WorkspaceDocumentSearch on that controller; filters, rows and totals all live in the workspace.
class TestDemoDocumentSearch : public BackendTest {
    Q_OBJECT

    std::unique_ptr<WorkspaceController> _workspace;

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        QVERIFY(startBackend());
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        installDemoShopCompany(*_backend);
        installDemoDocumentSearch(*_backend);
        _workspace = std::make_unique<WorkspaceController>(_service, _session);
        _workspace->selectModule(WorkspaceModules::documentSearch);
        // Selecting the module starts a load, so a test begins only once it has ended; otherwise
        // late rows could mix with those of its own search.
        QTRY_VERIFY(!_workspace->loading());
    }

    void cleanup()
    {
        // The workspace goes first, because it works through the service of the back end that
        // stopBackend() ends.
        _workspace.reset();
        stopBackend();
    }

    void aYearOfDocumentsIsServedFiftyAPage()
    {
        WorkspaceDocumentSearch search(*_workspace);
        QVERIFY(run(search.prepare()).ok());
        QCOMPARE(_workspace->filters().documentSearchFilters().currency, "EUR");
        QCOMPARE(search.documentTypes().size(), 5);
        QCOMPARE(search.customers().size(), 8);

        WorkspaceFilters::DocumentSearchFilters filters = _workspace->filters().documentSearchFilters();
        filters.startDate = QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd"));
        // "%" lifts the limit to one currency. With the "EUR" that prepare() leaves in the filter,
        // the total need not reach all 300.
        filters.currency = "%";
        _workspace->filters().setDocumentSearchFilters(filters);
        QVERIFY(run(search.search()).ok());
        QCOMPARE(_workspace->rows().size(), 50);
        QCOMPARE(_workspace->total(), 300);
        // requireRows(0) fetches the pages still outstanding. 300 documents at 50 a page make 6
        // requests: one by search() and five here, so no page is asked for twice.
        QVERIFY(*run(search.requireRows(0)).value);
        QCOMPARE(_workspace->rows().size(), 300);
        QCOMPARE(_backend->requestsFor("Document.Search").size(), 6);
    }

    // Each type is numbered in its series: number 17 names one document of
    // each of the five types.
    void aNumberIsFoundWhateverTheDates()
    {
        WorkspaceDocumentSearch search(*_workspace);
        _workspace->setSearchText("17", false);
        QVERIFY(run(search.search()).ok());
        QCOMPARE(_workspace->total(), 5);
        QSet<QString> types;
        // Five rows in all and five different types leave exactly one row for each type.
        for (const Row &row : _workspace->rows()) {
            QCOMPARE(row.value(u"Numero_Documento"), "17");
            QCOMPARE(row.value(u"Serie"), "A");
            types.insert(row.value(u"Tipo_Documento"));
        }
        QCOMPARE(types.size(), 5);
    }

    // The grid writes type, series and number itself, and sorts the
    // "Documento" column by the number read as one.
    void aRowNamesItsDocumentOnceAndSortsByItsNumber()
    {
        WorkspaceDocumentSearch search(*_workspace);
        _workspace->setSearchText("17", false);
        QVERIFY(run(search.search()).ok());
        const Row found = _workspace->rows().first();
        QCOMPARE(documentSearchIdentity(found),
                 found.value(u"Tipo_Documento") + u' ' + found.value(u"Serie") + QStringLiteral(" 17"));

        _workspace->setSearchText(QString(), false);
        WorkspaceFilters::DocumentSearchFilters filters = _workspace->filters().documentSearchFilters();
        filters.startDate = QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd"));
        filters.currency = "%";
        _workspace->filters().setDocumentSearchFilters(filters);
        QVERIFY(run(search.search()).ok());
        QVERIFY(*run(search.requireRows(0)).value);
        const RowList rows = _workspace->rows();
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.first().value(u"Numero_Documento"), "60"); // newest first, the last of its type
        // The order is a list of indexes into rows, which itself stays as served. The true asks
        // for ascending order, so the smallest number comes first.
        const QList<qsizetype> order = documentSearchOrder(rows, {QStringLiteral("Documento"), true}, {});
        QStringList numbers;
        for (const qsizetype at : order)
            numbers << rows[at].value(u"Numero_Documento");
        // Numbers 1 to 60 in five types put the five 9s at places 40 to 44 and the first 10 at 45.
        // Sorted as text, "10" would stand before "9" and the last check would fail.
        QCOMPARE(numbers.first(), "1");
        QCOMPARE(numbers.last(), "60");
        // As numbers: 9 before 10.
        QVERIFY(numbers.lastIndexOf("9") < numbers.indexOf("10"));
    }
};

QTEST_MAIN(TestDemoDocumentSearch)
#include "tst_demo_document_search.moc"
