// The workspace's one document print: the report row asked of the back end,
// the preview held open, a second print ignored meanwhile, and failures as
// notices.
#include "fake_backend.h"
#include "sample_report_pdf.h"

#include "screens/finance/finance_document_printer.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "widgets/document_preview/document_preview_dialog.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

// QTest's data columns and QFETCH carry values as QVariant, so both types have to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// Looks through the application's top-level windows, since the printer hands out no pointer to its
// dialog. Only a visible one counts: a closed dialog may still exist for a while.
DocumentPreviewDialog *_openPreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<DocumentPreviewDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Checks how one printer object behaves between a row handed to it and the preview it opens. QTest
// calls init and cleanup around every test and every data row, so each run has its own back end,
// service, window and printer. Tasks are started without waiting, and the tests then watch the
// requests, the notices and the printing mark.
class TestFinanceDocumentPrinter : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    QWidget *_window = nullptr;
    FinanceDocumentPrinter *_printer = nullptr;
    std::shared_ptr<BrevantService> _service;

    // A complete print row in which only the server varies, so a test can spoil a single value and
    // know which one caused the failure.
    Row _printRow(const QString &server) const
    {
        return Row{{"Servidor", server}, {"Relatorio", "FT_A4"},   {"Empresa", "1"},      {"Documento", "42"},
                   {"Tipo_Documento", "FT"}, {"Pais", "PT"},       {"Sessao", "S-1"},     {"Entidade", "C1"}};
    }

    // The port is known only once the back end listens, so this must be called after init. The
    // address has no scheme in front.
    QString _reportServer() const { return QStringLiteral("127.0.0.1:%1/rel/doc.aspx").arg(_backend->port()); }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The report itself is fetched with a GET, apart from the request for the print row, and
        // is counted apart too.
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"),
                              FakeBackend::ok(TestSupport::sampleReportPdf({QStringLiteral("Fatura 42")})));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _window = new QWidget;
        _window->resize(900, 700);
        _window->show();
        _printer = new FinanceDocumentPrinter(FinanceService(_service, BrevantSession{.sessao = "S-1", .empresa = "1"}),
                                              _window, _window);
    }

    void cleanup()
    {
        // The window goes first, and with it the widgets below it, while the service and the back
        // end they may use are still alive.
        delete _window;
        _service.reset();
        delete _backend;
    }

    void onePrintAtATimeUntilThePreviewCloses()
    {
        _backend->setReply("Document.Print.Query", FakeBackend::ok(FakeBackend::rows({_printRow(_reportServer())})));
        QSignalSpy notices(_printer, &FinanceDocumentPrinter::notice);
        bool firstDone = false;
        // The closing callback runs when the whole print is over, so firstDone shows whether the
        // preview still holds the task open.
        TaskStarter::start(_printer, _printer->printFinanceDocument(Row{{"Documento", " 42 "}}),
                           [&firstDone] { firstDone = true; });
        // Checked with no wait in between: the mark is set before start returns, already trimmed
        // from " 42 " to "42".
        QCOMPARE(_printer->printingDocument().value_or(QString()), QStringLiteral("42"));
        // A notice ends the wait as well, so a failed print is reported at once with its text
        // instead of running into the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(_openPreview() || !notices.isEmpty(), TestSupport::waitLimitMs);
        QVERIFY2(notices.isEmpty(), qPrintable(notices.value(0).value(0).toString()));
        // The trimmed document's print row (what is sent: tst_finance_service).
        QCOMPARE(_backend->requestsFor("Document.Print.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Document.Print.Query").first().elementText("Documento"), QStringLiteral("42"));

        // Another list's print while the preview is open sends nothing.
        TaskStarter::start(_printer, _printer->printFinanceDocument(Row{{"Documento", "43"}}));
        // Nothing signals that a request was not sent, so the test gives a wrong one 200 ms to
        // turn up.
        QTest::qWait(200);
        QCOMPARE(_backend->requestsFor("Document.Print.Query").size(), 1);
        QVERIFY(!firstDone);

        // Closing the preview is what lets the first task finish and clears the mark.
        _openPreview()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, TestSupport::waitLimitMs);
        QVERIFY(!_printer->isPrinting());
    }

    void rowsThatCannotPrintSendNothing_data()
    {
        QTest::addColumn<Row>("row");
        QTest::newRow("0") << Row{{"Documento", "0"}};
        QTest::newRow("missing") << Row{};
        // This row has a usable document number; the "Sistema" mark alone must stop it.
        QTest::newRow("system") << Row{{"Documento", "42"}, {"Sistema", "1"}};
    }

    void rowsThatCannotPrintSendNothing()
    {
        QFETCH(Row, row);
        QSignalSpy printing(_printer, &FinanceDocumentPrinter::printingChanged);
        TaskStarter::start(_printer, _printer->printFinanceDocument(row));
        QTest::qWait(100);
        QVERIFY(_backend->requests().isEmpty());
        // The mark must not even flicker: the row is turned down before printing begins.
        QCOMPARE(printing.size(), 0);
    }

    // Failures before any dialog: a notice, the mark cleared, no preview.
    void failuresBecomeANotice_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no rows") << FakeBackend::ok(FakeBackend::rows({}))
                                 << "Não foi possível abrir a impressão: O servidor não devolveu o relatório do documento.";
        QTest::newRow("http server")
            << FakeBackend::ok(FakeBackend::rows({_printRow("http://relatorios.loja.pt")}))
            << "Não foi possível abrir a impressão: Servidor de impressão HTTPS inválido.";
        // The server is written without a scheme here, so it passes the check that the row above
        // fails, and the blank country is what gets reported.
        Row blank = _printRow("relatorios.loja.pt");
        blank.insert("Pais", " ");
        QTest::newRow("blank value") << FakeBackend::ok(FakeBackend::rows({blank}))
                                     << "Não foi possível abrir a impressão: Resposta de impressão incompleta: Pais.";
    }

    void failuresBecomeANotice()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        _backend->setReply("Document.Print.Query", reply);
        QSignalSpy notices(_printer, &FinanceDocumentPrinter::notice);
        bool done = false;
        TaskStarter::start(_printer, _printer->printFinanceDocument(Row{{"Documento", "42"}}), [&done] { done = true; });
        // The task has to end normally on a failure too; otherwise the callback would not run and
        // the mark could stay set.
        QTRY_VERIFY_WITH_TIMEOUT(done, TestSupport::waitLimitMs);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        QVERIFY(!_printer->isPrinting());
        QVERIFY(!_openPreview());
        // No GET went out, so the report server was not asked for anything.
        QVERIFY(_backend->getRequests().isEmpty());
    }
};

QTEST_MAIN(TestFinanceDocumentPrinter)
#include "tst_finance_document_printer.moc"
