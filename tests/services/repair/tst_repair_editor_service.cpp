// The repair editor's requests against the fake back end: the identity
// fields, the joined result sets, the fields each write carries, confirmed
// writes, and the create whose outcome is unknown because no reply came.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/repair/repair_editor_service.h"
#include "services/repair/repair_service.h"

#include <QTest>

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(FakeBackend::Reply)

class TestRepairEditorService : public BackendTest {
    Q_OBJECT

    RepairEditorService _repair(const QString &identifier) const { return {_service, shopSession(), identifier}; }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        stopBackend();
    }

    void identityFieldsLeadEveryRequest_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("new repair") << "";
        QTest::newRow("stored repair") << "41";
    }
    void identityFieldsLeadEveryRequest()
    {
        QFETCH(QString, identifier);
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::okRows({Row{{"Codigo", "A"}}}));
        auto outcome = TestSupport::run(_repair(identifier).lookup("Estado", ""));
        QVERIFY(outcome.ok());
        const Row sent = _backend->requestsFor("FERV/Repair.Lookup").first().children("xml");
        const QStringList keys = sent.keys();
        const qsizetype at = keys.indexOf("Reparacao");
        QVERIFY(at > 0);
        QCOMPARE(keys.mid(at), (QStringList{"Reparacao", "FERV", "Lookup", "Tipo_Documento"}));
        QCOMPARE(sent.value(u"Reparacao"), identifier);
        QCOMPARE(sent.value(u"FERV"), identifier);
        QCOMPARE(sent.value(u"Lookup"), "Estado");
        QCOMPARE(sent.value(u"Tipo_Documento"), "");
    }

    void resultSetsJoinInOrder()
    {
        _backend->setReply("FERV/Product.Query",
                           FakeBackend::ok(FakeBackend::resultSets(
                               {{"Empresa1", {Row{{"Linha", "3"}}}},
                                {"Empresa", {Row{{"Linha", "1"}}, Row{{"Linha", "2"}}}}})));
        auto outcome = TestSupport::run(_repair("41").products());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->size(), 3);
        QCOMPARE(outcome.value->at(0).value(u"Linha"), "1");
        QCOMPARE(outcome.value->at(2).value(u"Linha"), "3");
    }

    void readWithoutRowIsNotFound()
    {
        _backend->setReply("FERV/Read", FakeBackend::ok(FakeBackend::envelope({})));
        const auto error = TestSupport::failure<BrevantException>(_repair("41").read());
        QCOMPARE(error.rawMessage(), "Reparação não encontrada.");
        QCOMPARE(_backend->requestsFor("FERV/Read").first().children("xml").value(u"Entidade"), "-1");
    }

    void confirmedWrites_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("identifier"); // empty: unconfirmed, so it may have been created
        QTest::newRow("confirmed with number") << RowList{Row{{"Confirmado", "1"}, {"Reparacao", " 57 "}}} << "57";
        QTest::newRow("number in a later row")
            << RowList{Row{{"Confirmado", "1"}}, Row{{"Confirmado", "1"}, {"Reparacao", "58"}}} << "58";
        QTest::newRow("confirmed without number") << RowList{Row{{"Confirmado", "1"}, {"Reparacao", ""}}} << "";
        QTest::newRow("true is not confirmed") << RowList{Row{{"Confirmado", "true"}, {"Reparacao", "59"}}} << "";
        QTest::newRow("number on an unconfirmed row")
            << RowList{Row{{"Confirmado", "1"}}, Row{{"Confirmado", "0"}, {"Reparacao", "60"}}} << "";
        QTest::newRow("no rows") << RowList{} << "";
    }
    void confirmedWrites()
    {
        QFETCH(RowList, reply);
        QFETCH(QString, identifier);
        _backend->setReply("FERV/Repair.Create", FakeBackend::okRows(reply));
        const RepairWrite create = RepairEditorService::record({{"Descricao", "Ecrã partido"}}, true);
        auto outcome = TestSupport::run(_repair("").send(create));
        if (identifier.isEmpty()) {
            // Made or not, only the customer's list can tell.
            QCOMPARE(outcome.errorAs<BrevantException>()->rawMessage(), RepairEditorService::unconfirmedText);
            QCOMPARE(WriteOutcomes::ofFailure(outcome.error), WriteOutcome::unknown);
        } else {
            QVERIFY(outcome.ok());
            QCOMPARE(*outcome.value, identifier);
        }
    }

    // Every write fails as the client reports it, so that the editor reads
    // again what it changed (for the create, the customer's repairs).
    void noReplyLeavesTheOutcomeUnknown_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message"); // empty: the client's or server's own words
        QTest::addColumn<bool>("unknown");
        QTest::newRow("create, time-out") << "Repair.Create" << FakeBackend::never() << "" << true;
        QTest::newRow("create, dropped") << "Repair.Create" << FakeBackend::drop() << "" << true;
        QTest::newRow("document, time-out") << "Document.Create" << FakeBackend::never() << "" << true;
        // A fault is an answer: the server said no.
        QTest::newRow("create, fault")
            << "Repair.Create" << FakeBackend::status(500, FakeBackend::fault("Entidade inválida")) << "" << false;
    }
    void noReplyLeavesTheOutcomeUnknown()
    {
        QFETCH(QString, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        QFETCH(bool, unknown);
        // Short only where nothing will come: an answer must never lose the
        // race against the limit on a busy machine.
        if (reply.mode == FakeBackend::Reply::Mode::Never)
            _service->setTimeLimits({.standard = std::chrono::seconds(5)});
        _backend->setReply("FERV/" + operation, reply);
        const RepairWrite write = operation == u"Repair.Create"
            ? RepairEditorService::record({}, true)
            : RepairEditorService::createDocument("FT", "A", false, false);
        const auto outcome = TestSupport::run(_repair(write.kind == RepairWrite::Kind::create ? "" : "41").send(write));
        const std::optional<BrevantException> error = outcome.errorAs<BrevantException>();
        QVERIFY(error);
        if (message.isEmpty()) {
            QVERIFY(error->rawMessage() != RepairService::createUnknownText);
            QVERIFY(!error->rawMessage().isEmpty());
        } else {
            QCOMPARE(error->rawMessage(), message);
        }
        QCOMPARE(WriteOutcomes::ofFailure(outcome.error) == WriteOutcome::unknown, unknown);
        QCOMPARE(_backend->requestsFor("FERV/" + operation).size(), 1); // never repeated
    }
};

QTEST_GUILESS_MAIN(TestRepairEditorService)
#include "tst_repair_editor_service.moc"
