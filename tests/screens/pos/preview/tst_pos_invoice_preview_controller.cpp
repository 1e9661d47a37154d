// The document preview's flows without a window: the default width from
// the settings, print, PDF to the file chooser, and e-mail through the real
// SMTP client to a local server.
#include "demo_pos.h"
#include "demo_shop_data.h"
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "sample_receipts.h"
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/curl_mail_sender.h"
#include "platform/file_chooser.h"
#include "platform/preference_store.h"
#include "platform/printer_link.h"
#include "platform/tls_trust.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/mail/pos_email_suggestion_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/pos/preview/pos_invoice_preview_controller.h"
#include "texts/pos_locale_controller.h"

#include <QApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;
using Layout = PosInvoicePreviewController::Layout;

namespace {

// The co_return makes this a coroutine, so a failure is kept in the task and thrown again where
// the controller awaits it. Without it the exception would leave the call to print itself, before
// there is a task to await.
QCoro::Task<> _printOutcome(std::optional<QString> failure)
{
    if (failure)
        throw PrinterException(*failure);
    co_return;
}

// The fail flag is tested first, so it wins even when settings are present. An empty optional
// without the flag stands for settings that are missing, which is a normal result and not an
// error.
QCoro::Task<std::optional<AppConfig>> _settings(std::optional<AppConfig> settings, bool fail)
{
    if (fail)
        throw std::runtime_error("store unreadable");
    co_return settings;
}

// An empty reply plays the user cancelling the address dialog.
QCoro::Task<std::optional<QString>> _answer(std::optional<QString> reply)
{
    co_return reply;
}

// The mail settings as the back end's reader gives them: none without a
// reply.
QCoro::Task<PosDocumentEmailPayload> _payload(std::optional<QString> reply)
{
    // Thrown before the reply is dereferenced. This is the branch behind the "O servidor não
    // devolveu os dados para envio." notice in emailFailures().
    if (!reply)
        throw PosRequestError::noReplyFor(SharedFunctions::NoReply::none);
    co_return PosDocumentEmailPayload::fromSoapResponse(*reply);
}

// Fields other than the paper size keep the defaults of AppConfig.
AppConfig _config(PrinterPaperSize paper)
{
    AppConfig config;
    config.printerPaperSize = paper;
    return config;
}

// The back end's reply with the mail settings of the local server.
QString _payloadReply(const MailServer &server)
{
    // The document's XML is escaped inside DocumentXml so that it travels as text and not as child
    // elements; once parsed it is <Documento>FS A/15</Documento>, which the SMTP test looks for in
    // the attachment. The user name and password go in with one arg() call, which fills %3 and %4
    // in a single pass, so a user name that contains "%4" is not filled in again.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse xmlns=\"urn:brevant/\"><MobResult><Table>"
                          "<SmtpHost>%1</SmtpHost><SmtpPort>%2</SmtpPort><SmtpUser>%3</SmtpUser>"
                          "<SmtpPassword>%4</SmtpPassword><FromEmail>faturas@padaria.pt</FromEmail>"
                          "<SmtpSecure>0</SmtpSecure><SmtpSecurity>TLS</SmtpSecurity>"
                          "<DocumentXml>&lt;Documento&gt;FS A/15&lt;/Documento&gt;</DocumentXml>"
                          "<DocumentLabel>FS A/15</DocumentLabel><CompanyName>Padaria Brevant</CompanyName>"
                          "</Table></MobResult></MobResponse></soap:Body></soap:Envelope>")
        .arg(server.host)
        .arg(server.port)
        .arg(server.userName, server.password);
}

// Shared between a test and the stub services in both directions. The test sets printFailure,
// settings, settingsFail, payloadReply and addresses to script the next answers; the stubs append
// to printed, payloadCalls and asked, which the test then checks.
struct Recorded {
    QList<PosDocumentLanguage> printed;
    std::optional<QString> printFailure;
    std::optional<AppConfig> settings;
    bool settingsFail = false;
    // One read of the mail settings, with the arguments as the controller passed them, after it
    // has normalised the id and resolved the language.
    struct PayloadCall {
        QString documentId;
        QString languageCode;
    };
    QList<PayloadCall> payloadCalls;
    std::optional<QString> payloadReply;
    QList<PosEmailSuggestionResult> asked;
    // Replies for the address dialog, used from the front, one for each time it opens. With the
    // list empty the dialog counts as cancelled.
    QList<std::optional<QString>> addresses;
};

