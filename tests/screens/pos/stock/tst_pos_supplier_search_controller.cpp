// The supplier search against the fake back end: what it sends, what it
// lists and how it fails.
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/pos/stock/pos_supplier_search_controller.h"

#include <QTest>

using TestSupport::run;

// Runs the supplier search controller without a window and checks both the request it sends and
// the state it ends in. A fresh back end is started before a test and deleted after it, so the
// replies set and the requests counted belong to that test alone. The session takes its address
// from that back end, so _session() can be called only once init() has run.
class TestPosSupplierSearchController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    GlobalData _session() const
    {
        return GlobalData({.empresa = "1", .sessao = "5b0c7e2a", .nivel = "1", .apiUrl = _backend->url().toString()});
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }

    void cleanup() { delete _backend; }

    void searchListsTheSuppliersFound()
    {
        // The second row has entity code 0 and must be left out of the results: two rows come
        // back, one is listed.
        _backend->setMobReply("ReadSupplier",
                              FakeBackend::ok(FakeBackend::mobRows({Row{{"Entidade", "2"}, {"Nome", "Lacticínios Serra"}},
                                                                    Row{{"Entidade", "0"}, {"Nome", "Sem código"}}})));
        PosSupplierSearchController controller(_session());
        run(controller.search(QStringLiteral("  serra ")));
        // value(0) gives an empty request if none was sent, so the comparisons below fail instead
        // of reading past the end.
        const FakeBackend::Request request = _backend->mobRequests("ReadSupplier").value(0);
        QCOMPARE(request.elementText("Query"), QStringLiteral("serra"));
        QCOMPARE(request.elementText("Version"), QStringLiteral("2.0"));
        QCOMPARE(controller.state().results.size(), 1);
        QCOMPARE(controller.state().results.first().name, QStringLiteral("Lacticínios Serra"));
        QVERIFY(controller.state().searched && !controller.state().failed && !controller.state().busy);
        // A blank text does nothing.
        run(controller.search(QStringLiteral("   ")));
        QCOMPARE(_backend->mobRequests("ReadSupplier").size(), 1);
    }

    void failuresShowOnlyTheFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("fault") << 0;
        QTest::newRow("no reply") << 1;
    }
    void failuresShowOnlyTheFailure()
    {
        // kind 0 is an answered fault with status 500, kind 1 a connection dropped without a
        // reply; both must end in the same state.
        QFETCH(int, kind);
        _backend->setMobReply("ReadSupplier", kind == 0 ? FakeBackend::status(500, FakeBackend::fault("Erro"))
                                                        : FakeBackend::drop());
        PosSupplierSearchController controller(_session());
        run(controller.search(QStringLiteral("moagem")));
        QVERIFY(controller.state().failed);
        QVERIFY(controller.state().results.isEmpty());
        QVERIFY(!controller.state().busy);
    }
};

QTEST_MAIN(TestPosSupplierSearchController)
#include "tst_pos_supplier_search_controller.moc"
