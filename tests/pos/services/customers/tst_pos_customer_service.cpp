// The point of sale's customer reads against the fake back end: what each
// sends and what it hands back on every road.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "pos/services/customers/pos_customer_service.h"

#include <QTest>

using TestSupport::run;
using PosOperationTest::none;
using PosOperationTest::session;
using PosOperationTest::TextOperation;

// The tables store each operation as a function of a session, so they can be filled before a back
// end or a session exists. The shared checks in PosOperationTest then run them; only results()
// sets up a back end by itself.
class TestPosCustomerService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<TextOperation>("operation");
        // What the request must carry, written as "Name=value"; nothing after the equals sign
        // stands for an empty element.
        QTest::addColumn<QStringList>("elements");

        QTest::newRow("customer search") << TextOperation([](GlobalData s) {
            return none(PosCustomerService::searchEntities(s, " Ana "));
        }) << QStringList{"Action=ReadEntity", "Version=2.0", "Query=Ana"};
        // Blanks do not stop the search: the request still goes out, with an empty Query.
        QTest::newRow("customer search of blanks")
            << TextOperation([](GlobalData s) { return none(PosCustomerService::searchEntities(s, "   ")); })
            << QStringList{"Action=ReadEntity", "Version=2.0", "Query="};
        QTest::newRow("supplier search") << TextOperation([](GlobalData s) {
            return none(PosCustomerService::searchSuppliers(s, "Moagem"));
        }) << QStringList{"Action=ReadSupplier", "Version=2.0", "Query=Moagem"};
        // Uses the same action as the customer search. Version 1.0 instead of 2.0 is what tells
        // the record from the list, so the two must not be made equal.
        QTest::newRow("customer record") << TextOperation([](GlobalData s) {
            return none(PosCustomerService::readEntityDetail(s, " 42 "));
        }) << QStringList{"Action=ReadEntity", "Version=1.0", "Query=42"};
        // The customer's code travels in Entity and Query stays empty, unlike the record read,
        // where the code is the Query.
        QTest::newRow("customer addresses")
            << TextOperation([](GlobalData s) { return none(PosCustomerService::readEntityAddresses(s, " 42 ")); })
            << QStringList{"Action=ReadAddress", "Version=2.0", "Query=", "Entity=42"};
    }

    void requests()
    {
        QFETCH(TextOperation, operation);
        QFETCH(QStringList, elements);
        PosOperationTest::checkRequest(operation, elements);
    }

    // The typed operations complete with what the reply says, and raise the
    // point-of-sale error otherwise, whatever the road.
    void typedRoads_data()
    {
        using PosOperationTest::discard;
        // `discard` lets operations with different results share one table, since only success or
        // the kind of error is checked here, not the rows.
        PosOperationTest::addTypedRoads({
            {"searchEntities", [](GlobalData s) { return discard(PosCustomerService::searchEntities(s, "Ana")); }},
            {"searchSuppliers", [](GlobalData s) { return discard(PosCustomerService::searchSuppliers(s, "Moagem")); }},
            {"readEntityDetail", [](GlobalData s) { return discard(PosCustomerService::readEntityDetail(s, "42")); }},
            {"readEntityAddresses", [](GlobalData s) { return discard(PosCustomerService::readEntityAddresses(s, "42")); }},
        });
    }

    // Every operation meets every reply of the shared table, and `kind` says which error, if any,
    // has to come out.
    void typedRoads()
    {
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }

    // Customers: every Table of the data set the reply carries, in order.
    void results()
    {
        // Local to this test and declared before the session that points at it, so it is still
        // listening while the search runs.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const GlobalData s = session(backend);
        // Registered with setMobReply and mobRows under the action ReadEntity, the one these
        // customer reads send.
        backend.setMobReply(QStringLiteral("ReadEntity"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Entidade", "42"}, {"Nome", "Ana"}},
                                                                  {{"Entidade", "43"}, {"Nome", "Rui"}}})));
        const RowList customers = *run(PosCustomerService::searchEntities(s, "Ana")).value;
        QCOMPARE(customers.size(), 2);
        // The second row is checked by name, so two copies of the first one would not pass.
        QCOMPARE(customers.last().value(u"Nome"), QStringLiteral("Rui"));
    }
};

QTEST_GUILESS_MAIN(TestPosCustomerService)
#include "tst_pos_customer_service.moc"
