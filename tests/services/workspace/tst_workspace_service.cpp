// The workspace's own reads against the fake back end: a module's list by
// its row and the read-only card's record.
#include "backend_test.h"
#include "task_runner.h"

#include "services/workspace/workspace_modules.h"
#include "services/workspace/workspace_service.h"

#include <QTest>

// Makes Row usable as a column type, so the data tables below can hold whole rows and QFETCH can
// read them back.
Q_DECLARE_METATYPE(Row)

using TestSupport::run;

namespace {

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

} // namespace

class TestWorkspaceService : public BackendTest {
    Q_OBJECT

    WorkspaceService _workspace() const { return WorkspaceService(_service, _session); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // An action that a test has not scripted is answered with success and no rows.
        // readRecordWithoutRowsIsTheRow counts on this and scripts nothing itself.
        _backend->setDefaultReply(FakeBackend::okRows({}));
    }

    void cleanup() { stopBackend(); }

    // An execute module sends the panel's fields with its query; a query
    // module only the search text and the page. The supplier-document
    // client names the documents' actions as its own.
    void listSendsTheModuleActionByItsRequest_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("withFields");
        QTest::newRow("execute") << int(WorkspaceModules::catalog) << false << "Catalog.Query" << true;
        QTest::newRow("query") << int(WorkspaceModules::deliveries) << false << "Delivery.Query" << false;
        QTest::newRow("supplier documents") << int(WorkspaceModules::documents) << true << "Supplier.Document.Query"
                                            << true;
    }

    void listSendsTheModuleActionByItsRequest()
    {
        QFETCH(int, module);
        QFETCH(bool, supplier);
        QFETCH(QString, sent);
        QFETCH(bool, withFields);
        // The two rows are set under the expected action only. A list that sent another action
        // would get the default answer without rows, and the size check would fail.
        _backend->setReply(sent, FakeBackend::okRows({Row{{"Codigo", "1"}}, Row{{"Codigo", "2"}}}));
        // The supplier-document setting is given when a client is created, so that case needs its
        // own client. Both clients talk to the same back end, which records their requests alike.
        const auto client = supplier ? BrevantService::create({.api = _backend->url().toString(),
                                                               .supplierDocuments = true})
                                     : _service;
        BrevantExecuteOptions options;
        options.page = 2;
        options.query = QStringLiteral("mesa");
        options.fields = Row{{"Descricao", "mesa"}, {"Categoria", "C1"}};
        const auto rows = run(WorkspaceService(client, _session).list(WorkspaceModules::module(module), options));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value->size(), 2);
        const auto requests = _backend->requestsFor(sent);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().elementText("Query"), QStringLiteral("mesa"));
        QCOMPARE(requests.first().elementText("Page"), QStringLiteral("2"));
        const Row xml = requests.first().children("xml");
        // Categoria is the field that tells the two kinds apart: Descricao holds the same word as
        // the search text, so finding "mesa" would prove nothing.
        QCOMPARE(xml.value(u"Categoria"), withFields ? QStringLiteral("C1") : QString());
    }

    void readRecordLaysTheReadOverTheRow_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<Row>("expected");
        // Numero is blank but present, so the read has to pass over it and take "GR 1" from
        // Documento as its query.
        const Row row{{"Numero", " "}, {"Documento", "GR 1"}, {"Estado", "Pendente"}};
        // The read wins where both have a value (Estado turns from Pendente to Entregue), adds
        // what the row lacks (Morada) and leaves the other values alone.
        QTest::newRow("read") << int(WorkspaceModules::deliveries) << row << true
                              << Row{{"Numero", " "}, {"Documento", "GR 1"}, {"Estado", "Entregue"}, {"Morada", "R"}};
        // With a blank Documento and no Numero there is nothing to ask for: no request goes out
        // and the row comes back unchanged.
        QTest::newRow("no number") << int(WorkspaceModules::deliveries) << Row{{"Documento", " "}, {"Estado", "P"}}
                                   << false << Row{{"Documento", " "}, {"Estado", "P"}};
        // The row has a usable number here, so only the module's lack of a read action keeps the
        // request back.
        QTest::newRow("no read action") << int(WorkspaceModules::documents) << row << false << row;
    }

    void readRecordLaysTheReadOverTheRow()
    {
        QFETCH(int, module);
        QFETCH(Row, row);
        QFETCH(bool, sent);
        QFETCH(Row, expected);
        // Set for every case, also those that must send nothing, so that an unwanted read would
        // show in the record too.
        _backend->setReply("Delivery.Read", FakeBackend::okRows({Row{{"Estado", "Entregue"}, {"Morada", "R"}}}));
        const auto record = run(_workspace().readRecord(WorkspaceModules::module(module), row));
        QVERIFY(record.ok());
        QCOMPARE(*record.value, expected);
        const auto requests = _backend->requests();
        // Counts requests of every action, so a case that sends nothing proves that no other
        // action went out instead.
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(requests.first().elementText("Query"), QStringLiteral("GR 1"));
    }

    void readRecordWithoutRowsIsTheRow()
    {
        const Row row{{"Documento", "GR 1"}, {"Estado", "Pendente"}};
        const auto record = run(_workspace().readRecord(WorkspaceModules::module(WorkspaceModules::deliveries), row));
        QVERIFY(record.ok());
        QCOMPARE(*record.value, row);
        // Shows that the row came back after a read that found nothing, not because the read was
        // skipped.
        QCOMPARE(_backend->requestsFor("Delivery.Read").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceService)
#include "tst_workspace_service.moc"