// Replaces three of the default services with stubs. They hold the bare pointer and read it at
// each call, so a test can change the script after the controller is built, but the record must
// outlive the controller. The lambdas are plain functions that hand copies to the coroutines
// above; the coroutines therefore do not depend on the captures of a lambda that may be gone when
// they resume.
PosInvoicePreviewServices _services(Recorded *recorded)
{
    PosInvoicePreviewServices services = PosInvoicePreviewServices::defaults();
    services.print = [recorded](PosInvoice, PosDocumentLanguage language) {
        // Noted before the outcome is decided, so a print that fails is recorded too.
        recorded->printed.append(language);
        return _printOutcome(recorded->printFailure);
    };
    services.loadSettings = [recorded] { return _settings(recorded->settings, recorded->settingsFail); };
    services.readEmailPayload = [recorded](GlobalData, QString documentId, QString languageCode) {
        // Noted even when there is no reply, so an empty list proves that the flow stopped before
        // it reached the back end.
        recorded->payloadCalls.append({documentId, languageCode});
        return _payload(recorded->payloadReply);
    };
    return services;
}

} // namespace

class TestPosInvoicePreviewController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts below are the Portuguese ones.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void cleanupTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt); }
    void init();
    void cleanup();
    void defaultLayoutFromTheSettings();
    void printUsesTheSecondLanguageAndReportsTheOutcome();
    void pdfFileNames_data();
    void pdfFileNames();
    void pdfGoesToTheChosenFile();
    void emailNeedsTheInternalId_data();
    void emailNeedsTheInternalId();
    void emailThroughTheLocalSmtpServer();
    void emailSentButAddressNotKept();
    void programServicesMailTheDemoShopsDocument();
    void emailFailures();

private:
    // The controller keeps pointers into this object, to _recorded and through the asker to this,
    // so it must not outlive the test object.
    std::unique_ptr<PosInvoicePreviewController> _controller(PosInvoice invoice = SampleReceipts::simpleSale());

    Recorded _recorded;
    // Held here as well as by the global instances, so that a test can script and inspect the very
    // object the controller's code reaches.
    std::shared_ptr<MemoryFileChooser> _chooser;
    std::shared_ptr<MemoryPreferenceStore> _store;
    std::shared_ptr<MemoryMailSender> _mail;
    // One folder for the whole run, deleted with its files when the test object goes. Unlike the
    // other members it is not renewed by init().
    QTemporaryDir _dir;
};

void TestPosInvoicePreviewController::init()
{
    // Assigned and not reallocated, so the address given to _services() stays the same from test
    // to test.
    _recorded = Recorded();
    _chooser = std::make_shared<MemoryFileChooser>();
    FileChooser::setInstance(_chooser);
    _store = std::make_shared<MemoryPreferenceStore>();
    PreferenceStore::setInstance(_store);
    _mail = std::make_shared<MemoryMailSender>();
    MailSender::setInstance(_mail);
}

void TestPosInvoicePreviewController::cleanup()
{
    // Also drops the CurlMailSender that two of the tests put in place of _mail. Qt Test runs this
    // after a failed check as well, so nothing leaks into the next test.
    FileChooser::setInstance(nullptr);
    PreferenceStore::setInstance(nullptr);
    MailSender::setInstance(nullptr);
}

std::unique_ptr<PosInvoicePreviewController> TestPosInvoicePreviewController::_controller(PosInvoice invoice)
{
    auto controller = std::make_unique<PosInvoicePreviewController>(std::move(invoice), SampleReceipts::session(),
                                                                    _services(&_recorded));
    controller->setEmailAddressAsker([this](PosEmailSuggestionResult suggestions) {
        _recorded.asked.append(suggestions);
        // takeFirst() must not be called on an empty list, hence the check; the empty case becomes
        // a cancelled dialog.
        return _answer(_recorded.addresses.isEmpty() ? std::nullopt : _recorded.addresses.takeFirst());
    });
    return controller;
}

