// What the debt module's service sends and how it reads the replies,
// against the fake back end: the chosen rows handed to the receipt, and the
// class change with its confirmation.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/finance/debt_receipt_service.h"

#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(RowList)

namespace {

const BrevantSession _session{.sessao = "S-1", .empresa = "1"};

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

class TestDebtReceiptService : public BackendTest {
    Q_OBJECT

    DebtReceiptService _debts() const { return DebtReceiptService(_service, _session); }

private Q_SLOTS:
    void init() { QVERIFY(startBackend()); }
    void cleanup() { stopBackend(); }

    // Each row's document, sequence ("0" when it has none), chosen amount
    // and date (else its document date), escaped by the request writer;
    // the whole text is escaped once more as a field value.
    void prepareSendsTheRowsEscaped()
    {
        _backend->setReply("DebtReceipt.Prepare", _ok({Row{{"Success", "1"}}}));
        const RowList rows{
            Row{{"Documento", "12"},
                {"Sequencia", "1"},
                {"Data", "2024-02-02"},
                {"Data_Documento", "2024-01-01"},
                {"Selected_Amount", "40.00"}},
            Row{{"Documento", "11"}, {"Data_Documento", "2024-01-02\"&<'"}, {"Selected_Amount", "-20.50"}}};
        QVERIFY(run(_debts().prepareReceipt("C1", "documentos", rows)).ok());
        const auto sent = _backend->requestsFor("DebtReceipt.Prepare");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        QCOMPARE(sent.first().elementText("Entidade"), QStringLiteral("C1"));
        QCOMPARE(sent.first().elementText("Ver"), QStringLiteral("documentos"));
        QCOMPARE(sent.first().elementText("Selections"),
                 QStringLiteral("<rows><row Documento=\"12\" Sequencia=\"1\" Valor=\"40.00\" Data=\"2024-02-02\"/>"
                                "<row Documento=\"11\" Sequencia=\"0\" Valor=\"-20.50\" "
                                "Data=\"2024-01-02&quot;&amp;&lt;&apos;\"/></rows>"));
        QVERIFY(sent.first().body.contains("&lt;rows&gt;"));
    }

    void prepareIsConfirmedBySuccess()
    {
        _backend->setReply("DebtReceipt.Prepare", _ok({Row{{"Success", "0"}}, Row{{"Outro", "1"}}}));
        const auto failed =
            run(_debts().prepareReceipt("C1", "documentos", {Row{{"Documento", "12"}}})).errorAs<BrevantException>();
        QVERIFY(failed);
        QVERIFY(failed->hasCode(BrevantException::unconfirmed));
    }

    // The item's document and sequence with the new class; only a reply row
    // that carries that class confirms it.
    void saveClass_data()
    {
        QTest::addColumn<Row>("item");
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<bool>("confirmed");
        const Row item{{"Documento", "12"}, {"Sequencia", "1"}, {"Classe", "A"}};
        QTest::newRow("the class in the reply") << item << RowList{Row{{"Classe", "C"}}} << "1" << true;
        QTest::newRow("another class") << item << RowList{Row{{"Classe", "B"}}} << "1" << false;
        QTest::newRow("no rows, no sequence") << Row{{"Documento", "12"}} << RowList{} << "0" << false;
    }
    void saveClass()
    {
        QFETCH(Row, item);
        QFETCH(RowList, reply);
        QFETCH(QString, sequence);
        QFETCH(bool, confirmed);
        _backend->setReply("DebtReceipt.Class.Save", _ok(reply));
        const DebtFilters filters{.customer = "C1", .kind = "duplicatas"};
        const auto saved = run(_debts().saveClass(filters, item, "C"));
        const auto sent = _backend->requestsFor("DebtReceipt.Class.Save");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("C1"));
        QCOMPARE(sent.first().elementText("Documento"), QStringLiteral("12"));
        QCOMPARE(sent.first().elementText("Sequencia"), sequence);
        QCOMPARE(sent.first().elementText("Classe"), QStringLiteral("C"));
        QCOMPARE(sent.first().elementText("Ver"), QStringLiteral("duplicatas"));
        QCOMPARE(saved.ok(), confirmed);
        if (!confirmed)
            QVERIFY(saved.errorAs<BrevantException>()->hasCode(BrevantException::unconfirmed));
    }
};

QTEST_GUILESS_MAIN(TestDebtReceiptService)
#include "tst_debt_receipt_service.moc"
