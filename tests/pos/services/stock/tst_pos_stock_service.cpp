// The stock terminal's write against the fake back end: what it sends and
// what it hands back on every road.
#include "fake_backend.h"
#include "pos_operation_test.h"

#include "pos/models/global_data.h"
#include "pos/services/stock/pos_stock_service.h"

#include <QTest>

using PosOperationTest::none;
using PosOperationTest::TextOperation;

class TestPosStockService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<TextOperation>("operation");
        QTest::addColumn<QStringList>("elements");

        QTest::newRow("stock count") << TextOperation([](GlobalData s) {
            return none(PosStockService::saveStock(s, "", "2,25", " 1,5 ", " Stock ", " P001 ", " "));
        }) << QStringList{"Action=SaveStock", "Version=2.0", "Query=Stock",   "Entity=0",
                          "Product=P001",     "Qty=1.5",     "GrossQty=2.25", "Type=Un"};
        QTest::newRow("goods receipt") << TextOperation([](GlobalData s) {
            return none(PosStockService::saveStock(s, " 7 ", "10", "10", "Entrance", "P001", "Kg"));
        }) << QStringList{"Action=SaveStock", "Version=2.0", "Query=Entrance", "Entity=7",
                          "Product=P001",     "Qty=10",      "GrossQty=10",    "Type=Kg"};
    }

    void requests()
    {
        QFETCH(TextOperation, operation);
        QFETCH(QStringList, elements);
        PosOperationTest::checkRequest(operation, elements);
    }

    // It completes when the reply says so, and raises the point-of-sale
    // error otherwise, whatever the road.
    void typedRoads_data()
    {
        PosOperationTest::addTypedRoads({
            {"saveStock",
             [](GlobalData s) { return PosOperationTest::discard(PosStockService::saveStock(s, "", "1", "1", "Stock", "P1", "")); }},
        });
    }

    void typedRoads()
    {
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }
};

QTEST_GUILESS_MAIN(TestPosStockService)
#include "tst_pos_stock_service.moc"