void TestPosInvoicePreviewController::defaultLayoutFromTheSettings()
{
    auto controller = _controller();
    QCOMPARE(controller->layout(), Layout::mm58);
    QCOMPARE(controller->secondaryLanguage(), PosDocumentLanguage(PosDocumentLanguage::none));

    // Set after the controller was built; the stub reads it when loadDefaultLayout() calls it.
    _recorded.settings = _config(PrinterPaperSize::mm80);
    QVERIFY(run(controller->loadDefaultLayout()).ok());
    QCOMPARE(controller->layout(), Layout::mm80);

    // The settings replace what was picked while they loaded.
    _recorded.settings = _config(PrinterPaperSize::mm58);
    // The layout is still 80 mm from the load before, so ending at 58 mm shows that this load took
    // effect.
    QVERIFY(run(controller->loadDefaultLayout()).ok());
    QCOMPARE(controller->layout(), Layout::mm58);

    // Missing or unreadable settings leave 58 mm.
    auto fresh = _controller();
    _recorded.settings.reset();
    QVERIFY(run(fresh->loadDefaultLayout()).ok());
    QCOMPARE(fresh->layout(), Layout::mm58);
    // Now the stub throws. The load must still finish normally, with the error handled inside the
    // controller.
    _recorded.settingsFail = true;
    QVERIFY(run(fresh->loadDefaultLayout()).ok());
    QCOMPARE(fresh->layout(), Layout::mm58);
}

