// The demo road of the repairs, on the demo workshop: the dashboard's
// counters and activities, the list filtered and sorted, a repair opened
// with an action answered, a lab line added and a file attached, and a
// new repair found in the list.
#include "demo_service.h"
#include "demo_repairs.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "demo_sign_in.h"
#include "fake_backend.h"
#include "pdf_text.h"
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "platform/tls_trust.h"
#include "platform/url_opener.h"
#include "screens/repairs/repair_home_controller.h"
#include "screens/repairs/ferv_native_screen.h"
#include "screens/repairs/ferv_repair_controller.h"
#include "screens/repairs/ferv_repair_screen.h"
#include "screens/repairs/service_order_controller.h"
#include "screens/repairs/service_order_pattern.h"
#include "screens/repairs/service_order_screen.h"
#include "services/catalog/catalog_service.h"
#include "services/client/brevant_service.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "services/print/document_print.h"
#include "services/repair/ferv_repair_pdf.h"
#include "services/repair/repair_list.h"
#include "widgets/document_preview/pdf_bytes_preview.h"
#include "widgets/page_stack.h"
#include "widgets/safe_text_browser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// Does nothing unless BREVANT_SCREENSHOT_DIR is set, so a normal run pays neither the wait nor the
// disk write. With the folder set, the name "ferv-list" becomes folder/ferv-list.png. The result
// of save() is not looked at: a folder that cannot be written to does not fail a test.
void _shot(QWidget &widget, const char *name)
{
    const QString folder = qEnvironmentVariable("BREVANT_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Lets the event loop run for a moment, so that pending layout and painting are done before
    // the widget is grabbed.
    QTest::qWait(100);
    widget.grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

} // namespace

// Qt Test runs the slots in the order they are declared, and those that use `_backend` see what
// earlier ones left there. The dashboard's count of 25 therefore has to come before the test that
// creates repair 1026, and 1026 holds only while nothing has created a repair earlier. Tests that
// need other seed data, a mail server or a real sign-in build a FakeBackend of their own.
class TestDemoRepairs : public QObject {
    Q_OBJECT

    FakeBackend _backend;
    // Created in initTestCase, since its address is known once the back end listens. Tests with
    // their own back end build their own service and leave this one alone.
    std::shared_ptr<BrevantService> _service;
    // Written out by hand: the shared back end gets the repairs installed but no sign-in. Its
    // company "1" is the owner expected for repairs 1001, 1008 and 1015 in serviceOrderRoad, while
    // 1022 belongs to company "3".
    const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                                  QStringLiteral("demo"), QStringLiteral("PT")};

    // A repair's editor over `service`, loaded.
    std::unique_ptr<FervRepairScreen> _openRepair(std::shared_ptr<BrevantService> service, const QString &repair)
    {
        // The repair's number goes in twice: to the service that reads it and in the row that
        // describes it to the screen. The wait below is qWaitFor rather than QTRY_VERIFY because
        // that macro contains a bare `return`, which a function returning a value cannot hold. A
        // timeout thus goes unreported here, and callers check loading() themselves.
        auto page = std::make_unique<FervRepairScreen>(RepairEditorService{std::move(service), _session, repair},
                                                       Row{{"Reparacao", repair}});
        page->start();
        // The caller checks that it loaded.
        [[maybe_unused]] const bool loaded =
            QTest::qWaitFor([&page] { return !page->controller()->loading(); }, TestSupport::waitLimitMs);
        return page;
    }

    // "Buscar" with a customer's tax number typed, until the first order
    // found is shown.
    static void _search(ServiceOrderScreen *screen, const QString &taxNumber)
    {
        // Widgets are found by object name, here and in the tests below, so renaming one in the
        // screen gives a null pointer here rather than a build error.
        auto *nif = screen->findChild<QLineEdit *>("os-NIF");
        nif->setText(taxNumber);
        // QLineEdit::setText() emits textChanged but not textEdited, which stands for typing by
        // the user. It is emitted by hand so that the form takes the number as if it had been
        // typed.
        Q_EMIT nif->textEdited(nif->text());
        screen->findChild<QPushButton *>("os-search")->click();
        // Both halves are needed: loading() can still be false just after the click, and the
        // repair's number stays empty until an order is shown. On a timeout the macro records the
        // failure and returns from this helper only, so the calling test goes on.
        QTRY_VERIFY(!screen->controller()->loading() && !screen->controller()->repair().isEmpty());
    }

    // "E-Mail" of the history tab, with an address and a message.
    static void _sendEmail(FervRepairController *editor, const QString &to, const QString &text)
    {
        // The history tab is opened first, so its rows are loaded and callers can look for the new
        // event there. The outcome is not checked here: a caller reads message(), which is empty
        // on success and holds the reason on refusal.
        TestSupport::run(editor->selectTab(FervRepairController::history));
        editor->setValue("Endereco", to);
        editor->setValue("TextoEmail", text);
        TestSupport::run(editor->sendEmail());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the other slots. Listening comes first because url()
        // is read below to build the service.
        QVERIFY(_backend.listenTrusted());
        // No mail server is passed, and aRepairEmailWithoutAMailServerIsRefused depends on that:
        // giving this back end one would break it.
        installDemoRepairs(_backend, QDate::currentDate());
        _service = TestSupport::demoService(_backend.url());
    }

    void dashboardAndList()
    {
        PageStack stack;
        stack.resize(1300, 900);
        // The controller gets the stack as its parent rather than a screen, because it is used by
        // two screens in turn: the dashboard now and the list after setRoot() replaces it.
        auto *home = new RepairHomeController(_service, _session, 0, &stack);
        auto *dashboard = new FervNativeScreen(home, _service, _session, 0, {});
        stack.setRoot(dashboard);
        stack.show();
        QTRY_VERIFY(!home->loading());
        QVERIFY(!home->error());
        // The summary is a row of texts, so the count is compared with "25" and not with a number.
        QCOMPARE(home->summary().value(u"Ordens"), "25");
        QVERIFY(home->activities().size() >= 5);
        _shot(stack, "ferv-dashboard");

        // Same controller as the dashboard, now with section 1, the list. The second wait is for
        // the rows this section needs.
        auto *list = new FervNativeScreen(home, _service, _session, 1, {});
        stack.setRoot(list);
        QTRY_VERIFY(!home->loading());
        QCOMPARE(home->rows().size(), 25);
        QVERIFY(home->stateEntries().size() == 6);
        // The row keeps the state's code, "P", under Estado, while column 3 of the list shows its
        // words. The emptiness check matters: without it the loop below would pass on a filter
        // that finds nothing.
        TestSupport::run(home->chooseState("P"));
        QVERIFY(!home->rows().isEmpty());
        for (const Row &row : home->rows())
            QCOMPARE(row.value(u"Estado"), "P");
        // "%" lifts the state filter. Without this step the sort check would prove nothing,
        // because with "P" still chosen the rows would all read "A aguardar peças" in column 3 in
        // whatever order they came.
        TestSupport::run(home->chooseState("%"));
        // Sorts by the state's words, ascending: "A aguardar peças" comes before "Aberta" and
        // "Pronta". Sorting works on the rows already loaded, so there is no task to wait for.
        home->sort(3, true);
        QCOMPARE(RepairList::value(home->rows().first(), 3), "A aguardar peças");
        _shot(stack, "ferv-list");
    }

    void openActLabFileAndCreate()
    {
        // The folder and the photo in it are deleted when this goes out of scope, so it has to
        // live until attachFile() has read the file.
        QTemporaryDir folder;
        const QString photo = folder.filePath("foto-ecra.png");
        {
            // The file holds just the eight bytes of the PNG signature. The length is given
            // explicitly, and the inner block closes the file so that its bytes are on disk before
            // the chooser hands out the path.
            QFile file(photo);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
        }
        // Stands in for the file dialog, which would block the test: the queued path is what
        // chooseFile() receives further down. The instance is shared by the whole program, so it
        // is set back to null once the file is attached.
        auto chooser = std::make_shared<MemoryFileChooser>();
        chooser->enqueue(photo);
        FileChooser::setInstance(chooser);

        PageStack stack;
        stack.resize(1300, 900);
        stack.setRoot(new QWidget);
        stack.show();
        // push() returns a task that ends when the page is closed, with the page's result. This
        // test closes the page itself with pop() and has no use for the result. The new repair
        // further down awaits its task to learn the number.
        auto *page = new FervRepairScreen(RepairEditorService{_service, _session, "1001"}, Row{{"Reparacao", "1001"}});
        page->start();
        auto closed = stack.push(page);
        FervRepairController *editor = page->controller();
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->value("Descricao"), "Ecrã partido após queda");
        QVERIFY(editor->options("Estado", "Estado").size() == 6);
        _shot(stack, "ferv-editor");

        TestSupport::run(editor->selectTab(FervRepairController::actions));
        // Taken as a copy, since answering replaces what the tab shows. The check then reads the
        // row from the controller again: `first` still holds the values from before the answer.
        const Row first = editor->rows(FervRepairController::actions).first();
        TestSupport::run(editor->answerAction(first, true, true));
        QCOMPARE(editor->rows(FervRepairController::actions).first().value(u"Sim"), "1");

        TestSupport::run(editor->selectTab(FervRepairController::laboratory));
        // The reference is typed into the form and searchCatalog() looks for it. Exactly one
        // article must match, so that taking the first result is certain to take the right one.
        editor->setValue("LabReferencia", "ECR-A54");
        const auto found = TestSupport::run(editor->searchCatalog());
        QCOMPARE(found.value->value().size(), 1);
        editor->chooseArticle(found.value->value().first());
        // The quantity is typed with a decimal comma, as a Portuguese user would. It comes back as
        // plain "1" in the invoice's text below.
        editor->setValue("LabQuantidade", "1,0");
        TestSupport::run(editor->createLine());
        // message() is an optional text: nothing in it means the server accepted the line.
        QVERIFY(!editor->message());
        QCOMPARE(editor->productRows().last().value(u"Referencia"), "ECR-A54");
        _shot(stack, "ferv-laboratory");

        TestSupport::run(editor->selectTab(FervRepairController::files));
        // Picks the queued photo. Choosing and attaching are separate steps because the
        // description is filled in between them.
        TestSupport::run(editor->chooseFile());
        editor->setValue("FicheiroDescricao", "Foto do ecrã");
        TestSupport::run(editor->attachFile());
        QVERIFY(!editor->message());
        const Row file = editor->rows(FervRepairController::files).last();
        QVERIFY(FervRepairController::fileAddress(file));
        FileChooser::setInstance(nullptr);

        TestSupport::run(editor->selectTab(FervRepairController::billing));
        // Choosing the type starts a lookup of the document series, which runs on its own.
        // createDocument() has to wait for it, or it would go out before the series are known.
        // "FT" is an invoice and "ORC" a quote, as the rows of the refused billing test name them.
        editor->chooseDocumentType("FT");
        QTRY_VERIFY(!editor->lookupLoading("Serie"));
        TestSupport::run(editor->createDocument());
        QCOMPARE(editor->rows(FervRepairController::billing).size(), 1);
        _shot(stack, "ferv-billing");
        // "Ver": the document's report, a PDF on the demo server.
        const auto print = TestSupport::run(editor->documentPrintRow(editor->rows(FervRepairController::billing).first()));
        // Two levels are checked before the double dereference below: the outer value is missing
        // when the request failed, the inner one when there is no document to print.
        QVERIFY(print.value && *print.value);
        const auto pdf = TestSupport::run(loadDocumentPdf(documentPrintUri(**print.value)));
        QVERIFY(pdf.ok());
        QVERIFY(pdf.value->startsWith("%PDF"));
        // Written as a Portuguese report server writes it.
        const QString document = TestSupport::pdfText(*pdf.value).simplified();
        // The first text is one whole table row: reference and name, quantity 1, unit price 89,90
        // €, VAT 23% and line value 89,90 €. It can be matched as one string because simplified()
        // turns the line breaks and runs of spaces between the cells into single spaces.
        for (const QString &expected :
             {QStringLiteral("ECR-A54 Ecrã Samsung Galaxy A54 1 89,90 € 23% 89,90 €"),
              QStringLiteral("Resumo do IVA"),
              QStringLiteral("Data: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))})
            QVERIFY2(document.contains(expected), qPrintable(document));
        // The opposite check: the amounts must not also appear with a currency code or a decimal
        // point, which the contains() checks above would let through.
        QVERIFY2(!document.contains(QStringLiteral("EUR")) && !document.contains(QStringLiteral("89.90")),
                 qPrintable(document));
        stack.pop(page);

        // A new repair, then found in the list.
        auto *fresh = new FervRepairScreen(RepairEditorService{_service, _session, ""}, Row());
        fresh->start();
        auto created = stack.push(fresh);
        FervRepairController *creator = fresh->controller();
        QTRY_VERIFY(!creator->loading());
        // Customer 3 is Maria Fernandes, whose name the list has to show at the end although only
        // her number is entered here.
        creator->setValue("Entidade", "3");
        creator->setValue("Descricao", "Não liga depois de atualização");
        TestSupport::run(creator->save());
        // Saving a new repair closes its page, which ends the task from push() with the new number
        // as its result. The 25 seeded repairs end at 1025, so this one is 1026.
        const auto identifier = TestSupport::run(std::move(created));
        QCOMPARE(identifier.value->toString(), "1026");
        // No screen is involved this time, so the test calls load() itself. The search text is set
        // first because load() is what applies it.
        RepairHomeController home(_service, _session, 1);
        home.setSearchText("depois de atualização");
        TestSupport::run(home.load());
        QCOMPARE(home.rows().size(), 1);
        QCOMPARE(home.rows().first().value(u"Nome"), "Maria Fernandes");
    }
    // "Criar" on the billing tab: a repair with no line is refused with the
    // server's reason and nothing is issued; an invoice bills the lines at
    // their value and VAT, and a second one finds nothing left to bill.
    void billingIssuesOnlyWhatTheRepairHolds()
    {
        // Needs a repair that starts with no lines. No other test uses 1007, so the line and the
        // invoice added here disturb nothing else.
        const auto page = _openRepair(_service, "1007");
        FervRepairController *editor = page->controller();
        QVERIFY(!editor->loading());
        TestSupport::run(editor->selectTab(FervRepairController::billing));
        editor->chooseDocumentType("FT");
        QTRY_VERIFY(!editor->lookupLoading("Serie"));
        TestSupport::run(editor->createDocument());
        // With no message at all, value_or("") gives an empty text, so the check fails cleanly
        // instead of reading an empty optional. The message is also printed on failure, to show
        // which refusal came instead.
        QVERIFY2(editor->message().value_or("").contains(QStringLiteral("não tem linhas por faturar")),
                 qPrintable(editor->message().value_or("")));
        QVERIFY(editor->rows(FervRepairController::billing).isEmpty());

        TestSupport::run(editor->selectTab(FervRepairController::laboratory));
        editor->setValue("LabReferencia", "ECR-A54");
        editor->chooseArticle(TestSupport::run(editor->searchCatalog()).value->value().first());
        editor->setValue("LabQuantidade", "2");
        TestSupport::run(editor->createLine());
        // Type and series are chosen again after the visit to the laboratory tab, and the series
        // lookup is awaited as before.
        TestSupport::run(editor->selectTab(FervRepairController::billing));
        editor->chooseDocumentType("FT");
        QTRY_VERIFY(!editor->lookupLoading("Serie"));
        TestSupport::run(editor->createDocument());
        QCOMPARE(editor->rows(FervRepairController::billing).size(), 1);
        const Row invoice = editor->rows(FervRepairController::billing).first();
        // Two screens at 89.90 make 179.80. VAT at 23% is 41.354, rounded to 41.35, and the total
        // is 179.80 + 41.35 = 221.15. The row carries plain decimal points; the comma and the euro
        // sign belong to the printed document.
        QCOMPARE(invoice.value(u"Valor_Debito"), "179.80");
        QCOMPARE(invoice.value(u"Valor_Impostos"), "41.35");
        QCOMPARE(invoice.value(u"Valor_Total"), "221.15");
        // The same request again, with nothing changed in between: the lines are now billed, so
        // the answer is the one given for a repair without lines, and the invoice list stays at
        // one.
        TestSupport::run(editor->createDocument());
        QVERIFY2(editor->message().value_or("").contains(QStringLiteral("não tem linhas por faturar")),
                 qPrintable(editor->message().value_or("")));
        QCOMPARE(editor->rows(FervRepairController::billing).size(), 1);
    }

    // "E-Mail" of the history tab: the demo back end sends the message
    // through the shop's SMTP server, so it arrives, and the history says so.
    // The reason the server gives for a document with nothing to bill is
    // one of its messages the program knows: the user reads it in the
    // interface language.
    void aRefusedBillingSpeaksTheInterfaceLanguage_data()
    {
        // The first two rows differ only in language and the last two only in document type, so
        // between them they show that the text depends on both.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("reason");
        QTest::newRow("invoice, Portuguese") << "pt-PT" << "FT" << "A reparação não tem linhas por faturar.";
        QTest::newRow("invoice, English") << "en-GB" << "FT" << "The repair has no lines left to invoice.";
        QTest::newRow("quote, English") << "en-GB" << "ORC" << "The repair has no lines to quote.";
    }

    void aRefusedBillingSpeaksTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, type);
        QFETCH(QString, reason);
        // The translations have to be loaded before the language is switched, and both before the
        // refusal arrives, as that is when its text is chosen.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(language);
        // All three data rows use the same repair on the shared back end. That works because a
        // refused document leaves nothing behind.
        const auto page = _openRepair(_service, "1011");
        FervRepairController *editor = page->controller();
        QVERIFY(!editor->loading());
        TestSupport::run(editor->selectTab(FervRepairController::billing));
        editor->chooseDocumentType(type);
        QTRY_VERIFY(!editor->lookupLoading("Serie"));
        TestSupport::run(editor->createDocument());
        // Put back before the comparisons, because a failing one returns from the function at once
        // and would leave the language set for later tests. The message read below was already
        // worded when the refusal came in.
        PosLocaleController::followDevice();
        QCOMPARE(editor->message().value_or(QString()), reason);
        QVERIFY(editor->rows(FervRepairController::billing).isEmpty());
    }

    void aRepairEmailReachesTheMailServer()
    {
        // Started before the back end is set up, since its port, user and password go into the
        // MailServer settings. Its certificate authority has to be known to this process too, or
        // the TLS connection would be refused.
        SmtpServer smtp;
        QVERIFY2(smtp.start(), qPrintable(smtp.error()));
        QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoRepairs(backend, QDate::currentDate(),
                           DemoPos::MailServer{"127.0.0.1", smtp.port(), smtp.options().user, smtp.options().password,
                                               "oficina@demo.example", false});
        auto service = TestSupport::demoService(backend.url());
        const auto page = _openRepair(service, "1001");
        FervRepairController *editor = page->controller();
        QVERIFY(!editor->loading());
        _sendEmail(editor, "maria.fernandes@mail.pt", "O seu telemóvel está pronto a levantar.");
        QVERIFY2(!editor->message(), qPrintable(editor->message().value_or("")));
        // Waits instead of comparing once, because the SMTP server records the message on its own
        // schedule.
        QTRY_COMPARE(smtp.messages().size(), 1);
        // The list is kept in a variable because `message` below is a reference into it. It also
        // fixes the content, whatever arrives later.
        const QList<SmtpServer::Message> messages = smtp.messages();
        const SmtpServer::Message &message = messages.first();
        QCOMPARE(message.parsed.value("recipients").toArray().first().toString(), "maria.fernandes@mail.pt");
        // Only part of the subject is compared: this repair names a device, so the subject goes on
        // after the number. The repair without a device below is compared in full.
        QVERIFY2(message.parsed.value("subject").toString().contains(QStringLiteral("Reparação n.º 1001")),
                 qPrintable(message.parsed.value("subject").toString()));
        QVERIFY(message.part("text/plain").value("text").toString().contains(
            QStringLiteral("O seu telemóvel está pronto a levantar.")));
        // The history runs newest first, and sendEmail() has refreshed it: the tab was opened
        // before the message went out and is not opened again.
        QCOMPARE(editor->rows(FervRepairController::history).first().value(u"Evento"),
                 "E-mail enviado para maria.fernandes@mail.pt");

        // A repair without a device named: the subject stops at its number.
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *fresh = new FervRepairScreen(RepairEditorService{service, _session, ""}, Row());
        fresh->start();
        auto created = stack.push(fresh);
        QTRY_VERIFY(!fresh->controller()->loading());
        fresh->controller()->setValue("Entidade", "3");
        fresh->controller()->setValue("Descricao", "Não liga");
        TestSupport::run(fresh->controller()->save());
        // The number comes from the server through the closed page, and it is used both to open
        // the repair and to build the expected subject.
        const QString number = TestSupport::run(std::move(created)).value->toString();
        const auto bare = _openRepair(service, number);
        _sendEmail(bare->controller(), "maria.fernandes@mail.pt", "Já está pronto.");
        // The count is 2 because the first message is still in the same server's list; last() is
        // the new one.
        QTRY_COMPARE(smtp.messages().size(), 2);
        QCOMPARE(smtp.messages().last().parsed.value("subject").toString(), QStringLiteral("Reparação n.º ") + number);
    }

    // Without an SMTP server the back end refuses the e-mail rather than
    // log it as sent.
    void aRepairEmailWithoutAMailServerIsRefused()
    {
        const auto page = _openRepair(_service, "1002");
        FervRepairController *editor = page->controller();
        QVERIFY(!editor->loading());
        _sendEmail(editor, "geral@padariacentral.pt", "Orçamento em anexo.");
        QVERIFY2(editor->message().value_or("").contains(QStringLiteral("não está configurado")),
                 qPrintable(editor->message().value_or("")));
        // Looks for the beginning of the event that a sent message logs, "E-mail enviado para …",
        // whatever the address. The rows are loaded because _sendEmail() opened the history tab.
        for (const Row &event : editor->rows(FervRepairController::history))
            QVERIFY(!event.value(u"Evento").startsWith(u"E-mail enviado"));
    }

    // The service order of the repair home: Maria Fernandes' repairs by her
    // tax number (one held by the Coimbra shop, one delivered and closed),
    // then a new order with a drawn pattern, saved and read back.
    void serviceOrderRoad()
    {
        // The repairs alone do not answer a customer search, so this gives the same customer
        // whatever is asked. It stays in place on the shared back end for the tests that follow.
        _backend.setResponder("Entity.Query", [](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "3"}, {"Nome", "Maria Fernandes"},
                                                          {"Contribuinte", "234567899"}, {"Morada1", "Rua da Sofia"},
                                                          {"Morada2", "12"}, {"Telefone", "912345678"}}}));
        });
        PageStack stack;
        stack.resize(1300, 1000);
        bool wentBack = false;
        // The last argument is called when the user leaves the page. As root of the stack this
        // screen has no page below it to return to, so the flag is how the test sees the click on
        // "os-back".
        auto *screen = new ServiceOrderScreen(_service, _session, {}, {}, true, [&wentBack] { wentBack = true; });
        stack.setRoot(screen);
        stack.show();
        screen->start();
        ServiceOrderController *form = screen->controller();
        QTRY_VERIFY(!form->loading());

        // Typed with spaces while the customer's record has 234567899: the search has to accept
        // both ways of writing it.
        _search(screen, "234 567 899");
        QCOMPARE(form->error(), QString());
        // Her four seeded repairs (and any made by the road above), highest first.
        QStringList found;
        for (const Row &row : form->results())
            found.append(ServiceOrderRules::owner(row, _session) + '|' + ServiceOrderRules::repairIdentifier(row));
        QVERIFY(found.size() >= 4);
        // Her newer repairs come first, so the seeded four are the last four. With 1026 made above
        // there are five results and mid(1) is compared; when this test runs alone there are four
        // and mid(0) is. The number before the bar is the company that holds the repair.
        QCOMPARE(found.mid(found.size() - 4), (QStringList{"3|1022", "1|1015", "1|1008", "1|1001"}));
        QCOMPARE(form->position(), 0);
        QVERIFY(screen->findChild<QWidget *>("os-next")->isVisible());
        // The position counts from 0 but the label from 1: position 0 of five results reads "1 /
        // 5".
        QCOMPARE(screen->findChild<QLabel *>("os-result-position")->text(),
                 QStringLiteral("1 / %1").arg(found.size()));
        // Steps over the repairs made by earlier tests, if there are any. The loop ends because
        // 1022 was just found in the results.
        while (form->repair() != u"1022") {
            screen->move(+1);
            QTRY_VERIFY(!form->loading());
        }
        QCOMPARE(form->ownerCompany(), "3");
        QVERIFY(!form->closed());
        // The customer's name is fixed on an order that exists, while details of the device can
        // still be filled in, even though another company holds the repair.
        QVERIFY(screen->findChild<QLineEdit *>("os-Nome")->isReadOnly());
        QVERIFY(!screen->findChild<QLineEdit *>("os-IMEI")->isReadOnly());
        _shot(stack, "service-order-found");

        // The next result after 1022 in the order checked above. Being closed has to show in the
        // screen too: saving is off and the notice is visible.
        screen->move(+1); // 1015, delivered
        QTRY_VERIFY(!form->loading());
        QCOMPARE(form->repair(), "1015");
        QVERIFY(form->closed());
        QVERIFY(!screen->findChild<QPushButton *>("os-save")->isEnabled());
        QVERIFY(screen->findChild<QLabel *>("os-closed")->isVisible());

        // A new order started from a found one keeps its customer. The address is put together
        // from Morada1 and Morada2: "Rua da Sofia" and "12" become "Rua da Sofia 12".
        screen->create();
        QTRY_VERIFY(!form->loading());
        QCOMPARE(form->field("Nome"), "Maria Fernandes");
        QCOMPARE(form->field("Morada"), "Rua da Sofia 12");
        QVERIFY(form->lookup("Codigo_MM").size() >= 6);
        form->setField("NumeroSerie", "R58N123456");
        form->setField("DescricaoCliente", "Não carrega e aquece muito.");
        form->setField("Tipo", "Telemóvel");
        // Order values hold codes from the lookups, unlike the free text given to setField(), and
        // have setters and getters of their own.
        form->setOrderValue("Estado", "A");
        form->setOrderValue("Codigo_MM", "SAM-A54");
        form->setOrderValue("Condicao", "USO");
        auto *pattern = screen->findChild<ServiceOrderPattern *>("os-pattern");
        // The three points lie on the diagonal of the pattern, 33 pixels apart. With the dots
        // numbered row by row in a 3 by 3 grid, the diagonal is 1, 5, 9. Changing the size of the
        // widget's grid means changing these points.
        QTest::mousePress(pattern, Qt::LeftButton, {}, QPoint(14, 14));
        for (const QPoint point : {QPoint(47, 47), QPoint(80, 80)}) {
            // Built by hand so that the move says the left button is held: a move has no button of
            // its own, hence NoButton, and the held ones go in the next argument. No release is
            // sent, so the value checked below must already follow the drag.
            QMouseEvent drag(QEvent::MouseMove, point, pattern->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(pattern, &drag);
        }
        QCOMPARE(form->orderValue("PadraoDesbloqueio"), "1-5-9");
        screen->save();
        QTRY_VERIFY(!form->loading());
        QCOMPARE(form->error(), QString());
        QCOMPARE(form->info(), ServiceOrderController::savedText);
        QVERIFY(!form->isNew());
        // The exact number depends on which tests ran before, so it is only required to lie past
        // the seeded ones. A text that is no number gives 0 and fails as well.
        QVERIFY(form->repair().toInt() > 1025);
        // Checked again after saving, when the form shows the order as read back from the server.
        QCOMPARE(form->orderValue("PadraoDesbloqueio"), "1-5-9");
        QCOMPARE(form->field("Nome"), "Maria Fernandes");
        _shot(stack, "service-order-saved");

        screen->findChild<QPushButton *>("os-back")->click();
        QVERIFY(wentBack);
    }
    // In the whole demo: a repair made with "Nova reparação", found with
    // "Buscar", shows only what was entered (no device kind, IMEI, intake
    // box or unlock pattern of its own); a new order shows the customer's
    // address as the customer search gives it, and once saved the same.
    void aNewRepairsOrderShowsWhatWasEntered()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QVERIFY(installDemoShop(backend, {demoShopData()}));
        auto service = TestSupport::demoService(backend.url());
        const auto signedIn = TestSupport::run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok());
        BrevantSession session;
        // Signing in gives a session for each company the user may enter. Company "1" is picked by
        // its number, so the order of the list does not matter.
        for (const BrevantSession &company : *signedIn.value) {
            if (company.empresa == u"1")
                session = company;
        }
        // Sent straight to the service with nothing but the customer and a description, so
        // whatever else the order shows later was not entered by anyone.
        const auto made = TestSupport::run(service->ferv(
            session, QStringLiteral("Repair.Create"), Row{{"Entidade", "3"}, {"Descricao", "Ecrã partido"}}));
        QVERIFY(made.ok());
        // The answer is a list of tables: this takes the first row of the first. value(0) gives an
        // empty entry where there is none, so a missing number reaches the check below as an empty
        // text.
        const QString repair = made.value->value(0).value(0).value(u"Reparacao");
        QVERIFY(!repair.isEmpty());

        PageStack stack;
        stack.resize(1300, 1000);
        auto *screen = new ServiceOrderScreen(service, session, {}, {}, true, [] {});
        stack.setRoot(screen);
        stack.show();
        screen->start();
        ServiceOrderController *form = screen->controller();
        QTRY_VERIFY(!form->loading());
        _search(screen, "234567899");
        // Results come highest number first, so the repair just made is the one shown without
        // stepping through them.
        QCOMPARE(form->repair(), repair);
        for (const char *key : {"Tipo", "IMEI", "PinSIM"})
            QCOMPARE(form->field(QString::fromLatin1(key)), QString());
        // Compared with "1" rather than with an empty text: any value that does not mark the box
        // will do.
        QVERIFY(form->orderValue(QStringLiteral("EntradaBalcao")) != u"1");
        QCOMPARE(form->orderValue(QStringLiteral("PadraoDesbloqueio")), QString());
        // This back end answers from the shop's own customers, so the address is fuller than the
        // one serviceOrderRoad gets from its fixed reply. It is kept to compare with the new order
        // before and after saving.
        const QString address = form->field(QStringLiteral("Morada"));
        QCOMPARE(address, "Rua da Sofia 12, 2.º Esq., 3000-389 Coimbra");

        screen->create();
        QTRY_VERIFY(!form->loading());
        QCOMPARE(form->field(QStringLiteral("Morada")), address);
        form->setField(QStringLiteral("NumeroSerie"), QStringLiteral("R58N999001"));
        form->setField(QStringLiteral("DescricaoCliente"), QStringLiteral("Não liga."));
        form->setOrderValue(QStringLiteral("Estado"), QStringLiteral("A"));
        form->setOrderValue(QStringLiteral("Codigo_MM"), QStringLiteral("SAM-A54"));
        form->setOrderValue(QStringLiteral("Condicao"), QStringLiteral("USO"));
        screen->save();
        QTRY_VERIFY(!form->loading());
        QCOMPARE(form->error(), QString());
        QVERIFY(!form->isNew());
        QCOMPARE(form->field(QStringLiteral("Morada")), address);
        QCOMPARE(form->field(QStringLiteral("IMEI")), QString());
        QCOMPARE(form->orderValue(QStringLiteral("PadraoDesbloqueio")), QString());
    }

    // In the whole demo the workshop is the chosen company's: its dashboard
    // counts the company's customers and articles (an article created
    // counts at once, as this month's), and a repair's delivery receipt
    // names the company that holds it: the chosen one, or the Coimbra shop
    // for the repair it holds.
    void theWorkshopIsTheCompanys()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QVERIFY(installDemoShop(backend, {demoShopData()}));
        auto service = TestSupport::demoService(backend.url());
        const auto signedIn = TestSupport::run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok());
        BrevantSession session;
        for (const BrevantSession &company : *signedIn.value) {
            if (company.empresa == u"1")
                session = company;
        }
        QVERIFY(!session.sessao.isEmpty());
        // The expected counts are read through the shop's own requests instead of being written
        // here, so the test goes on working when the demo data grows. The size checks keep two
        // empty answers from matching each other.
        const auto customers = TestSupport::run(service->execute(session, QStringLiteral("Entity.Initial.Read"), {}));
        QVERIFY(customers.ok() && customers.value->size() > 10);
        const auto articles = TestSupport::run(service->query(session, QStringLiteral("Catalog.Query"), 0, QString()));
        QVERIFY(articles.ok() && !articles.value->isEmpty());

        RepairHomeController home(service, session, 0);
        TestSupport::run(home.load());
        QVERIFY(!home.error());
        QCOMPARE(home.summary().value(u"Clientes"), QString::number(customers.value->size()));
        QCOMPARE(home.summary().value(u"Catalogo"), QString::number(articles.value->size()));
        QCOMPARE(home.summary().value(u"CatalogoMes"), "0");
        // With Create set to "1" this adds an article instead of changing one. The counter of this
        // month's articles was 0 just before, so the 1 below can come only from it.
        QVERIFY(TestSupport::run(CatalogService(service, session)
                                     .saveSection(Row{{"Referencia", "TOS01"},
                                                      {"Descricao", "Tosta mista"},
                                                      {"Section", "Base"},
                                                      {"Create", "1"},
                                                      {"Data", ""},
                                                      {"Data_Extenso", ""},
                                                      {"Extenso", "1"}}))
                    .ok());
        // The summary is the one from the last load(), so it has to be loaded again to show the
        // new article.
        TestSupport::run(home.load());
        QCOMPARE(home.summary().value(u"Catalogo"), QString::number(articles.value->size() + 1));
        QCOMPARE(home.summary().value(u"CatalogoMes"), "1");

        struct Held {
            const char *repair;
            const char *company;
            const char *vat;
        };
        // The same session asks for both receipts, so a difference in the header comes from the
        // repair's holder. 1022 is held by the Coimbra shop.
        for (const Held &held : {Held{"1001", "Padaria Central, Lda.", "509876544"},
                                 Held{"1022", "Ombrel Coimbra", "509111220"}}) {
            // No editor is opened: the service reads the receipt's row and fervRepairReceiptPdf()
            // draws it.
            const auto read =
                TestSupport::run(RepairEditorService{service, session, QString::fromLatin1(held.repair)}.receipt());
            QVERIFY(read.ok() && !read.value->isEmpty());
            const QString receipt = TestSupport::pdfText(fervRepairReceiptPdf(read.value->first()));
            QVERIFY2(receipt.contains(QString::fromUtf8(held.company)), qPrintable(receipt));
            QVERIFY2(receipt.contains(QString::fromLatin1(held.vat)), qPrintable(receipt));
            // "Ombrel Lisboa" heads the receipt of 1001 when the repairs are installed without the
            // shop, as receiptAndContract shows. Here the company's own name has to take its
            // place.
            QVERIFY2(!receipt.contains(QStringLiteral("Ombrel Lisboa")), qPrintable(receipt));
        }
    }

    // From a repair in the editor, "Ordem Serviço" opens that repair's
    // order as a page of its own, held by the Coimbra shop, without search.
    void serviceOrderFromTheEditor()
    {
        PageStack stack;
        stack.resize(1300, 1000);
        stack.setRoot(new QWidget);
        stack.show();
        auto *editor = new FervRepairScreen(RepairEditorService{_service, _session, "1022"}, Row{{"Reparacao", "1022"}});
        editor->start();
        auto closed = stack.push(editor);
        QTRY_VERIFY(!editor->controller()->loading());
        editor->findChild<QPushButton *>("ferv-service-order")->click();
        ServiceOrderScreen *order = nullptr;
        // The assignment inside the check is intended: the condition is tried again until the page
        // on top is a service order, and the cast gives null while it is still the editor.
        QTRY_VERIFY((order = qobject_cast<ServiceOrderScreen *>(stack.top())) != nullptr);
        QTRY_VERIFY(!order->controller()->loading());
        QCOMPARE(order->controller()->error(), QString());
        QCOMPARE(order->controller()->repair(), "1022");
        QCOMPARE(order->controller()->ownerCompany(), "3");
        QCOMPARE(order->controller()->field("NIF"), "234567899");
        // The Coimbra header's logo comes from the demo back end itself.
        auto *header = order->findChild<SafeTextBrowser *>("os-header");
        const QUrl logo = _backend.url().resolved(QUrl("imagens/ombrel-coimbra.png"));
        // The picture is fetched after the page is shown. Until then the resource holds no image
        // and its width is 0, so the check waits for the real one, 260 pixels wide.
        QTRY_COMPARE(header->document()->resource(QTextDocument::ImageResource, logo).value<QImage>().width(), 260);
        _shot(stack, "service-order-coimbra");
        // The order was opened for one given repair, so the search that _search() uses in the
        // other tests is not offered here.
        QVERIFY(!order->findChild<QPushButton *>("os-search")->isVisible());
        order->findChild<QPushButton *>("os-back")->click();
        QTRY_COMPARE(stack.top(), editor);
    }

    // Maria Fernandes' first repair: "Talão Entrega" shows the receipt of
    // the demo's row, "Contrato" opens her signed contract, which the demo
    // serves as a PDF.
    // The workshop answers in the language of the session that asks: the
    // list's states, the editor's state and condition, the history's
    // events (a state change among them) and the dashboard's activities.
    void theWorkshopSpeaksTheSessionsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("damaged");
        // Four texts in a fixed order: state and event of the newest history entry, then state and
        // event of the oldest. The first also serves as the expected label of the editor's state
        // after saving.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("activities");
        QTest::addColumn<QStringList>("warrantyClaims");
        QTest::newRow("Portuguese") << "PT" << "A aguardar peças" << "Danificado"
                                    << QStringList{"Pronta", "Estado alterado para Pronta", "Aberta", "Reparação criada"}
                                    << QStringList{"Orçamento enviado ao cliente — Maria Fernandes",
                                                   "Hotel Mar Azul, S.A. — ficha atualizada"}
                                    << QStringList{"Não", "Fabricante", "Loja"};
        QTest::newRow("English") << "GB" << "Waiting for parts" << "Damaged"
                                 << QStringList{"Ready", "State changed to Ready", "Open", "Repair created"}
                                 << QStringList{"Quote sent to the customer — Maria Fernandes",
                                                "Hotel Mar Azul, S.A. — record updated"}
                                 << QStringList{"No", "Manufacturer", "Shop"};
    }

    void theWorkshopSpeaksTheSessionsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, waiting);
        QFETCH(QString, damaged);
        QFETCH(QStringList, events);
        QFETCH(QStringList, activities);
        QFETCH(QStringList, warrantyClaims);
        // The user reads the program in the language they signed in with.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        // The session's "GB" and the interface's "en-GB" are separate codes and have to be set to
        // match: the server words the states and events, the program the warranty claims.
        PosLocaleController::useConfiguredCode(language == u"GB" ? QStringLiteral("en-GB") : QStringLiteral("pt-PT"));
        // Runs on every way out of the function, a failing check included, so the language never
        // stays set for later tests.
        const auto restore = qScopeGuard([] { PosLocaleController::followDevice(); });
        // A back end of its own for each data row, because the session's language comes from the
        // sign-in data and because repair 1001 is changed below.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoSignIn(backend, QJsonDocument::fromJson(QStringLiteral(R"({"users": {"demo": "demo"},
            "companies": [{"Empresa": "1", "Descricao": "Ombrel Lisboa", "Lingua": "%1"}]})")
                                                               .arg(language)
                                                               .toUtf8())
                                       .object());
        installDemoRepairs(backend, QDate::currentDate());
        auto service = TestSupport::demoService(backend.url());
        const auto signedIn = TestSupport::run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok() && signedIn.value->size() == 1);
        const BrevantSession session = signedIn.value->first();

        RepairHomeController dashboard(service, session, 0);
        TestSupport::run(dashboard.load());
        QVERIFY(!dashboard.error());
        QStringList shown;
        for (const Row &activity : dashboard.activities())
            shown << activity.value(u"Descricao");
        // Looks for the expected activities among all those shown, as the dashboard lists others
        // too. The names of people and companies stay the same in both languages; the words around
        // them change.
        for (const QString &activity : activities)
            QVERIFY2(shown.contains(activity), qPrintable(shown.join(u'|')));

        RepairHomeController list(service, session, 1);
        TestSupport::run(list.chooseState(QStringLiteral("P")));
        QVERIFY(!list.error() && !list.rows().isEmpty());
        for (const Row &row : list.rows())
            QCOMPARE(RepairList::value(row, 3), waiting);

        auto page = std::make_unique<FervRepairScreen>(RepairEditorService{service, session, "1001"},
                                                       Row{{"Reparacao", "1001"}});
        page->start();
        FervRepairController *editor = page->controller();
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->displayLabel("Condicao").value_or(QString()), damaged);
        // The warranty claims are the words the program translates itself.
        QStringList claims;
        for (const RepairOption &option : editor->options("GarantiaAcionada", "GarantiaAcionada"))
            claims << option.label;
        // Drops choices with no label, such as a blank one for "nothing chosen", so the comparison
        // covers the words alone and their order.
        claims.removeAll(QString());
        QCOMPARE(claims, warrantyClaims);
        // "R" is the code of the state shown as "Pronta" or "Ready". Saving it writes the history
        // entry that is checked at the end.
        editor->setValue("Estado", "R");
        TestSupport::run(editor->save());
        QVERIFY2(!editor->message(), qPrintable(editor->message().value_or(QString())));
        // Saving closes the editor; the repair opened again shows the change.
        page = std::make_unique<FervRepairScreen>(RepairEditorService{service, session, "1001"},
                                                  Row{{"Reparacao", "1001"}});
        page->start();
        // Has to be taken again: the earlier controller belonged to the screen that was just
        // replaced.
        editor = page->controller();
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->displayLabel("Estado").value_or(QString()), events.at(0));
        TestSupport::run(editor->selectTab(FervRepairController::history));
        const RowList &history = editor->rows(FervRepairController::history);
        // At least two entries, so that first() and last() are different rows: the state change
        // and the creation.
        QVERIFY(history.size() >= 2);
        QCOMPARE(QStringList({history.first().value(u"Estado_Descricao"), history.first().value(u"Evento"),
                              history.last().value(u"Estado_Descricao"), history.last().value(u"Evento")}),
                 events);
    }

    void receiptAndContract()
    {
        struct Shown {
            QByteArray pdf;
            QString name;
        };
        auto shown = std::make_shared<QList<Shown>>();
        // Receives the PDF in place of the preview window. The list is shared with the handler
        // rather than captured by reference, so it stays valid for as long as the handler is
        // installed.
        setPdfBytesHandler([shown](QWidget *, QByteArray pdf, QString name) -> QCoro::Task<> {
            shown->append({std::move(pdf), std::move(name)});
            co_return;
        });
        // Records addresses instead of opening a browser. Like the PDF handler it is set for the
        // whole program, so both are taken away at the end.
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        PageStack stack;
        stack.resize(1300, 1000);
        stack.setRoot(new QWidget);
        stack.show();
        auto *editor = new FervRepairScreen(RepairEditorService{_service, _session, "1001"}, Row{{"Reparacao", "1001"}});
        editor->start();
        auto closed = stack.push(editor);
        QTRY_VERIFY(!editor->controller()->loading());
        editor->findChild<QPushButton *>("ferv-report-entrega")->click();
        QTRY_COMPARE(shown->size(), 1);
        QCOMPARE(shown->first().name, "Talao-Entrega-1001.pdf");
        const QString receipt = TestSupport::pdfText(shown->first().pdf);
        // The "&" must arrive in the PDF as a plain character, not as an escape or a gap. The
        // texts go through fromUtf8() because of accents such as the one in "Ecrã".
        for (const char *expected : {"Ombrel Lisboa", "Maria Fernandes", "Ecrã partido após queda", "*** Ana Sousa ***",
                                     "Tel. 213 000 111 & oficina@ombrel.pt"})
            QVERIFY2(receipt.contains(QString::fromUtf8(expected)), expected);

        // The contract takes the other way out: the receipt is handed over as bytes, while the
        // contract is an address given to the opener. Loading that address afterwards shows that
        // it really leads to a PDF.
        editor->findChild<QPushButton *>("ferv-report-contrato")->click();
        QTRY_COMPARE(opener->opened.size(), 1);
        const QUrl contract = opener->opened.first();
        QCOMPARE(contract.scheme(), "https");
        const auto pdf = TestSupport::run(loadDocumentPdf(contract));
        QVERIFY(pdf.ok() && pdf.value->startsWith("%PDF"));
        QVERIFY2(!editor->controller()->message(), qPrintable(editor->controller()->message().value_or(QString())));
        setPdfBytesHandler({});
        UrlOpener::setInstance(nullptr);
    }
};

// Provides main() with the application object that the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is declared in this .cpp and not in a header, and its
// name has to follow the name of the source file.
QTEST_MAIN(TestDemoRepairs)
#include "tst_demo_repairs.moc"
