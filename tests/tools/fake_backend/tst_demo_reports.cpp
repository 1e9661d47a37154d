// The demo's A4 report shows the document asked for: the one the document
// editor finalised, a row of the document search, and the receipt a debt
// payment created, each drawn from the data of the part of the back end
// that keeps it; a document none keeps gives no report. A document's report
// offers its customer's addresses as recipients. The e-invoices'
// "Email" sends each ticked document to its customer through the shop's
// SMTP server.
#include "demo_service.h"
#include "demo_document_search.h"
#include "demo_documents.h"
#include "demo_finance.h"
#include "demo_shop_customers.h"
#include "demo_reports.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "pdf_text.h"
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/tls_trust.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/finance/fiscal_view_controller.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_documents.h"
#include "services/client/brevant_service.h"
#include "services/print/document_print.h"
#include "services/print/document_email_recipients.h"
#include "screens/window/workspace_screen.h"
#include "screens/workspace/workspace_table.h"
#include "screens/documents/document_editor_view.h"
#include "widgets/document_preview/document_preview_dialog.h"
#include "widgets/page_stack.h"
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include "texts/pos_locale_controller.h"

#include <QJsonArray>
#include <QTest>

using TestSupport::run;

namespace {

// All tests in this file act under this one session. It is built by hand, so none of them signs in
// first.
const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

// Takes the place of the print viewer. Both parameters are taken by value, so the coroutine holds
// its own share of the list and its own row after the lambda that called it has returned.
QCoro::Task<> _printed(std::shared_ptr<RowList> printed, Row row)
{
    printed->append(row);
    co_return;
}

// The text of the report a print row names, as the viewer would load it.
QString _reportText(const Row &row)
{
    // A report that fails to load comes back as an empty string, so the contains() checks of the
    // callers fail there instead of this helper.
    const auto pdf = run(loadDocumentPdf(documentPrintUri(row)));
    return pdf.ok() ? TestSupport::pdfText(*pdf.value) : QString();
}

// "18,10 €" as the report writes it.
QString _euros(const QString &amount)
{
    // Only the decimal point is exchanged and no thousands separator is put in: "18.10" becomes
    // "18,10 €" and "1234.50" would become "1234,50 €".
    QString text = amount;
    text.replace(u'.', u',');
    return text + QStringLiteral(" €");
}

} // namespace

// Each test gets a fresh back end from init(), so a document finalised or a receipt created in one
// cannot show up in the next. Most tests ask that back end through _service; the address test and
// the mailing test build a second one of their own, because they need other data installed. The
// expected values are mostly read back from the back end and then looked for in the text of the
// PDF, so the tests follow the demo data when it changes.
class TestDemoReports : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Shared with the workspace, which is why cleanup() lets go of both before it deletes the back
    // end they talk to.
    std::shared_ptr<BrevantService> _service;
    std::unique_ptr<WorkspaceController> _workspace;

    // The print row of a document, asked as the finance lists ask.
    Row _printRow(const QString &document)
    {
        // The document number travels twice, as the field "Documento" and as the query text. A
        // failed call and an answer without rows both end as an empty Row, which the test of an
        // unknown document relies on.
        BrevantService::ExecuteOptions options;
        options.fields = Row{{QStringLiteral("Documento"), document}};
        options.query = document;
        const auto rows = run(_service->execute(_session, QStringLiteral("Document.Print.Query"), options));
        return rows.ok() && !rows.value->isEmpty() ? rows.value->first() : Row();
    }

