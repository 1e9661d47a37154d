// The repair home's data side against the fake back end: the state lookup
// fetched once per session, the dashboard, the newest-load rule,
// reconfiguration and failures of every kind.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/repairs/repair_home_controller.h"
#include "services/client/brevant_service.h"

#include <QTest>

namespace {

BrevantSession _session(const QString &company = QStringLiteral("1"))
{
    return {QStringLiteral("6f1c2a8e-3d4b"), company, QStringLiteral("Loja"), QStringLiteral("ana"),
            QStringLiteral("PT")};
}

// Three kinds of row: a complete one, one with a blank code that must not become a choice, and one
// with its code under "Estado" and no description. With the leading "%" entry they make 3 entries,
// not 4.
const RowList _states{Row{{"Codigo", "A"}, {"Descricao", "Aberta"}}, Row{{"Codigo", ""}, {"Descricao", "Nada"}},
                      Row{{"Estado", "P"}}};

} // namespace

class TestRepairHomeController : public BackendTest {
    Q_OBJECT

    Row _query() const { return _backend->requestsFor("FERV/Query").last().children("xml"); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // Both operations succeed by default, so a test replaces just the reply it is about.
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::okRows(_states));
        _backend->setReply("FERV/Query", FakeBackend::okRows({}));
    }

    void cleanup()
    {
        stopBackend();
    }

    void stateLookupOncePerSessionAndCompany()
    {
        RepairHomeController home(_service, _session(), 1);
        TestSupport::run(home.load());
        // This load must reuse the states of the first one, or the lookup count below would be 2.
        TestSupport::run(home.load());
        QCOMPARE(_backend->requestsFor("FERV/Repair.Lookup").size(), 1);
        const auto entries = home.stateEntries();
        QCOMPARE(entries.size(), 3); // "<Todos>", A, P
        QCOMPARE(entries.at(0).first, "%");
        QCOMPARE(entries.at(1), (std::pair<QString, QString>{"A", "Aberta"}));
        QCOMPARE(entries.at(2), (std::pair<QString, QString>{"P", "Sem descrição"}));

        // The list needs a row here, otherwise the empty rows checked after the change of company
        // would prove nothing.
        _backend->setReply("FERV/Query", FakeBackend::okRows({Row{{"Reparacao", "3"}}}));
        TestSupport::run(home.chooseState("A"));
        QCOMPARE(_query().value(u"Estado"), "A");
        home.setSearchText("x");
        // Column 3 ascending differs from the starting 0 descending in both parts, so the reset of
        // each can be seen.
        home.sort(3, true);

        // Another company starts clean and asks for the states again.
        QVERIFY(home.configure(_service, _session("2"), 1));
        QCOMPARE(home.chosenState(), "%");
        QCOMPARE(home.searchText(), "");
        QCOMPARE(home.sortColumn(), 0);
        QVERIFY(!home.ascending());
        QVERIFY(home.rows().isEmpty());
        TestSupport::run(home.load());
        QCOMPARE(_backend->requestsFor("FERV/Repair.Lookup").size(), 2);
        // False means nothing changed: same service, same company and same view.
        QVERIFY(!home.configure(_service, _session("2"), 1));
    }

    void failedStateLookupStopsBeforeTheQuery()
    {
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::status(500, FakeBackend::fault("Sem acesso")));
        RepairHomeController home(_service, _session(), 1);
        TestSupport::run(home.load());
        QVERIFY(home.error());
        QVERIFY(!home.loading());
        // The query waits for the states, so a failed lookup ends the load before the list is
        // asked for.
        QVERIFY(_backend->requestsFor("FERV/Query").isEmpty());
    }

    void olderLoadIsDropped()
    {
        RepairHomeController home(_service, _session(), 1);
        TestSupport::run(home.load()); // the states are known
        auto slow = FakeBackend::okRows({Row{{"Reparacao", "1"}}});
        slow.delayMs = 400;
        // Queued replies are handed out in order of arrival, so the slow one belongs to whichever
        // request gets there first.
        _backend->enqueue("FERV/Query", slow);
        _backend->enqueue("FERV/Query", FakeBackend::okRows({Row{{"Reparacao", "2"}}}));
        const qsizetype before = _backend->requestsFor("FERV/Query").size();
        auto first = home.load();
        // Without this wait the second load could arrive first and take the slow reply, and the
        // test would check the wrong order.
        QTRY_COMPARE(_backend->requestsFor("FERV/Query").size(), before + 1); // the older one is there first
        TestSupport::run(home.load());
        // The newest load alone decides when loading ends, even with the older one still
        // unanswered.
        QVERIFY(!home.loading());
        // Letting the older load finish shows that its late row "1" does not replace "2".
        TestSupport::run(std::move(first));
        QCOMPARE(home.rows().size(), 1);
        QCOMPARE(home.rows().first().value(u"Reparacao"), "2");
        QVERIFY(!home.loading());
    }

    void dashboardViewReadsOnlyTheDashboard()
    {
        // The first result set fills the summary and the second the activities, where the row of
        // kind "x" counts too.
        _backend->setReply("FERV/Dashboard", FakeBackend::ok(FakeBackend::resultSets(
                                                 {{"Empresa", {Row{{"Clientes", "12"}}}},
                                                  {"Empresa1", {Row{{"Tipo", "ordem"}}, Row{{"Tipo", "x"}}}}})));
        // View 0 is the dashboard; the other tests use 1, the list.
        RepairHomeController home(_service, _session(), 0);
        TestSupport::run(home.load());
        QVERIFY(!home.loading());
        QVERIFY(!home.error());
        QCOMPARE(home.summary().value(u"Clientes"), "12");
        QCOMPARE(home.activities().size(), 2);
        QVERIFY(_backend->requestsFor("FERV/Query").isEmpty());
    }

    void failureKeepsThePreviousRows()
    {
        _backend->setReply("FERV/Query", FakeBackend::okRows({Row{{"Reparacao", "5"}}}));
        RepairHomeController home(_service, _session(), 1);
        TestSupport::run(home.load());
        // The request itself succeeds here and the failure comes from reading the body, a
        // different path from an error status.
        _backend->setReply("FERV/Query", FakeBackend::ok("<not xml"));
        TestSupport::run(home.load());
        QVERIFY(home.error());
        QVERIFY(!home.loading());
        QCOMPARE(home.rows().size(), 1);
    }
};

// The controller is tested without widgets, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestRepairHomeController)
#include "tst_repair_home_controller.moc"