void TestPosInvoicePreviewController::printUsesTheSecondLanguageAndReportsTheOutcome()
{
    auto controller = _controller();
    // Layout and language are picked before the busy list is connected, so their own change
    // signals are not counted in it.
    controller->setLayout(Layout::mm80);
    controller->setSecondaryLanguage(PosDocumentLanguage::deDe);
    QSignalSpy printed(controller.get(), &PosInvoicePreviewController::printed);
    QSignalSpy notices(controller.get(), &PosInvoicePreviewController::notice);
    // Holds the value of printing() at each changed signal. The expected {true, false} asks for
    // exactly two signals, one with the flag already up and one after it is down again.
    QList<bool> busy;
    connect(controller.get(), &PosInvoicePreviewController::changed, this,
            [&busy, &controller] { busy.append(controller->printing()); });

    QVERIFY(run(controller->printInvoice()).ok());
    QCOMPARE(_recorded.printed, QList<PosDocumentLanguage>{PosDocumentLanguage::deDe});
    QCOMPARE(printed.size(), 1);
    QCOMPARE(notices.size(), 0);
    QCOMPARE(busy, (QList<bool>{true, false}));

    _recorded.printFailure = QStringLiteral("Configure a impressora antes de imprimir.");
    QVERIFY(run(controller->printInvoice()).ok());
    // Still 1 from the first run: a failed print does not emit printed, it gives a notice made of
    // a fixed prefix and the exception's text.
    QCOMPARE(printed.size(), 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Falha ao imprimir: Configure a impressora antes de imprimir."));
    QVERIFY(!controller->printing());
}

// The rows follow the order of choice: unique id, then number, then title, then "documento". A
// blank value counts as missing, and the number " 77 " is trimmed to 77. Characters outside plain
// letters and digits become underscores, and a run of them gives just one: in "Devolução 1" the
// two letters "çã" turn into a single "_", giving Devolu_o_1. "§/§" leaves nothing usable, so the
// fallback name is taken.
void TestPosInvoicePreviewController::pdfFileNames_data()
{
    QTest::addColumn<QString>("uniqueId");
    QTest::addColumn<std::optional<QString>>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("unique id") << "FS A/12" << std::optional<QString>("12") << "FATURA SIMPLIFICADA"
                               << "pos_FS_A_12.pdf";
    QTest::newRow("number") << " " << std::optional<QString>(" 77 ") << "X"
                            << "pos_77.pdf";
    QTest::newRow("title") << "" << std::optional<QString>() << "FACTURA RECIBO"
                           << "pos_FACTURA_RECIBO.pdf";
    QTest::newRow("only symbols") << "§/§" << std::optional<QString>() << ""
                                  << "pos_documento.pdf";
    QTest::newRow("accents are other characters") << "Devolução 1" << std::optional<QString>() << ""
                                                  << "pos_Devolu_o_1.pdf";
}

void TestPosInvoicePreviewController::pdfFileNames()
{
    QFETCH(QString, uniqueId);
    QFETCH(std::optional<QString>, number);
    QFETCH(QString, title);
    PosInvoice invoice;
    invoice.uniqueId = uniqueId;
    invoice.documentNumber = number;
    invoice.title = title;
    // QTEST fetches the "name" column itself and compares with it, which is why that column has no
    // QFETCH above.
    QTEST(PosInvoicePreviewController::pdfFileName(invoice), "name");
}

void TestPosInvoicePreviewController::pdfGoesToTheChosenFile()
{
    auto controller = _controller();
    controller->setLayout(Layout::mm80);
    QSignalSpy notices(controller.get(), &PosInvoicePreviewController::notice);
    const QString path = _dir.filePath(QStringLiteral("chosen.pdf"));
    // A single answer is queued, so the second openPdf() below finds none and counts as cancelled.
    _chooser->enqueue(path);
    QVERIFY(run(controller->openPdf()).ok());
    QCOMPARE(_chooser->asked().size(), 1);
    QCOMPARE(_chooser->asked().first().suggestedName, QStringLiteral("pos_FS_A_15.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // PDF sizes are in points, 72 to the inch: 80 mm / 25.4 * 72 = 226.77, the page width looked
    // for below. Searching the raw bytes works as long as the page dictionary is written
    // uncompressed.
    QVERIFY(bytes.startsWith("%PDF-"));
    // The page of the layout shown: 80 mm.
    QVERIFY(bytes.contains("/MediaBox [0 0 226.77"));
    QCOMPARE(notices.size(), 1);
    // takeFirst() empties the spy, so the next step counts its notices from zero.
    QVERIFY(notices.takeFirst().first().toString().contains(path));

    // Cancelled: nothing written, nothing said.
    QVERIFY(run(controller->openPdf()).ok());
    QCOMPARE(notices.size(), 0);

    // A folder that does not exist: the failure is shown.
    _chooser->enqueue(_dir.filePath(QStringLiteral("missing/folder/x.pdf")));
    QVERIFY(run(controller->openPdf()).ok());
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().first().toString().startsWith(QStringLiteral("Falha ao gerar PDF: ")));
}

// Each row is an id that cannot name a document at the back end. "81a" shows that digits at the
// start are not enough.
void TestPosInvoicePreviewController::emailNeedsTheInternalId_data()
{
    QTest::addColumn<std::optional<QString>>("internalId");
    QTest::newRow("zero") << std::optional<QString>("0");
    QTest::newRow("blank") << std::optional<QString>(" ");
    QTest::newRow("absent") << std::optional<QString>();
    QTest::newRow("not digits") << std::optional<QString>("81a");
}

void TestPosInvoicePreviewController::emailNeedsTheInternalId()
{
    QFETCH(std::optional<QString>, internalId);
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.internalId = internalId;
    auto controller = _controller(invoice);
    QSignalSpy notices(controller.get(), &PosInvoicePreviewController::notice);
    QVERIFY(run(controller->sendPdfByEmail()).ok());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Não foi possível enviar: falta o ID interno do talão."));
    // The id is checked first: neither the dialog nor the back end may be reached without it.
    QVERIFY(_recorded.asked.isEmpty());
    QVERIFY(_recorded.payloadCalls.isEmpty());
}

// The whole road from the preview: the back end's settings for the
// document, the PDF of the layout shown, the real mail client and a real
// server; then the address is kept for the customer's tax number.
void TestPosInvoicePreviewController::emailThroughTheLocalSmtpServer()
{
    SmtpServer smtp;
    QVERIFY2(smtp.start(), qPrintable(smtp.error()));
    QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
    // Takes the place of the in-memory sender from init() for this test; cleanup() removes it.
    MailSender::setInstance(std::make_shared<CurlMailSender>());
    // Carries the host, port and login of the running server, so it is built after start().
    _recorded.payloadReply = _payloadReply(smtp.mailServer());

    PosInvoice invoice = SampleReceipts::simpleSale();
    // The leading zeros are dropped on the way: the back end must be asked for "81544", as checked
    // below.
    invoice.internalId = QStringLiteral("00081544");
    invoice.customer = {QStringLiteral("Ana Lopes"), QStringLiteral("123456789")};
    auto controller = _controller(invoice);
    controller->setLayout(Layout::mm80);
    controller->setSecondaryLanguage(PosDocumentLanguage::enGb);
    QSignalSpy notices(controller.get(), &PosInvoicePreviewController::notice);
    QList<bool> sending;
    connect(controller.get(), &PosInvoicePreviewController::changed, this,
            [&sending, &controller] { sending.append(controller->sending()); });
    // The blanks around the address are there to be trimmed; the notice and the recipient list
    // must both show it without them.
    _recorded.addresses = {QStringLiteral("  ana@cliente.pt ")};

    QVERIFY(run(controller->sendPdfByEmail(), 60000).ok());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("Documento enviado para ana@cliente.pt."));
    QCOMPARE(sending, (QList<bool>{true, false}));

    // The dialog was offered the signed-in user's address.
    QCOMPARE(_recorded.asked.size(), 1);
    // value(0) gives a default entry when the list is empty, so a missing suggestion fails the
    // comparison instead of reading past the end.
    QCOMPARE(_recorded.asked.first().candidates.value(0).email, QStringLiteral("operador@padaria.pt"));
    QCOMPARE(_recorded.payloadCalls.size(), 1);
    QCOMPARE(_recorded.payloadCalls.first().documentId, QStringLiteral("81544"));
    // The expected code comes from the same resolver, so this checks that the second language
    // reaches the request and does not fix the code itself.
    QCOMPARE(_recorded.payloadCalls.first().languageCode,
             PosDocumentLanguage(PosDocumentLanguage::enGb).resolveEmailLanguageCode(QStringLiteral("PT")));

    const QList<SmtpServer::Message> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().parsed.value("recipients").toArray(), QJsonArray{QStringLiteral("ana@cliente.pt")});
    QCOMPARE(messages.first().part("application/pdf").value("fileName").toString(), QStringLiteral("pos_FS_A_15.pdf"));
    const QByteArray pdf = messages.first().partBytes("application/pdf");
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.contains("/MediaBox [0 0 226.77"));
    // The escaped text of the reply has become real XML again by the time it is attached.
    QCOMPARE(messages.first().partBytes("application/xml"), QByteArray("<Documento>FS A/15</Documento>"));

    // No customer record for the number: the address is kept on the device.
    QVERIFY(_store->values.value(PosEmailSuggestionService::storeKeyPrefix + QStringLiteral("123456789"))
                .contains(QStringLiteral("ana@cliente.pt")));
}