private Q_SLOTS:
    // The language is pinned before the first test, so the Portuguese texts expected below do not
    // depend on the language of the machine.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        // Qt Test calls this before each test function. The back end has to listen first, since
        // the service further down is built from its URL.
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The fallback is a successful answer with no rows, so an action that no installer below
        // has taken over reads as "nothing found" and not as an error.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        // In the demo program's order.
        installDemoShopCompany(*_backend);
        // No customers and no mail server are given here; the mailing test installs the reports
        // again, with both, on its own back end.
        installDemoReports(*_backend, {});
        installDemoDocuments(*_backend);
        installDemoFinance(*_backend);
        installDemoDocumentSearch(*_backend);
        _service = TestSupport::demoService(_backend->url());
        _workspace = std::make_unique<WorkspaceController>(_service, _session);
    }

    void cleanup()
    {
        // The order matters: the workspace holds the service, and the service talks to the back
        // end, so each goes before what it depends on. The back end has this object as its parent,
        // but waiting for that would keep one alive per test until the end of the run.
        _workspace.reset();
        _service.reset();
        delete _backend;
    }

    void finalisingShowsTheDocumentItself()
    {
        const QString first = QStringLiteral("1");
        WorkspaceDocuments documents(*_workspace);
        // The document is opened through the workspace because the editor below is built from the
        // record this leaves under WorkspaceRecord::document.
        _workspace->selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        QVERIFY(run(documents.openDocument(Row{{"Documento", first}})).ok());
        const auto open = _workspace->records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        DocumentEditorController controller(*open, false, "PT", documents.documentService(), {});
        // The lambda captures the shared pointer by value, so the list stays valid for as long as
        // the controller keeps the presenter. It must be set before finalise(), which is what
        // calls it.
        auto printed = std::make_shared<RowList>();
        DocumentEditorController::Presenters presenters;
        presenters.print = [printed](Row row) { return _printed(printed, std::move(row)); };
        controller.setPresenters(presenters);
        // The controller goes on loading after its constructor returns; finalising has to wait
        // until the document is there.
        QTRY_VERIFY_WITH_TIMEOUT(controller.loaded(), TestSupport::waitLimitMs);
        // The document as the server keeps it.
        const auto read = run(_service->query(_session, QStringLiteral("Document.Read"), 0, first));
        // Read before finalising and straight from the service, so the expectations do not come
        // from the controller under test.
        QVERIFY(read.ok() && !read.value->isEmpty());
        const Row kept = read.value->first();
        const QString customer = kept.value(u"Nome");
        const QString total = kept.value(u"Valor_Total");
        // Every string contains the empty string, so an empty name or total would let the checks
        // on the report pass without proving anything.
        QVERIFY(!customer.isEmpty() && !total.isEmpty());
        QVERIFY(run(controller.actions().finalise()).ok());
        QVERIFY2(!controller.errorText(), qPrintable(controller.errorText().value_or(QString())));
        // Finalising must hand over exactly one print row; a second one would mean that the
        // document was shown twice.
        QCOMPARE(printed->size(), 1);
        QCOMPARE(printed->first().value(u"Documento"), first);
        QCOMPARE(printed->first().value(u"Entidade"), kept.value(u"Entidade"));

        const QString report = _reportText(printed->first());
        QVERIFY2(report.contains(customer), qPrintable(report));
        // Its number in its type and series, as the list names it.
        QVERIFY2(kept.value(u"Numero_Visivel").startsWith(u"FT A/"), qPrintable(kept.value(u"Numero_Visivel")));
        // The number was read before finalising, so this also shows that finalising left it as it
        // was.
        QVERIFY2(report.contains(kept.value(u"Numero_Visivel")), qPrintable(report));
        // The word in front ties the amount to the total: for "18.10" the report must hold "Total
        // 18,10 €", and a line with the same amount is not enough.
        QVERIFY2(report.contains(QStringLiteral("Total ") + _euros(total)), qPrintable(report));
        // The descriptions come from the editor's lines after finalising, and each has to turn up
        // in the report.
        for (const Row &line : controller.lines())
            QVERIFY2(report.contains(line.value(u"Descricao")), qPrintable(line.value(u"Descricao")));
    }

    // The A4 report of a listed document, opened from its editor on the
    // whole demo shop, offers its customer's addresses (the record's and its
    // contacts') and the user's in its recipient list.
    void aDocumentsReportOffersItsCustomersAddresses()
    {
        // Declared before the service and the page stack, so it is destroyed after them and
        // outlives the widgets that send it requests.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoShop(backend, {demoShopData(), demoShopDataFile(QStringLiteral("demo_entities.json"))});
        auto service = TestSupport::demoService(backend.url());
        PageStack stack;
        auto *workspace = new WorkspaceScreen(service, _session, [] { return new QLabel(QStringLiteral("Loja 1")); });
        stack.setRoot(workspace);
        // The screen is given a real size and shown because the print button is later pressed with
        // a simulated mouse click, which needs a widget that is laid out.
        stack.resize(1366, 768);
        stack.show();
        workspace->select(2);
        // The list arrives asynchronously; the row is activated only once there are rows.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->rows().isEmpty(), TestSupport::waitLimitMs);
        // Pastelaria Estrela's invoice.
        Q_EMIT workspace->findChild<WorkspaceTable *>()->rowActivated(Row{{"Documento", "9001"}});
        QTRY_VERIFY_WITH_TIMEOUT(workspace->documentEditor() != nullptr, TestSupport::waitLimitMs);
        DocumentEditorView *editor = workspace->documentEditor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->controller()->loaded(), TestSupport::waitLimitMs);
        // From here on the test goes the user's way, through the button, so the link between the
        // editor and the preview is tested too.
        QTest::mouseClick(editor->button("print"), Qt::LeftButton);
        DocumentPreviewDialog *preview = nullptr;
        // The macro evaluates its expression again until it holds, so the assignment inside it
        // leaves the dialog in the pointer as soon as it exists.
        QTRY_VERIFY_WITH_TIMEOUT((preview = editor->findChild<DocumentPreviewDialog *>()) != nullptr,
                                 TestSupport::waitLimitMs);
        // The dialog can be there before its recipients are, and reading the list too early could
        // find it incomplete.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->loadingRecipients(), TestSupport::waitLimitMs);
        auto *recipients = preview->findChild<QComboBox *>("recipient");
        QStringList offered;
        for (int at = 0; at < recipients->count(); ++at)
            offered << recipients->itemText(at);
        // Whole lists are compared, so the order counts as well, with the user's own address last,
        // and an extra or repeated address fails.
        QCOMPARE(offered, (QStringList{"geral@pastelariaestrela.pt", "rosa@pastelariaestrela.pt", "demo@ombrel.pt"}));
        // Closes the dialog while the editor it belongs to still exists.
        preview->reject();
    }

    void aSearchedDocumentShowsItself()
    {
        // The period is counted from today, so the search does not run out of documents as the
        // calendar moves on.
        BrevantService::ExecuteOptions options;
        options.fields = Row{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)},
                             {"Fim", QDate::currentDate().toString(Qt::ISODate)}};
        const auto found = run(_service->execute(_session, QStringLiteral("Document.Search"), options));
        // More than ten rows are needed because the loop reads the row at index 10.
        QVERIFY(found.ok() && found.value->size() > 10);
        for (const Row &row : {found.value->at(3), found.value->at(10)}) {
            // The print row is asked for by number alone. The search list, the print query and the
            // PDF therefore have to agree on the same document.
            const Row print = _printRow(row.value(u"Documento"));
            QCOMPARE(print.value(u"Entidade"), row.value(u"Entidade"));
            QCOMPARE(print.value(u"Tipo_Documento"), row.value(u"Tipo_Documento"));
            const QString report = _reportText(print);
            QVERIFY2(report.contains(row.value(u"Nome_Entidade")), qPrintable(report));
            QVERIFY2(report.contains(row.value(u"Numero_Visivel")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("Total ") + _euros(row.value(u"Valor_Total"))), qPrintable(report));
        }
    }

    void aNewReceiptShowsItself()
    {
        // Each call starts from fresh options, so no field of one step leaks into the next.
        const auto send = [this](const QString &action, const Row &fields) {
            BrevantService::ExecuteOptions options;
            options.fields = fields;
            return run(_service->execute(_session, action, options));
        };
        // The customer's newest open invoice, paid in part.
        const auto debts = send("DebtReceipt.Query",
                                Row{{"Entidade", "3"},
                                    {"Ver", "documentos"},
                                    {"Data_Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)},
                                    {"Data_Fim", QDate::currentDate().toString(Qt::ISODate)}});
        QVERIFY(debts.ok() && !debts.value->isEmpty());
        // Taking the last row as the newest relies on the list running from oldest to newest.
        const Row debt = debts.value->last();
        // The three steps build on each other: Prepare names the debt by document and sequence
        // with the amount to settle, Payment.Add covers the same 12.34, and Create sends nothing
        // but the customer. What is settled and how it is paid must therefore be kept by the back
        // end between the calls.
        QVERIFY(send("DebtReceipt.Prepare",
                     Row{{"Entidade", "3"},
                         {"Selections", QStringLiteral("<rows><row Documento=\"%1\" Sequencia=\"%2\" Valor=\"12.34\"/></rows>")
                                            .arg(debt.value(u"Documento"), debt.value(u"Sequencia"))}})
                    .ok());
        QVERIFY(send("DebtReceipt.Payment.Add", Row{{"Tipo_Pagamento", "NU"}, {"Valor", "12.34"}}).ok());
        const auto created = send("DebtReceipt.Create", Row{{"Entidade", "3"}});
        QVERIFY(created.ok() && !created.value->isEmpty());
        const QString receipt = created.value->first().value(u"Documento");
        // An empty number would make the search through the ledger below meaningless, so it is
        // ruled out first.
        QVERIFY(!receipt.isEmpty());

        // The receipt as the ledger names it: the next of its series.
        const auto ledger = send("CurrentAccount.Query",
                                 Row{{"Entidade", "3"},
                                     {"Data_Inicio", QDate::currentDate().toString(Qt::ISODate)},
                                     {"Data_Fim", QDate::currentDate().toString(Qt::ISODate)}});
        QVERIFY(ledger.ok());
        // Stays empty when no ledger row carries the receipt's number, and the check on its
        // beginning then fails.
        QString named;
        for (const Row &row : *ledger.value) {
            if (row.value(u"Documento") == receipt)
                named = row.value(u"Descricao");
        }
        QVERIFY2(named.startsWith(u"Recibo RC A/"), qPrintable(named));

        // The receipt goes through the same print query as any other document, with nothing to
        // mark it as a receipt.
        const Row print = _printRow(receipt);
        QCOMPARE(print.value(u"Entidade"), "3");
        const QString report = _reportText(print);
        QVERIFY2(report.contains(named), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Maria Fernandes")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Total 12,34 €")), qPrintable(report));
        // Its line names the document it settled, not the receipt again.
        const QString settled = debt.value(u"Descricao").section(QStringLiteral(" ("), 0, 0);
        // The description is cut at its first " (", so "FT A/7 (x)" would leave "FT A/7"; without
        // a bracket it stays whole. The amount after it is the 12,34 paid, not the full debt.
        QVERIFY2(report.contains(settled + QStringLiteral(" 12,34 €")), qPrintable(report));
        // The name belongs in the report once. A second match would mean that the line repeats the
        // receipt in place of the invoice.
        QCOMPARE(report.count(named), 1);
    }

    void eInvoicesAreMailedToTheirCustomers()
    {
        // The mail server has to run before the reports are installed, because its port, user and
        // password go into their settings.
        SmtpServer smtp;
        QVERIFY2(smtp.start(), qPrintable(smtp.error()));
        // The server's certificate comes from its own authority, which has to be trusted before a
        // TLS connection to it can succeed.
        QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The customer numbers must be the ones the selection loop looks for, 1 and 2, since the
        // recipients are expected to be these two addresses.
        const RowList customers{Row{{"Entidade", "1"}, {"Nome", "Padaria Central, Lda."}, {"E_Mail", "geral@padaria.example"}},
                                Row{{"Entidade", "2"}, {"Nome", "Café Avenida"}, {"E_Mail", "cafe@avenida.example"}}};
        installDemoReports(backend, customers,
                           DemoPos::MailServer{"127.0.0.1", smtp.port(), smtp.options().user, smtp.options().password,
                                               "loja@demo.example", false});
        auto service = TestSupport::demoService(backend.url());
        const auto none = [](Row) -> QCoro::Task<> { co_return; };
        FiscalViewController fiscal(FiscalService(service, _session), none);
        // The controller may still be busy from its construction; the new start date and the
        // search wait until it is idle.
        QTRY_VERIFY(!fiscal.busy());
        fiscal.setStartText(QDate::currentDate().addDays(-7).toString(Qt::ISODate));
        QVERIFY(run(fiscal.search()).ok());
        QVERIFY(fiscal.rows().size() > 10);
        QStringList expected;
        for (const Row &row : fiscal.rows()) {
            // The size of the list decides which customer is wanted. While it is empty, the first
            // unsent document of customer 1 is taken; with one entry, the next unsent one of
            // customer 2; with two, nothing more. Documents of customer 2 listed before the first
            // of customer 1 are passed over.
            if (expected.size() < 2 && row.value(u"Email") == u"0" && row.value(u"Entidade") == (expected.isEmpty() ? u"1" : u"2")) {
                fiscal.setTicked(row, true);
                expected << row.value(u"Numero_Documento");
            }
        }
        QCOMPARE(expected.size(), 2);
        QVERIFY(run(fiscal.emailSelection()).ok());
        QVERIFY2(!fiscal.error(), qPrintable(fiscal.error().value_or(QString())));
        // Checks that one message arrives for each ticked document, allowing for delivery that
        // ends after the call has returned.
        QTRY_COMPARE(smtp.messages().size(), 2);
        QStringList recipients;
        for (const SmtpServer::Message &message : smtp.messages()) {
            recipients << message.parsed.value("recipients").toArray().first().toString();
            // A PDF starts with the bytes "%PDF", so this tells a real report from an empty or
            // wrong attachment.
            QVERIFY(message.partBytes("application/pdf").startsWith("%PDF"));
        }
        // The order of sending is not part of the check, so both lists are compared in
        // alphabetical order.
        recipients.sort();
        QCOMPARE(recipients, (QStringList{"cafe@avenida.example", "geral@padaria.example"}));
        // Searched again, both carry the envelope mark.
        QTRY_VERIFY(!fiscal.busy());
        // The test asks for no second search itself; the controller has to bring its rows up to
        // date after mailing.
        for (const Row &row : fiscal.rows()) {
            if (expected.contains(row.value(u"Numero_Documento")))
                QCOMPARE(row.value(u"Email"), "1");
        }
    }

    void aDocumentNoneKeepsHasNoReport()
    {
        // An empty row stands for "no report": there is nothing to build a print address from.
        QVERIFY(_printRow(QStringLiteral("999999")).isEmpty());
    }
};

// The main function made here creates the application object, without which the widgets of the
// address test could not be built.
QTEST_MAIN(TestDemoReports)
#include "tst_demo_reports.moc"
