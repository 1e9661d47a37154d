// The demo shop's back-office catalog, read and written by the real client:
// the company's articles, the list narrowed as the workspace asks, both
// sections of an article with their stamps, saves that a stale stamp cannot
// pass, a price saved that the point of sale sells at, and a price saved
// without VAT that reads back as saved.
#include "demo_catalog_editor.h"
#include "demo_shop_customers.h"
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/catalog/catalog_save.h"

#include <QTest>

using TestSupport::run;

namespace {

// File scope lets the callback in _save use the session without capturing it; reads and saves both
// go out under this one session.
const BrevantSession session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                             QStringLiteral("Café Central"), QStringLiteral("demo")};

} // namespace

// Tests drive the backend through two helpers: _execute for calls judged by their rows, _save for
// saves judged by success or by the exception they end in. Several tests then look past the
// client, into DemoCompany, to see what the point of sale would use.
class TestDemoCatalogEditor : public BackendTest {
    Q_OBJECT

    RowList _execute(const QString &action, const QString &query, const Row &fields)
    {
        BrevantExecuteOptions options;
        options.query = query;
        options.fields = fields;
        const auto outcome = run(_service->execute(session, action, options));
        // A failure is only logged here, and the caller gets an empty list, just as for a call
        // that found nothing. Tests that expect rows therefore fail on their own size or value
        // checks, and the warning tells the two cases apart.
        if (!outcome.ok())
            qWarning("%s failed", qPrintable(action));
        return outcome.value.value_or(RowList{});
    }