// Once reported as a failed sending; the mail went, so the user is told so.
void TestPosInvoicePreviewController::emailSentButAddressNotKept()
{
    // The in-memory sender takes the message, so this host is never contacted.
    _recorded.payloadReply = _payloadReply(
        {QStringLiteral("mail.padaria.pt"), 587, QStringLiteral("u"), QStringLiteral("p"), false});
    // Makes the step after the sending fail: the address cannot be written to the store.
    _store->refuseWrites = true;
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.customer = {QStringLiteral("Ana Lopes"), QStringLiteral("123456789")};
    auto controller = _controller(invoice);
    QSignalSpy notices(controller.get(), &PosInvoicePreviewController::notice);
    _recorded.addresses = {QStringLiteral("ana@cliente.pt")};
    QVERIFY(run(controller->sendPdfByEmail()).ok());
    // The message left once although the write failed, so the notice has to report success and add
    // the part about the address.
    QCOMPARE(_mail->sent.size(), 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Documento enviado para ana@cliente.pt. O endereço não ficou guardado neste dispositivo."));
}

// Goes through the flow one stage further at a time: the dialog is cancelled, the back end gives
// no reply, the mail server refuses. The same controller is used for these three, which also shows
// that a failure does not block the next attempt.
void TestPosInvoicePreviewController::emailFailures()
{
    auto controller = _controller();
    QSignalSpy notices(controller.get(), &PosInvoicePreviewController::notice);

    // Cancelled: nothing sent, nothing said.
    QVERIFY(run(controller->sendPdfByEmail()).ok());
    QCOMPARE(_recorded.asked.size(), 1);
    QVERIFY(_recorded.payloadCalls.isEmpty());
    QCOMPARE(notices.size(), 0);

    // No reply from the back end.
    _recorded.addresses = {QStringLiteral("a@b.pt")};
    QVERIFY(run(controller->sendPdfByEmail()).ok());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.takeFirst().first().toString(),
             QStringLiteral("Falha ao enviar email: O servidor não devolveu os dados para envio."));
    // The flag must come down after a failure too, not just after a successful sending.
    QVERIFY(!controller->sending());

    // The mail server refuses: its text, and nothing remembered.
    _recorded.payloadReply = _payloadReply(
        {QStringLiteral("mail.padaria.pt"), 587, QStringLiteral("u"), QStringLiteral("p"), false});
    // The expected notice is built from the kind of failure and not from the "535" given here.
    _mail->nextFailure = MailSendException(MailSendException::Kind::Authentication, QStringLiteral("535"));
    _recorded.addresses = {QStringLiteral("a@b.pt")};
    QVERIFY(run(controller->sendPdfByEmail()).ok());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.takeFirst().first().toString(),
             QStringLiteral("Falha ao enviar email: ")
                 + PosEmailDeliveryService::failureMessage(MailSendException::Kind::Authentication));
    // An address is kept only after a successful sending, so the store has not been written to.
    QCOMPARE(_store->writes, 0);

    // A failing suggestion look-up (the addresses kept for a real tax
    // number) still opens the dialog, with no list.
    PosInvoice invoice = SampleReceipts::simpleSale();
    invoice.customer = {QStringLiteral("Ana Lopes"), QStringLiteral("123456789")};
    // Destroys the first controller, and with it what the notices spy was listening to; the checks
    // below therefore use the record and not the spy.
    controller = _controller(invoice);
    _store->failReads = true;
    // Still holds the three dialogs of the steps above.
    _recorded.asked.clear();
    QVERIFY(run(controller->sendPdfByEmail()).ok());
    QCOMPARE(_recorded.asked.size(), 1);
    // Even the signed-in user's address, offered first in the SMTP test, is absent here: a failed
    // look-up leaves the whole list empty.
    QVERIFY(_recorded.asked.first().candidates.isEmpty());
}

