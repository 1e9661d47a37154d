// The demo shop's price lines, written by the real client: six bands per
// article, and writes the back end refuses as it would.
#include "demo_catalog_prices.h"
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

#include <QTest>

using TestSupport::run;

// Sends the catalogue's price and translation actions through the client to a demo back end
// started anew for each test and data row. Every call takes the same path through _execute, always
// for article PAS001, and the tests judge it twice: by whether the call was accepted and by how
// many lines a fresh read then finds. Row is declared a metatype so that it can be a column of a
// test data table.
Q_DECLARE_METATYPE(Row)

namespace {

const BrevantSession session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                             QStringLiteral("Café Central"), QStringLiteral("demo")};

} // namespace

class TestDemoCatalogPrices : public BackendTest {
    Q_OBJECT

    TestSupport::Outcome<RowList> _execute(const QString &action, const Row &fields)
    {
        BrevantExecuteOptions options;
        // The query names the article on every call, even where the fields name it again or are
        // empty.
        options.query = QStringLiteral("PAS001");
        options.fields = fields;
        return run(_service->execute(session, action, options));
    }
    // A read that brings no value counts as an empty list, so a size comparison fails on it;
    // first() needs at least one line.
    RowList _lines() { return _execute("Catalog.Price.Query", Row{{"Referencia", "PAS001"}}).value.value_or(RowList{}); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // Runs before each data row too, so the seventh line that "new band" adds is gone when the
        // next row expects six.
        installDemoCatalogPrices(*_backend);
    }
    void cleanup()
    {
        stopBackend();
    }

    void writes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Row>("fields");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("linesAfter");
        QTest::newRow("new band") << "Catalog.Price.Create"
                                  << Row{{"Tipo", "Q"}, {"Inicio", "1000"}, {"Fim", "2000"}, {"Preco_Venda", "0.9"}}
                                  << true << 7;
        // Start 1000 is free, as the row above shows with type Q, so the type alone differs here.
        QTest::newRow("another type") << "Catalog.Price.Create" << Row{{"Tipo", "B"}, {"Inicio", "1000"}} << false << 6;
        QTest::newRow("start taken") << "Catalog.Price.Create" << Row{{"Tipo", "Q"}, {"Inicio", "1"}} << false << 6;
        // The key fits an existing line; only the stamp in Data does not.
        QTest::newRow("stale stamp") << "Catalog.Price.Delete" << Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Data", "old"}}
                                     << false << 6;
    }
    void writes()
    {
        QFETCH(QString, action);
        QFETCH(Row, fields);
        QFETCH(bool, accepted);
        QFETCH(int, linesAfter);
        QCOMPARE(_lines().size(), 6);
        Row sent{{"Referencia", "PAS001"}};
        for (const auto &[key, value] : fields)
            sent.insert(key, value);
        QCOMPARE(_execute(action, sent).ok(), accepted);
        // Counted again after the answer, so a write that was refused but still took effect would
        // show.
        QCOMPARE(_lines().size(), linesAfter);
    }

    void changeAndDeleteWithTheStamp()
    {
        const Row first = _lines().first();
        QVERIFY(_execute("Catalog.Price.Update",
                         Row{{"Referencia", "PAS001"}, {"Tipo", "Q"}, {"Inicio", "1"}, {"Fim", "5"},
                             {"Preco_Venda", "2.5"}, {"Data", first.value(u"Data")}})
                    .ok());
        const Row changed = _lines().first();
        QCOMPARE(changed.value(u"Preco_Venda"), "2.5");
        // A change must renew the stamp, which is why the delete below sends the one read after
        // the update.
        QVERIFY(changed.value(u"Data") != first.value(u"Data"));
        QVERIFY(_execute("Catalog.Price.Delete",
                         Row{{"Referencia", "PAS001"}, {"Tipo", "Q"}, {"Inicio", "1"}, {"Data", changed.value(u"Data")}})
                    .ok());
        QCOMPARE(_lines().size(), 5);
    }

    void translations()
    {
        QCOMPARE(_execute("Catalog.Language.Options", Row{}).value.value_or(RowList{}).size(), 8);
        const auto read = [this] {
            return _execute("Catalog.Language.Query", Row{{"Referencia", "PAS001"}}).value.value_or(RowList{});
        };
        QCOMPARE(read().size(), 3);
        const Row german{{"Referencia", "PAS001"}, {"Codigo_Lingua_", "DE"}, {"Descricao", "Gebäck"}};
        QVERIFY(_execute("Catalog.Language.Create", german).ok());
        // The same row a second time is refused, and the count stays at 3 + 1 = 4.
        QVERIFY(!_execute("Catalog.Language.Create", german).ok());
        QCOMPARE(read().size(), 4);
        QVERIFY(_execute("Catalog.Language.Delete",
                         Row{{"Referencia", "PAS001"}, {"Codigo_Lingua_", "DE"}, {"Entidade", "%"}})
                    .ok());
        QCOMPARE(read().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDemoCatalogPrices)
#include "tst_demo_catalog_prices.moc"