    // Returns the whole outcome rather than rows, because the stale save in sectionsAndStamps
    // needs the exception. saveBvCatalog gets the request and a callback that sends the fields it
    // is handed as Catalog.Save.
    TestSupport::Outcome<Row> _save(Row values)
    {
        CatalogSaveRequest request = catalogSaveRequest(values);
        // The service and the reference are copied into locals and captured by value, so the
        // callback needs neither this object nor the request, which is moved away in the same
        // call.
        auto service = _service;
        const QString reference = request.reference;
        return run(saveBvCatalog(std::move(request), [service, reference](Row fields) {
            BrevantExecuteOptions options;
            options.query = reference;
            options.fields = std::move(fields);
            options.includeEmptyFields = true;
            return service->execute(session, QStringLiteral("Catalog.Save"), std::move(options));
        }));
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for each data row, so a test sets up
    // its own articles and stamps and must not count on what another one saved.
    void init()
    {
        // The backend has to be up before the two installs dereference _backend; if it fails to
        // start, QVERIFY returns and they are skipped.
        QVERIFY(startBackend());
        installDemoShopCompany(*_backend);
        installDemoCatalogEditor(*_backend);
    }
    // Runs after a failed check too, since QVERIFY and QCOMPARE only return from the test
    // function.
    void cleanup()
    {
        stopBackend();
    }

    void listNarrowed_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        // The limit of 20 sent with the query caps the rows, while Total still counts the matches:
        // 20 rows arrive out of 95.
        QTest::newRow("everything") << "" << "" << 20 << 95;
        QTest::newRow("one category") << "" << "PAD" << 12 << 12;
        QTest::newRow("search without accents") << "agua" << "" << 2 << 2;
        QTest::newRow("search and category") << "nata" << "PAS" << 1 << 1;
        // The same search finds one article in PAS, so an empty result here shows that search and
        // category must both match.
        QTest::newRow("nothing found") << "nata" << "BEB" << 0 << 0;
    }
    void listNarrowed()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(int, shown);
        QFETCH(int, total);
        const RowList rows = _execute("Catalog.Query", search, Row{{"Categoria", category}, {"Limite", "20"}});
        QCOMPARE(rows.size(), shown);
        // Total travels inside the rows, so with no rows there is nothing to read it from and only
        // the row count is checked.
        if (shown > 0)
            QCOMPARE(rows.first().value(u"Total").toInt(), total);
        for (const Row &row : rows)
            QVERIFY(category.isEmpty() || row.value(u"Categoria") == category);
        // The category list does not depend on the search or category of the data row, so it has 9
        // entries each time.
        QCOMPARE(_execute("Category.Query", "", {}).size(), 9);
    }

    // Both sections arrive with their stamps; a save with the stamp read
    // passes and moves it on, the same stamp again is refused.
    void sectionsAndStamps()
    {
        const RowList read = _execute("Catalog.Read", "PAS01", Row{{"Referencia", "PAS01"}});
        QCOMPARE(read.size(), 1);
        const Row article = read.first();
        QVERIFY(!article.value(u"Data").isEmpty());
        QVERIFY(!article.value(u"Data_Extenso").isEmpty());
        QVERIFY(!article.value(u"Extenso_Codigo").isEmpty());
        QCOMPARE(article.value(u"Activo_Extenso"), QStringLiteral("1"));
        QCOMPARE(article.value(u"Stock_Maximo"), QStringLiteral("80,000"));

        // The stamps and Extenso_Codigo go back exactly as read. The row is const and _save takes
        // a copy, so the second save below sends the very same stamps.
        const Row extended{{"Stock_Maximo", "90"},
                           {"Referencia", "PAS01"},
                           {"Section", "Extended"},
                           {"Create", "0"},
                           {"Data", article.value(u"Data")},
                           {"Data_Extenso", article.value(u"Data_Extenso")},
                           {"Extenso_Codigo", article.value(u"Extenso_Codigo")},
                           {"Extenso", "1"}};
        const auto saved = _save(extended);
        QVERIFY(saved.ok());
        QVERIFY(saved.value->value(u"Data_Extenso") != article.value(u"Data_Extenso"));
        // Values are compared as text: the stock saved as 90 reads back as 90, not in the
        // three-decimal form of the 80,000 read before.
        QCOMPARE(_execute("Catalog.Read", "PAS01", Row{{"Referencia", "PAS01"}}).first().value(u"Stock_Maximo"),
                 QStringLiteral("90"));
        // The first save moved Data_Extenso on, so this repeat carries an outdated stamp.
        // fromServer makes sure the refusal came from the backend and not from a check in the
        // client.
        const auto stale = _save(extended).errorAs<BrevantException>();
        QVERIFY(stale);
        QVERIFY(stale->fromServer());
    }

    // A new article is created through its Base section and read back with
    // an Extended record of its own.
    void createdArticle()
    {
        // A creation sets Create to 1 and sends both stamps empty, as there is no earlier read to
        // take them from.
        const auto created = _save(Row{{"Descricao", "Tosta mista"},
                                       {"Categoria", "SAL"},
                                       {"Referencia", "TOS01"},
                                       {"Section", "Base"},
                                       {"Create", "1"},
                                       {"Data", ""},
                                       {"Data_Extenso", ""},
                                       {"Extenso", "1"}});
        QVERIFY(created.ok());
        const Row read = _execute("Catalog.Read", "TOS01", Row{{"Referencia", "TOS01"}}).first();
        // The stamp returned by the save equals the one a later read gives, so a caller could save
        // again without reading first.
        QCOMPARE(read.value(u"Data"), created.value->value(u"Data"));
        QVERIFY(!read.value(u"Extenso_Codigo").isEmpty());
        QCOMPARE(read.value(u"Descricao"), QStringLiteral("Tosta mista"));
    }

    // A Base save changes the company's article: the point of sale sells
    // it at the price and VAT saved.
    void aBaseSaveChangesTheCompanysArticle()
    {
        const Row article = _execute("Catalog.Read", "CAF01", Row{{"Referencia", "CAF01"}}).value(0);
        QCOMPARE(article.value(u"Preco_Venda"), QStringLiteral("0,80"));
        QCOMPARE(article.value(u"EAN"), QStringLiteral("5607731000108"));
        const auto saved = _save(Row{{"Referencia", "CAF01"},
                                     {"Section", "Base"},
                                     {"Create", "0"},
                                     {"Data", article.value(u"Data")},
                                     {"Data_Extenso", article.value(u"Data_Extenso")},
                                     {"Extenso", "1"},
                                     {"Preco_Venda", "0,85"},
                                     {"Codigo_Iva_Empresa", "N"}});
        QVERIFY(saved.ok());
        // Looked up directly in the company rather than through the client: 0,85 must have become
        // 85 cents, and VAT code N a rate of 23.
        const DemoCompany::Article *sold = DemoCompany::of(*_backend)->article(QStringLiteral("CAF01"));
        QVERIFY(sold);
        QCOMPARE(sold->priceCents, 85);
        QCOMPARE(sold->vatRate, 23);
        const RowList listed = _execute("Catalog.Query", "CAF01", Row{{"Limite", "20"}});
        QCOMPARE(listed.value(0).value(u"Preco_Venda"), QStringLiteral("0,85"));
    }

    // A new article saved without VAT, as the editor sends it by default,
    // reads back as saved (its flag and price), and the till sells it with
    // its VAT; ticked afterwards, the price saved is the till's.
    void aPriceSavedWithoutVatReadsBackAsSaved()
    {
        const auto created = _save(Row{{"Descricao", "Bolo de arroz"},
                                       {"Preco_Venda", "2,00"},
                                       {"Codigo_Iva_Empresa", "N"},
                                       {"Iva_Incluido", "0"},
                                       {"Referencia", "BOL01"},
                                       {"Section", "Base"},
                                       {"Create", "1"},
                                       {"Data", ""},
                                       {"Data_Extenso", ""},
                                       {"Extenso", "1"}});
        QVERIFY(created.ok());
        Row read = _execute("Catalog.Read", "BOL01", Row{{"Referencia", "BOL01"}}).value(0);
        QCOMPARE(read.value(u"Iva_Incluido"), QStringLiteral("0"));
        QCOMPARE(read.value(u"Preco_Venda"), QStringLiteral("2,00"));
        // The till price adds the 23 percent of code N to the saved price: 200 cents x 1.23 = 246.
        QCOMPARE(DemoCompany::of(*_backend)->article(QStringLiteral("BOL01"))->priceCents, 246);

        // Only the flag changes and no price is sent. The stored 2,00 stays as it is but now
        // counts as including VAT, so the till price drops from 246 to 200 cents.
        const auto ticked = _save(Row{{"Iva_Incluido", "1"},
                                      {"Referencia", "BOL01"},
                                      {"Section", "Base"},
                                      {"Create", "0"},
                                      {"Data", read.value(u"Data")},
                                      {"Data_Extenso", read.value(u"Data_Extenso")},
                                      {"Extenso", "1"}});
        QVERIFY(ticked.ok());
        read = _execute("Catalog.Read", "BOL01", Row{{"Referencia", "BOL01"}}).value(0);
        QCOMPARE(read.value(u"Iva_Incluido"), QStringLiteral("1"));
        QCOMPARE(read.value(u"Preco_Venda"), QStringLiteral("2,00"));
        QCOMPARE(DemoCompany::of(*_backend)->article(QStringLiteral("BOL01"))->priceCents, 200);
    }

    // A renamed category renames its articles' category wherever they are
    // sold.
    void aRenamedCategoryNamesItsArticles()
    {
        const DemoCompany::Article *bread = DemoCompany::of(*_backend)->article(QStringLiteral("PAD01"));
        QVERIFY(bread);
        QCOMPARE(bread->categoryCode, QStringLiteral("PAD"));
        // _execute gives an empty list on failure, so a non-empty answer is the sign that the
        // rename went through.
        QVERIFY(!_execute("Category.Update", "", Row{{"Categoria", "PAD"}, {"Descricao", "Pão e broas"}}).isEmpty());
        // The article is looked up afresh after the rename instead of through the pointer taken
        // before it.
        QCOMPARE(DemoCompany::of(*_backend)->article(QStringLiteral("PAD01"))->category, QStringLiteral("Pão e broas"));
        QCOMPARE(_execute("Category.Query", "PAD", {}).value(0).value(u"Descricao"), QStringLiteral("Pão e broas"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDemoCatalogEditor)
#include "tst_demo_catalog_editor.moc"