// The services the program's preview opens with, as the user meets them: a
// document of the demo shop, "Enviar por email", an address, and the message
// at the shop's SMTP server with the PDF and the document's XML.
void TestPosInvoicePreviewController::programServicesMailTheDemoShopsDocument()
{
    SmtpServer smtp;
    QVERIFY2(smtp.start(), qPrintable(smtp.error()));
    QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
    MailSender::setInstance(std::make_shared<CurlMailSender>());
    FakeBackend backend;
    QVERIFY(backend.listenTrusted());
    const std::shared_ptr<DemoPos> pos = DemoPos::fromJson(demoShopData());
    DemoPos::install(backend, pos);
    // Set through the shared object that was installed above, with the port and login of the
    // running SMTP server, so that the shop's own reply points the mail client there.
    pos->mailServer = DemoPos::MailServer{
        "127.0.0.1", smtp.port(), smtp.options().user, smtp.options().password, "loja@demo.example", false};
    const GlobalData session = PosOperationTest::session(backend);
    QVERIFY(run(PosTicketService::insertPOS(session, "I", "3", "", 2, "CAF01", "1.0")).ok());
    // Relies on the insert above having opened the ticket; its number is needed to close it and to
    // fetch the document.
    const QString ticket = pos->openTicket(QStringLiteral("3"))->number;
    QVERIFY(pos->closeTicket(ticket, {}).error.isEmpty());
    const auto receipt = run(PosCloseFlow::issuedInvoice(session, ticket, QStringLiteral("3")), 30000);
    // Two separate conditions: the task finished, and it found an issued document. Both must hold
    // before the double dereference below.
    QVERIFY(receipt.ok() && receipt.value->has_value());

    // Uses the program's services and a fixed answer for the address, so _recorded plays no part
    // here; the back end's own request list is checked instead.
    PosInvoicePreviewController controller(**receipt.value, session, PosInvoicePreviewServices::program());
    controller.setEmailAddressAsker([](PosEmailSuggestionResult) { return _answer(QStringLiteral("ana@cliente.pt")); });
    QSignalSpy notices(&controller, &PosInvoicePreviewController::notice);
    QVERIFY(run(controller.sendPdfByEmail(), 60000).ok());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("Documento enviado para ana@cliente.pt."));
    QCOMPARE(backend.mobRequests(QStringLiteral("ReadDocumentEmailPayload")).size(), 1);
    const QList<SmtpServer::Message> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().partBytes("application/pdf").startsWith("%PDF-"));
    // The shop produces this XML itself, so the test asks just that it is there and not for an
    // exact text.
    QVERIFY(!messages.first().partBytes("application/xml").isEmpty());
}

// The Q_OBJECT class is defined in this .cpp, so the output of moc has to be included after it;
// without that its meta-object code is missing at link time.
QTEST_MAIN(TestPosInvoicePreviewController)
#include "tst_pos_invoice_preview_controller.moc"
