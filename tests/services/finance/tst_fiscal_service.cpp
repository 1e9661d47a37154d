// The e-invoice view's service against the fake back end: the customer
// options, a submission's print row and the reads of its print preview.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/finance/fiscal_service.h"

#include <QTest>

using TestSupport::run;

namespace {

FakeBackend::Reply _ok(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

} // namespace

class TestFiscalService : public BackendTest {
    Q_OBJECT

    FiscalService _fiscal() const { return FiscalService(_service, BrevantSession{.sessao = "S-1", .empresa = "1"}); }

private Q_SLOTS:
    void init() { QVERIFY(startBackend()); }
    void cleanup() { stopBackend(); }

    // "0", blank and repeated codes: one option per code, first place, last data.
    void customersOnePerCode()
    {
        _backend->setReply("Fiscal.Entity.Query",
                           _ok({Row{{"Entidade", "0"}, {"Nome", "Todos"}}, Row{{"Entidade", "C1"}, {"Nome", "Café"}},
                                Row{{"Entidade", " "}, {"Nome", "Vazio"}}, Row{{"Entidade", "C2"}, {"Nome", "Padaria"}},
                                Row{{"Entidade", "C1"}, {"Nome", "Café Central"}}}));
        const auto read = run(_fiscal().customers());
        QVERIFY(read.ok());
        QCOMPARE(read.value->size(), 2);
        QCOMPARE(read.value->at(0).value(u"Nome"), QStringLiteral("Café Central"));
        QCOMPARE(read.value->at(1).value(u"Entidade"), QStringLiteral("C2"));
    }

    // The preview's reads: its document's print query carries the document
    // as a field too; any other read of a print is a plain query.
    void printQuerySendsTheDocumentWhereItIsAField_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("field");
        QTest::newRow("document print") << "Fiscal.Document.Print.Query"
                                        << "F 12";
        QTest::newRow("entity") << "Entity.Read" << QString();
    }

    void printQuerySendsTheDocumentWhereItIsAField()
    {
        QFETCH(QString, action);
        QFETCH(QString, field);
        _backend->setReply(action, _ok({Row{{"Servidor", "https://relatorios.example"}}}));
        const PrintQuery query = _fiscal().fiscalPrintQuery();
        const auto rows = run(query(action, QStringLiteral("F 12")));
        QVERIFY(rows.ok());
        QCOMPARE(rows.value->size(), 1);
        const auto sent = _backend->requestsFor(action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("F 12"));
        QCOMPARE(sent.first().children("xml").value(u"Documento"), field);
    }

    // A submission's print row is asked by its document; no row is no answer.
    void printRowNeedsARow()
    {
        const QString action = QStringLiteral("Fiscal.Document.Print.Query");
        const Row row{{"Documento", "F 12"}, {"Entidade", "C1"}};
        _backend->enqueue(action, _ok({}));
        const auto none = run(_fiscal().printRow(row));
        QVERIFY(!none.ok());
        QCOMPARE(none.errorAs<BrevantException>().value().rawMessage(), QStringLiteral("O servidor não respondeu."));

        _backend->setReply(action,
                           _ok({Row{{"Documento", "F 12"}, {"Relatorio_Documento", "1"}},
                                Row{{"Documento", "F 12"}, {"Relatorio_Documento", "2"}}}));
        const auto found = run(_fiscal().printRow(row));
        QVERIFY(found.ok());
        QCOMPARE(found.value->value(u"Relatorio_Documento"), QStringLiteral("1"));
        QCOMPARE(_backend->requestsFor(action).last().elementText("Query"), QStringLiteral("F 12"));
        QCOMPARE(_backend->requestsFor(action).last().children("xml").value(u"Documento"), QStringLiteral("F 12"));
    }
};

QTEST_GUILESS_MAIN(TestFiscalService)
#include "tst_fiscal_service.moc"
