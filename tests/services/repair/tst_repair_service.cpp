// The repair modules' requests against the fake back end: the list query
// and its fields, the dashboard's sets and the picker's customer search.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_service.h"
#include "services/repair/repair_service.h"

#include <QTest>

// Runs RepairService against a fake back end started anew for each case. A test sets the reply for
// one operation, lets TestSupport::run carry the service's task to its end, and then looks at the
// parsed value or at the request the back end recorded. Replies must be set before the call they
// answer.
class TestRepairService : public BackendTest {
    Q_OBJECT

    RepairService _repairs() const { return {_service, shopSession()}; }

private Q_SLOTS:
    // QTest calls this before each test function and again for each data row, so no reply or
    // recorded request carries over from one case to the next.
    void init()
    {
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        stopBackend();
    }

    void listFields_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        // An empty search becomes a single "%", not "%%". Any other text is wrapped in one "%" at
        // each end with its blanks untouched, both around and between the words.
        QTest::newRow("empty") << "" << "%";
        QTest::newRow("blanks kept") << " ecrã  partido " << "% ecrã  partido %";
    }
    void listFields()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        _backend->setReply("FERV/Query", FakeBackend::okRows({}));
        QVERIFY(TestSupport::run(_repairs().list(search, "%")).ok());
        const Row sent = _backend->requestsFor("FERV/Query").last().children("xml");
        const QStringList keys = sent.keys();
        // The comparison starts at Limite, which skips the elements ahead of it, and covers the
        // order of the fields as well as their names.
        QCOMPARE(keys.mid(keys.indexOf("Limite")),
                 (QStringList{"Limite", "Entidade", "FERV", "Filtro", "Estado", "Fechado", "Aberto"}));
        QCOMPARE(sent.value(u"Limite"), "100");
        QCOMPARE(sent.value(u"Entidade"), "-1");
        QCOMPARE(sent.value(u"FERV"), "0");
        QCOMPARE(sent.value(u"Filtro"), filter);
        QCOMPARE(sent.value(u"Estado"), "%");
        QCOMPARE(sent.value(u"Aberto"), "%");
    }

    void dashboardSets_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("clients");
        QTest::addColumn<int>("activities");
        // The first set's row becomes the summary and the rows of the second become the
        // activities, here 12 customers and two entries.
        QTest::newRow("two sets") << FakeBackend::resultSets(
            {{"Empresa", {Row{{"Clientes", "12"}}}}, {"Empresa1", {Row{{"Tipo", "ordem"}}, Row{{"Tipo", "x"}}}}})
                                  << "12" << 2;
        QTest::newRow("one set") << FakeBackend::rows({Row{{"Clientes", "4"}}}) << "4" << 0;
        // A reply without a set is still a success: the summary has no value and the activities
        // are empty.
        QTest::newRow("no set") << FakeBackend::envelope({}) << QString() << 0;
    }
    void dashboardSets()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, clients);
        QFETCH(int, activities);
        _backend->setReply("FERV/Dashboard", FakeBackend::ok(reply));
        const auto dashboard = TestSupport::run(_repairs().dashboard());
        QVERIFY(dashboard.ok());
        QCOMPARE(dashboard.value->summary.value(u"Clientes"), clients);
        QCOMPARE(dashboard.value->activities.size(), activities);
    }

    void customerSearchSendsTrimmedQueryWithLimit()
    {
        _backend->setReply("Entity.Query", FakeBackend::okRows({Row{{"Codigo", "C1"}, {"Nome", "Ana"}}}));
        auto rows = TestSupport::run(_repairs().searchCustomers(" ab c "));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value->size(), 1);
        const auto request = _backend->requestsFor("Entity.Query").first();
        // The outer blanks are cut but the one inside stays. The list query above differs, as it
        // keeps the blanks a user typed.
        QCOMPARE(request.elementText("Query"), "ab c");
        QCOMPARE(request.elementText("Limite"), "50");
    }
};

QTEST_GUILESS_MAIN(TestRepairService)
#include "tst_repair_service.moc"
