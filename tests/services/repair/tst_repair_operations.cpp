// The repair requests against the fake back end: the identity fields, the
// joined result sets, confirmed writes, and the create whose outcome is
// unknown because no reply came.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/repair/repair_operations.h"

#include <QTest>

// Runs RepairOperations against a fake back end and checks both what is sent and how replies are
// read. A test first sets the reply for an operation, then runs the request to its end, and last
// inspects the outcome or the requests the back end recorded. The reply must be in place before
// the request runs. A context joins the shared service, a fixed session and a repair identifier,
// which is empty for a repair not yet stored.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

BrevantSession _session()
{
    return {QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"), QStringLiteral("ana"),
            QStringLiteral("PT")};
}

// Wraps rows in a successful reply, so that the tests state only the rows they care about.
FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

class TestRepairOperations : public BackendTest {
    Q_OBJECT

    RepairContext _context(const QString &identifier) const { return {_service, _session(), identifier}; }

private Q_SLOTS:
    // Runs before each data row, so replies and recorded requests start afresh and the counts and
    // first() below see only that row's traffic.
    void init()
    {
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        stopBackend();
    }

    // The empty identifier matters: both identity fields must still be sent, with empty values,
    // for a new repair.
    void identityFieldsLeadEveryRequest_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("new repair") << "";
        QTest::newRow("stored repair") << "41";
    }
    void identityFieldsLeadEveryRequest()
    {
        QFETCH(QString, identifier);
        _backend->setReply("FERV/Repair.Lookup", _rows({Row{{"Codigo", "A"}}}));
        auto outcome = TestSupport::run(RepairOperations::lookup(_context(identifier), "Estado", ""));
        QVERIFY(outcome.ok());
        const Row sent = _backend->requestsFor("FERV/Repair.Lookup").first().children("xml");
        const QStringList keys = sent.keys();
        const qsizetype at = keys.indexOf("Reparacao");
        // Fails when the key is missing (-1) and also when it comes first (0), since other fields
        // must precede the identity fields.
        QVERIFY(at > 0);
        // Comparing the whole tail fixes the order and also proves that nothing follows the
        // operation's own fields. Tipo_Documento is sent even though it is empty.
        QCOMPARE(keys.mid(at), (QStringList{"Reparacao", "FERV", "Lookup", "Tipo_Documento"}));
        QCOMPARE(sent.value(u"Reparacao"), identifier);
        QCOMPARE(sent.value(u"FERV"), identifier);
        QCOMPARE(sent.value(u"Lookup"), "Estado");
        QCOMPARE(sent.value(u"Tipo_Documento"), "");
    }

    void resultSetsJoinInOrder()
    {
        // The sets are given in reverse, Empresa1 before Empresa, so the expected 1, 2, 3 shows
        // that the join goes by set name and not by position in the reply.
        _backend->setReply("FERV/Product.Query",
                           FakeBackend::ok(FakeBackend::resultSets(
                               {{"Empresa1", {Row{{"Linha", "3"}}}},
                                {"Empresa", {Row{{"Linha", "1"}}, Row{{"Linha", "2"}}}}})));
        auto outcome = TestSupport::run(RepairOperations::send(_context("41"), "Product.Query"));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->size(), 3);
        QCOMPARE(outcome.value->at(0).value(u"Linha"), "1");
        QCOMPARE(outcome.value->at(2).value(u"Linha"), "3");
    }

    void readWithoutRowIsNotFound()
    {
        // The reply succeeds but holds no rows, so the error must come from read() itself and not
        // from the transport.
        _backend->setReply("FERV/Read", FakeBackend::ok(FakeBackend::envelope({})));
        const auto error = TestSupport::failure<BrevantException>(RepairOperations::read(_context("41")));
        QCOMPARE(error.rawMessage(), "Reparação não encontrada.");
        // The read carries "-1" as Entidade although the caller passes only the context.
        QCOMPARE(_backend->requestsFor("FERV/Read").first().children("xml").value(u"Entidade"), "-1");
    }

    void confirmedWrites_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("identifier"); // empty: unconfirmed, so it may have been created
        // The blanks around the number are trimmed: " 57 " gives "57".
        QTest::newRow("confirmed with number") << RowList{Row{{"Confirmado", "1"}, {"Reparacao", " 57 "}}} << "57";
        // The first row confirms without a number, so the search must go on to the second row,
        // which gives "58".
        QTest::newRow("number in a later row")
            << RowList{Row{{"Confirmado", "1"}}, Row{{"Confirmado", "1"}, {"Reparacao", "58"}}} << "58";
        QTest::newRow("confirmed without number") << RowList{Row{{"Confirmado", "1"}, {"Reparacao", ""}}} << "";
        // Only "1" confirms; with "true" the number 59 is not accepted.
        QTest::newRow("true is not confirmed") << RowList{Row{{"Confirmado", "true"}, {"Reparacao", "59"}}} << "";
        // A confirmation on one row does not cover a number on another: 60 sits on a row with "0",
        // so the outcome stays unknown.
        QTest::newRow("number on an unconfirmed row")
            << RowList{Row{{"Confirmado", "1"}}, Row{{"Confirmado", "0"}, {"Reparacao", "60"}}} << "";
        // A successful reply without rows confirms nothing and is treated like a missing
        // confirmation.
        QTest::newRow("no rows") << RowList{} << "";
    }
    void confirmedWrites()
    {
        QFETCH(RowList, reply);
        QFETCH(QString, identifier);
        _backend->setReply("FERV/Repair.Create", _rows(reply));
        auto outcome = TestSupport::run(RepairOperations::create(_context(""), Row{{"Descricao", "Ecrã partido"}}));
        // An empty identifier in the table stands for the expected failure, so such rows check the
        // message instead of a value.
        if (identifier.isEmpty()) {
            QCOMPARE(outcome.errorAs<BrevantException>()->rawMessage(), RepairOperations::repairOutcomeUnknownText);
        } else {
            QVERIFY(outcome.ok());
            QCOMPARE(*outcome.value, identifier);
        }
    }

    // Silence and a dropped connection both leave open whether the server acted, so they share a
    // message; the document has its own text.
    void noReplyLeavesTheOutcomeUnknown_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message"); // empty: the server's own refusal
        QTest::newRow("create, time-out")
            << "Repair.Create" << FakeBackend::never() << RepairOperations::repairOutcomeUnknownText;
        QTest::newRow("create, dropped")
            << "Repair.Create" << FakeBackend::drop() << RepairOperations::repairOutcomeUnknownText;
        QTest::newRow("document, time-out")
            << "Document.Create" << FakeBackend::never() << RepairOperations::documentOutcomeUnknownText;
        // A fault is an answer: the server said no.
        QTest::newRow("create, fault")
            << "Repair.Create" << FakeBackend::status(500, FakeBackend::fault("Entidade inválida")) << "";
    }
    void noReplyLeavesTheOutcomeUnknown()
    {
        QFETCH(QString, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        // Short only where nothing will come: an answer must never lose the
        // race against the limit on a busy machine.
        if (reply.mode == FakeBackend::Reply::Mode::Never)
            _service->setTimeLimits({.standard = std::chrono::seconds(5)});
        _backend->setReply("FERV/" + operation, reply);
        std::optional<BrevantException> error;
        // The create runs without an identifier because the repair does not exist yet, while the
        // document is made for stored repair 41.
        if (operation == u"Repair.Create")
            error = TestSupport::run(RepairOperations::create(_context(""), {})).errorAs<BrevantException>();
        else
            error = TestSupport::run(RepairOperations::createDocument(_context("41"), {})).errorAs<BrevantException>();
        // Each row must end in a BrevantException; this check also guards the dereferences below.
        QVERIFY(error);
        if (message.isEmpty()) {
            // A fault must not be reported as an unknown outcome, and its error must still carry
            // some text.
            QVERIFY(error->rawMessage() != RepairOperations::repairOutcomeUnknownText);
            QVERIFY(!error->rawMessage().isEmpty());
        } else {
            QCOMPARE(error->rawMessage(), message);
        }
        // Exactly one request may arrive: if the first had been carried out unseen, sending it
        // again could create a second repair or document.
        QCOMPARE(_backend->requestsFor("FERV/" + operation).size(), 1); // never repeated
    }
};

QTEST_GUILESS_MAIN(TestRepairOperations)
#include "tst_repair_operations.moc"
