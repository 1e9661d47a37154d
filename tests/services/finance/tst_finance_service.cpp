// What the finance modules share, against the fake back end: the company
// header and its fallback, and a document's print row.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/finance/finance_service.h"

#include <QTest>

using TestSupport::run;

// Drives FinanceService through a fake back end: each test scripts a reply, runs the service's
// coroutine to its end, then checks both the value read and the request that was sent. The back
// end is started before and stopped after every test run, so a reply has to be set inside the test
// that needs it, before the service is called.
Q_DECLARE_METATYPE(RowList)

class TestFinanceService : public BackendTest {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row; when the check fails, the
    // test body is not run.
    void init() { QVERIFY(startBackend()); }
    void cleanup() { stopBackend(); }

    // The server's header as it is; without one, the company's name (its
    // code when it has none) in bold, escaped.
    void companyHeader_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        QTest::newRow("the server's") << RowList{Row{{"Cabecalho", "<b>Loja Central</b>"}}} << "Loja & Filhos"
                                      << "<b>Loja Central</b>";
        // A header of blanks counts as no header, so the fallback applies even though a row came
        // back.
        QTest::newRow("blank: the name") << RowList{Row{{"Cabecalho", " "}}} << "Loja & Filhos"
                                         << "<strong>Loja &amp; Filhos</strong>";
        // With no rows and a blank name, the text falls through twice and ends at empresa, which
        // the test sets to 1.
        QTest::newRow("no rows, no name: the code") << RowList{} << " "
                                                    << "<strong>1</strong>";
    }
    void companyHeader()
    {
        QFETCH(RowList, reply);
        QFETCH(QString, name);
        QFETCH(QString, header);
        _backend->setReply("Company.Header", FakeBackend::ok(FakeBackend::rows(reply)));
        const FinanceService service(_service, BrevantSession{.sessao = "S-1", .empresa = "1", .descricao = name});
        const auto read = run(service.companyHeader(QStringLiteral("C1")));
        // QVERIFY leaves the function on failure, so the dereference below is reached with a
        // successful read.
        QVERIFY(read.ok());
        QCOMPARE(*read.value, header);
        // The request asks for the code passed in, C1, and not for the session's own company, 1.
        QCOMPARE(_backend->requestsFor("Company.Header").first().elementText("Query"), QStringLiteral("C1"));
    }

    void documentPrintRow()
    {
        const FinanceService service(_service, BrevantSession{.sessao = "S-1", .empresa = "1"});
        // Two rows are returned on purpose: the service must take the first, FT_A4, and ignore X.
        _backend->enqueue("Document.Print.Query",
                          FakeBackend::ok(FakeBackend::rows({Row{{"Relatorio", "FT_A4"}}, Row{{"Relatorio", "X"}}})));
        const auto read = run(service.documentPrintRow(QStringLiteral("42")));
        QVERIFY(read.ok());
        QCOMPARE(read.value->value(u"Relatorio"), QStringLiteral("FT_A4"));
        const auto sent = _backend->requestsFor("Document.Print.Query");
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("42"));
        // The document number travels twice, as the Query and as a field of its own; both must be
        // sent.
        QCOMPARE(sent.first().elementText("Documento"), QStringLiteral("42"));

        // A successful reply without rows must still end as a BrevantException, since there is no
        // report to print with.
        _backend->enqueue("Document.Print.Query", FakeBackend::ok(FakeBackend::rows({})));
        const auto none = run(service.documentPrintRow(QStringLiteral("42"))).errorAs<BrevantException>();
        QVERIFY(none);
        QCOMPARE(none->rawMessage(), QStringLiteral("O servidor não devolveu o relatório do documento."));
    }
};

QTEST_GUILESS_MAIN(TestFinanceService)
#include "tst_finance_service.moc"
