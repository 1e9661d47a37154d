// The close flow of the classic controller, from the first tap to the
// printed receipt, on the demo shop of the fake back end (the same shop
// `scripts/run.sh --demo` serves): full, quick and partial closes, a ticket
// changed by another terminal, refused documents and the failures of the
// close and of the reads after it.
#include "classic_workspace_test.h"
#include "demo_shop.h"
#include "fake_backend.h"
#include "loopback_printer.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/printer_link.h"
#include "platform/secure_store.h"
#include "pos/models/classic_keypad.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/close/pos_pending_close_review.h"
#include "screens/pos/payment/classic_payment_customer.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "screens/pos/preview/pos_invoice_preview_controller.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

namespace {

QString _goldenDir()
{
    return qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tests/screens/pos/golden");
}

// The payment step answered by the test; the receipts the preview got.
class ClosePages : public ClassicWorkspacePages {
public:
    std::function<std::optional<ClassicPaymentRequest>(const ClassicPaymentInput &)> answer;
    // Runs while the payment step is open (another terminal at work).
    std::function<void()> duringPay;
    QList<ClassicPaymentInput> payments;
    QList<PosInvoice> receipts;
    QStringList informed;
    // The answer to every question; the questions asked.
    bool agree = false;
    QStringList asked;

    QCoro::Task<std::optional<ClassicPaymentRequest>> pay(ClassicPaymentInput input) override
    {
        payments.append(input);
        if (duringPay)
            std::exchange(duringPay, {})();
        co_return answer ? answer(input) : std::nullopt;
    }
    QCoro::Task<> previewInvoice(PosInvoice invoice, GlobalData) override
    {
        receipts.append(invoice);
        co_return;
    }
    QCoro::Task<> inform(QString title, QString text, QString) override
    {
        informed.append(title + QStringLiteral(" | ") + text);
        co_return;
    }
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel, QString) override
    {
        asked.append(title + QStringLiteral(" | ") + confirmLabel + QStringLiteral(" | ") + text);
        co_return agree;
    }
};

// The payment step's own controller, answered as a user who takes the
// offered cash amount and presses "Inserir/Fechar".
class PaymentStepPages : public ClosePages {
public:
    QStringList seriesOffered;
    // What the user does on the step before "Inserir/Fechar"; the notices
    // the step gave.
    std::function<void(ClassicPaymentController &)> user;
    QStringList notices;

    QCoro::Task<std::optional<ClassicPaymentRequest>> pay(ClassicPaymentInput input) override
    {
        ClassicPaymentController controller(input);
        QObject::connect(&controller, &ClassicPaymentController::notice,
                         [this](const QString &text) { notices.append(text); });
        controller.start();
        if (user)
            user(controller);
        const ClassicPaymentDocument &document = controller.document();
        for (int wait = 0; wait < 500 && (document.loadingSeries() || document.seriesOptions().isEmpty()); ++wait)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        seriesOffered = document.seriesOptions();
        std::optional<ClassicPaymentRequest> request = co_await controller.finish();
        co_return request;
    }
};

// A request as the payment step's finish writes it.
ClassicPaymentRequest _request(const ClassicPaymentInput &input, const QString &type = QStringLiteral("FS"))
{
    return ClassicPaymentRequest{.paymentType = QStringLiteral("N"),
                                 .documentType = type,
                                 .series = QStringLiteral("A"),
                                 .amount = MoneyText::formatCentsWithPoint(input.totalCents)};
}

// A partial close of one of the two of the first line.
ClassicPaymentRequest _oneOfTheFirstLine(const ClassicPaymentInput &input)
{
    const PosPartialCloseLine line = PosPartialCloseLine::fromLinha(input.lines.front(), 1);
    ClassicPaymentRequest request = _request(input);
    request.partialLines = {line};
    request.amount = MoneyText::formatCentsWithPoint(line.selectedTotalCents());
    return request;
}

// Taps: two of the first article of the layout, one of the second.
bool _sell(ClassicWorkspace &workspace)
{
    if (workspace.articles().size() < 2)
        return false;
    ClassicKeypad keypad;
    keypad.press(QStringLiteral("2"));
    if (!workspace.insert(workspace.articles().at(0), &keypad, {}))
        return false;
    if (!workspace.insert(workspace.articles().at(1), &keypad, {}))
        return false;
    return ClassicWorkspaceTest::settle(workspace);
}

// On the restaurant's table: a sale, then a partial close of one of its
// first line whose reply is lost, so that the close is left pending. The
// ticket; empty when a step went otherwise.
QString _partialCloseLeftPending(ClassicWorkspace &workspace, const std::shared_ptr<ClosePages> &pages)
{
    pages->answer = _oneOfTheFirstLine;
    workspace.setPages(pages);
    if (!TestSupport::run(workspace.start()).ok() || !_sell(workspace))
        return {};
    const QString ticket = workspace.talao();
    if (!TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok()
        || workspace.status() != std::optional<QString>(PosCloseUncertainException::text()))
        return {};
    return ticket;
}

QStringList _actions(const FakeBackend &backend)
{
    QStringList actions;
    for (const FakeBackend::Request &request : backend.mobRequests())
        actions.append(request.action);
    return actions;
}

// A secure store that will not keep a close's accepted reply; every other
// write lands.
class StoreThatKeepsNoReply : public MemorySecureStore {
public:
    QCoro::Task<> write(QString key, QString value) override
    {
        if (value.contains(QStringLiteral("\"response\":")))
            throw SecureStoreException(QStringLiteral("O armazenamento seguro não respondeu."),
                                       QStringLiteral("keyring locked"));
        co_await MemorySecureStore::write(std::move(key), std::move(value));
    }
};

const QStringList _writes{"Pos.Vat", "POS.Payment.Clear", "POS.Payment.Add", "POS.Close", "POS.PartialClose"};

int _writesSent(const DemoShop &shop)
{
    int sent = 0;
    for (const QString &action : _writes)
        sent += shop.sent(action);
    return sent;
}

} // namespace

class TestClassicCloseFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _journalFolder;

private Q_SLOTS:
    void initTestCase()
    {
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        _journalFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(_journalFolder->isValid());
        PosCloseJournal::setPath(_journalFolder->filePath(QStringLiteral("pos-close-journal.json")));
    }

    void cleanup() { PosCloseJournal::setPath({}); }

    // From the first tap to the printed ticket: the payments replace the
    // ticket's, the close is confirmed, the table is empty, and the receipt
    // built from the fiscal data prints exactly the golden bytes.
    void saleClosedAndPrinted_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("golden");
        QTest::newRow("payment step, two parts") << false << "classic_close_two_parts";
        QTest::newRow("quick close") << true << "classic_quick_close";
    }

    void saleClosedAndPrinted()
    {
        QFETCH(bool, quick);
        QFETCH(QString, golden);
        DemoShop shop;
        LoopbackPrinter printer;
        AppConfig settings;
        settings.printerType = PrinterType::ip;
        settings.printerIp = printer.address();
        settings.printerPaperSize = PrinterPaperSize::mm80;
        QVERIFY(TestSupport::run(ConfigService().save(settings)).ok());

        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = [](const ClassicPaymentInput &input) {
            ClassicPaymentRequest request = _request(input);
            const QString rest = MoneyText::formatCentsWithPoint(input.totalCents - 100);
            request.paymentType = QStringLiteral("M");
            request.paymentParts = {{"M", "Multibanco", "1.00"}, {"N", "Dinheiro", rest}};
            return request;
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        const qint64 total = workspace.totalCents().value_or(0);
        QVERIFY(total > 100);
        const QString ticket = workspace.talao();

        QVERIFY(
            TestSupport::run(workspace.action(quick ? QStringLiteral("Quick") : QStringLiteral("Fechar"), nullptr, {}))
                .ok());
        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(pages->payments.size(), quick ? 0 : 1);
        if (!quick) {
            QCOMPARE(pages->payments.front().ticket, ticket);
            QCOMPARE(pages->payments.front().totalCents, total);
            QCOMPARE(pages->payments.front().lines.size(), 2);
            QVERIFY(!pages->payments.front().onJoinTables); // not on mesaZero
        }

        // The writes, in order; no tax number and no customer: no Pos.Vat.
        QStringList writes;
        for (const QString &action : _actions(shop.backend)) {
            if (_writes.contains(action))
                writes.append(action);
        }
        QCOMPARE(writes,
                 quick ? QStringList({"POS.Payment.Clear", "POS.Payment.Add", "POS.Close"})
                       : QStringList({"POS.Payment.Clear", "POS.Payment.Add", "POS.Payment.Add", "POS.Close"}));
        const auto added = shop.backend.mobRequests(QStringLiteral("POS.Payment.Add"));
        QCOMPARE(added.front().elementText("Payment_Type"), quick ? QStringLiteral("N") : QStringLiteral("M"));
        QCOMPARE(added.front().elementText("Method"),
                 quick ? QStringLiteral("Dinheiro") : QStringLiteral("Multibanco"));
        QCOMPARE(added.front().elementText("Amount"),
                 quick ? MoneyText::formatCentsWithPoint(total) : QStringLiteral("1.00"));
        const FakeBackend::Request close = shop.backend.mobRequests(QStringLiteral("POS.Close")).front();
        QCOMPARE(close.elementText("Amount"), QStringLiteral("0"));
        QCOMPARE(close.elementText("Payment_Type"), quick ? QStringLiteral("N") : QStringLiteral("M"));
        QCOMPARE(close.elementText("Serie"), QStringLiteral("A"));
        QCOMPARE(close.elementText("Doc_Type"), QStringLiteral("FS"));
        QCOMPARE(close.elementText("Query"), ticket);

        // One document, the table empty, one receipt of that document.
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().totalCents(), total);
        QVERIFY(workspace.talao().isEmpty());
        QVERIFY(workspace.ticketPanel().lines.isEmpty());
        QCOMPARE(workspace.totalCents(), std::optional<qint64>(0));
        QCOMPARE(pages->receipts.size(), 1);
        const PosInvoice &receipt = pages->receipts.front();
        QCOMPARE(receipt.items.size(), 2);

        // Printed from the preview, on the network printer of the settings.
        PosInvoicePreviewController preview(receipt, shop.session());
        QVERIFY(TestSupport::run(preview.printInvoice()).ok());
        QTRY_COMPARE(printer.tickets().size(), 1);
        QVERIFY(preview.buildPdf().startsWith("%PDF"));
        if (BrevantConfig::receiptCertificateNumber() != QLatin1String("0000")
            || BrevantConfig::receiptBrandLine() != QLatin1String("Brevant - www.brevant.example"))
            QSKIP("The golden files are made with the default certificate number and brand line.");
        const QString path = _goldenDir() + u'/' + golden + QStringLiteral(".bin");
        if (qEnvironmentVariable("BREVANT_UPDATE_GOLDENS") == QLatin1String("1")) {
            QDir().mkpath(_goldenDir());
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(printer.tickets().front());
            return;
        }
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly),
                 qPrintable(QStringLiteral("golden file missing: %1 (BREVANT_UPDATE_GOLDENS=1 makes it)").arg(path)));
        QVERIFY2(printer.tickets().front() == file.readAll(), qPrintable(path));
    }

    // The demo's road as a user takes it: taps on the layout's buttons, the
    // payment step itself (its series read from the demo, cash for the
    // whole total), the close, then print and PDF from the preview.
    void demoRoadWithThePaymentStep()
    {
        DemoShop shop;
        LoopbackPrinter printer;
        AppConfig settings;
        settings.printerType = PrinterType::ip;
        settings.printerIp = printer.address();
        QVERIFY(TestSupport::run(ConfigService().save(settings)).ok());
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<PaymentStepPages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.categories().size(), 9);
        QVERIFY(_sell(workspace));
        const qint64 total = workspace.totalCents().value_or(0);

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        // The shop's series, its own first (the one a quick close takes).
        QCOMPARE(pages->seriesOffered, QStringList({"A", "B"}));
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().series, QStringLiteral("A"));
        QCOMPARE(shop.pos->documents().front().totalCents(), total);
        QCOMPARE(pages->receipts.size(), 1);
        PosInvoicePreviewController preview(pages->receipts.front(), shop.session());
        QVERIFY(TestSupport::run(preview.printInvoice()).ok());
        QTRY_COMPARE(printer.tickets().size(), 1);
        QVERIFY(printer.tickets().front().contains("FATURA SIMPLIFICADA"));
        QVERIFY(preview.buildPdf().startsWith("%PDF"));
        QVERIFY(workspace.talao().isEmpty());
    }

    // A customer found by the tax number typed on the payment step takes
    // the documents that need one: its code is a whole number, as the
    // customer rule reads it. The final consumer is no customer.
    void documentsThatNeedACustomer_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("refusal"); // empty: issued to the customer
        QTest::newRow("credit note") << "DB"
                                     << "501234560" << QString();
        QTest::newRow("invoice-receipt") << "RC"
                                         << "501234560" << QString();
        QTest::newRow("the shop's TC") << "TC"
                                       << "234567899" << QString();
        QTest::newRow("credit note to the final consumer")
            << "DB"
            << "999999990" << PosText::of().ui(QStringLiteral("customer")) + QStringLiteral(": ")
                                  + PosText::of().ui(QStringLiteral("required"));
    }

    void documentsThatNeedACustomer()
    {
        QFETCH(QString, type);
        QFETCH(QString, taxId);
        QFETCH(QString, refusal);
        DemoShop shop;
        if (type == u"TC") {
            // A terminal whose own document is the TC.
            QJsonObject data = ClassicWorkspaceTest::demoData();
            QJsonObject pos = data.value(QStringLiteral("pos")).toObject();
            pos.insert(QStringLiteral("documentType"), type);
            data.insert(QStringLiteral("pos"), pos);
            shop.pos = DemoPos::fromJson(data);
            DemoPos::install(shop.backend, shop.pos);
        }
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<PaymentStepPages>();
        pages->user = [type, taxId](ClassicPaymentController &step) {
            step.selectDocumentType(type);
            step.customer().editTaxId(taxId);
            step.document().setOriginalDocumentType(QStringLiteral("VB"));
            step.document().setOriginalSeries(QStringLiteral("A"));
            step.document().setOriginalNumber(QStringLiteral("12"));
            step.document().setReason(QStringLiteral("Devolução"));
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        if (!refusal.isEmpty()) {
            QCOMPARE(pages->notices, QStringList{refusal});
            QCOMPARE(_writesSent(shop), 0);
            QVERIFY(shop.pos->documents().isEmpty());
            return;
        }
        QCOMPARE(pages->notices, QStringList());
        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(shop.pos->documents().size(), 1);
        const DemoPos::Document &issued = shop.pos->documents().front();
        QCOMPARE(issued.type, type);
        QCOMPARE(issued.customer.vat, taxId);
        const std::optional<Row> customer = shop.pos->customer(QString(), taxId);
        QVERIFY(customer);
        QCOMPARE(issued.customer.entity, customer->value(u"Entidade"));
        QCOMPARE(shop.backend.mobRequests(QStringLiteral("Pos.Vat")).front().elementText("Entity"),
                 customer->value(u"Entidade"));
        QCOMPARE(pages->receipts.size(), 1);
    }

    // The first POS.PartialClose is lost on the way (the connection drops):
    // the close is in doubt, nothing is issued; the same close again goes
    // under the first ComId and issues one document, and the rest of the
    // ticket stays on the table.
    void lostPartialCloseIsResentUnderItsFirstComId()
    {
        DemoShop shop;
        int attempts = 0;
        shop.wrap(QStringLiteral("POS.PartialClose"), [&attempts](const auto &request, const auto &demo) {
            return ++attempts == 1 ? FakeBackend::drop() : demo(request);
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = _oneOfTheFirstLine;
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        const QString ticket = workspace.talao();

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::optional<QString>(PosCloseUncertainException::text()));
        QVERIFY(shop.pos->documents().isEmpty());
        QVERIFY(pages->receipts.isEmpty());
        QCOMPARE(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->size(), 1);

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        const auto sent = shop.backend.mobRequests(QStringLiteral("POS.PartialClose"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].comId, sent[0].comId);
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(pages->receipts.size(), 1);
        QCOMPARE(pages->receipts.front().items.size(), 1);
        // The pending record is gone once the receipt exists; the rest stays.
        QVERIFY(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QCOMPARE(workspace.talao(), ticket);
        QCOMPARE(workspace.linhas().size(), 2);
        // A partial close carries its payments: none written to the ticket.
        QCOMPARE(shop.sent(QStringLiteral("POS.Payment.Clear")), 0);
        QCOMPARE(shop.sent(QStringLiteral("POS.Close")), 0);
    }

    // The server accepts a partial close but the secure store will not keep
    // its reply: the close is done, once, with its receipt, and the sales
    // screen says the reply was not kept for a reprint, in the store's words.
    void acceptedCloseWhoseReplyWasNotKeptSaysSo()
    {
        DemoShop shop;
        SecureStore::setInstance(std::make_shared<StoreThatKeepsNoReply>());
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = _oneOfTheFirstLine;
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front().front().toString(),
                 QStringLiteral("O fecho foi concluído, mas o armazenamento seguro não guardou a resposta do servidor "
                                "para reimpressão (keyring locked)."));
        QCOMPARE(shop.sent(QStringLiteral("POS.PartialClose")), 1);
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(pages->receipts.size(), 1);
        QCOMPARE(pages->receipts.front().items.size(), 1);
        // Nothing left pending: the close's record goes once its receipt exists.
        QVERIFY(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
    }

    // The server issues a partial close but its reply is lost: the failed
    // close offers the review at once (left for later here), and the next
    // start offers it again; confirmed on the history's document, the
    // receipt comes from the server's data, the ticket is not closed twice
    // and the rest of it stays shown.
    void pendingCloseReviewedAndItsReceiptOffered()
    {
        DemoShop shop;
        // A document counts only when issued since the close was recorded:
        // the server's clock runs with this device's.
        shop.pos->setClock([] { return QDateTime::currentDateTime(); });
        shop.wrap(QStringLiteral("POS.PartialClose"), [](const auto &request, const auto &demo) {
            demo(request); // committed on the server
            return FakeBackend::drop();
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ClosePages>();
        const QString ticket = _partialCloseLeftPending(workspace, pages);
        QVERIFY(!ticket.isEmpty());
        QCOMPARE(pages->asked.size(), 1);
        QVERIFY(pages->asked.front().contains(QStringLiteral("Confirmar")));
        QVERIFY(pages->asked.front().contains(ticket));
        QVERIFY(pages->receipts.isEmpty());
        QCOMPARE(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->size(), 1);

        // The next start of the sales screen, the user agreeing.
        ClassicWorkspace again(shop.session(), PosTerminal::restaurante);
        auto later = std::make_shared<ClosePages>();
        later->agree = true;
        again.setPages(later);
        QVERIFY(TestSupport::run(again.start()).ok());
        QCOMPARE(later->asked.size(), 2); // the finding, then the warning
        QVERIFY(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(later->receipts.size(), 1);
        const PosInvoice &receipt = later->receipts.front();
        QCOMPARE(receipt.items.size(), 1);
        QVERIFY(receipt.atcud && !receipt.atcud->isEmpty());
        QCOMPARE(shop.sent(QStringLiteral("POS.PartialClose")), 1);
        QCOMPARE(again.talao(), ticket);
        QCOMPARE(again.linhas().size(), 2);
    }

    // A partial close left pending (committed or not) whose ticket another
    // terminal then closes whole: the document on the ticket is that
    // close's, never offered as the partial close's. Committed, the next
    // start confirms the partial close's own document and its receipt;
    // not, once the server's limit has passed it names the other document
    // and settles the close without a receipt. Before that limit the user
    // is told to look again once it has passed, and the close's request is
    // not offered again.
    void partialCloseWhoseTicketWasClosedElsewhere_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("limitPassed");
        QTest::newRow("committed: its own document") << true << true;
        QTest::newRow("not committed: settled without a document") << false << true;
        QTest::newRow("not committed, within the server's limit: wait, nothing sent") << false << false;
    }

    void partialCloseWhoseTicketWasClosedElsewhere()
    {
        QFETCH(bool, committed);
        QFETCH(bool, limitPassed);
        DemoShop shop;
        // A sale of an hour before on table 5: the history reaches back past the close.
        shop.pos->setClock([] { return QDateTime::currentDateTime().addSecs(-3600); });
        QVERIFY(shop.pos->insert(QStringLiteral("I"), QStringLiteral("5"), shop.pos->articles().front().reference, 1, {}, {})
                    .isEmpty());
        QVERIFY(shop.pos->closeTicket(shop.pos->openTicket(QStringLiteral("5"))->number, {}).error.isEmpty());
        shop.pos->setClock([] { return QDateTime::currentDateTime(); });
        shop.wrap(QStringLiteral("POS.PartialClose"), [committed](const auto &request, const auto &demo) {
            if (committed)
                demo(request);
            return FakeBackend::drop();
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        const QString ticket = _partialCloseLeftPending(workspace, std::make_shared<ClosePages>());
        QVERIFY(!ticket.isEmpty());
        QCOMPARE(shop.pos->documents().size(), committed ? 2 : 1);

        // Another terminal closes what the ticket holds, whole.
        const DemoPos::CloseResult other = shop.pos->closeTicket(ticket, {});
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        const QString otherNumber = other.document->series + u'/' + other.document->number;
        const QString otherTotal = MoneyText::formatCents(other.document->totalCents());
        auto preferences = std::make_shared<MemoryPreferenceStore>();
        if (limitPassed)
            preferences->values.insert(PosPendingCloseReview::serverCloseLimitKey, QStringLiteral("0"));
        PreferenceStore::setInstance(preferences);

        ClassicWorkspace again(shop.session(), PosTerminal::restaurante);
        auto later = std::make_shared<ClosePages>();
        later->agree = true;
        again.setPages(later);
        QVERIFY(TestSupport::run(again.start()).ok());
        if (!limitPassed) {
            // Only told; nothing to agree to, nothing sent again.
            QVERIFY2(later->asked.isEmpty(), qPrintable(later->asked.join(u"\n---\n")));
            QCOMPARE(later->informed.size(), 1);
            const QString told = later->informed.front();
            for (const QString &part : {otherNumber, otherTotal, QStringLiteral("Consulte-o de novo depois dessa hora"),
                                        QStringLiteral("resolvido sem documento próprio")})
                QVERIFY2(told.contains(part), qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("mesmo ComID")), qPrintable(told));
            QCOMPARE(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->size(), 1);
            QCOMPARE(shop.sent(QStringLiteral("POS.PartialClose")), 1);
            QCOMPARE(shop.pos->documents().size(), 2);
            QVERIFY(later->receipts.isEmpty());
            return;
        }
        QVERIFY2(later->asked.size() == 2, qPrintable(later->asked.join(u"\n---\n"))); // the finding, then the warning
        const QString said = later->asked.front();
        QVERIFY2(said.contains(committed ? QStringLiteral("Confirmar") : QStringLiteral("Resolver sem documento")),
                 qPrintable(said));
        QCOMPARE(said.contains(otherNumber), !committed);
        QCOMPARE(said.contains(otherTotal), !committed);
        QVERIFY(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QCOMPARE(shop.sent(QStringLiteral("POS.PartialClose")), 1);
        QCOMPARE(shop.pos->documents().size(), committed ? 3 : 2);
        QCOMPARE(later->receipts.size(), committed ? 1 : 0);
        if (committed) {
            const DemoPos::Document &own = shop.pos->documents().at(1);
            QVERIFY2(said.contains(own.series + u'/' + own.number), qPrintable(said));
            QCOMPARE(later->receipts.front().items.size(), 1);
            QCOMPARE(later->receipts.front().documentNumber, std::optional<QString>(own.number));
        }
    }

    // A close journal that does not read may hold a close: the sales
    // screen says so at start, naming the file, and no close goes.
    void damagedJournalIsSaidAtStart()
    {
        DemoShop shop;
        {
            QFile file(PosCloseJournal::currentPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"pos.close.index\":");
        }
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ClosePages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(pages->informed.size(), 1);
        QVERIFY2(pages->informed.front().contains(PosCloseJournal::currentPath())
                     && pages->informed.front().contains(QStringLiteral("diário de fechos")),
                 qPrintable(pages->informed.front()));
        QVERIFY(_sell(workspace));
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Quick"), nullptr, {})).ok());
        QCOMPARE(shop.sent(QStringLiteral("POS.Close")), 0);
        QVERIFY(workspace.status() && workspace.status()->contains(PosCloseJournal::currentPath()));
    }

    // The same lost reply, and a history that cannot tell (the server
    // answers it with a web page): the review offers the same request
    // again, the server answers its ComId without a second document, and
    // the receipt follows.
    void pendingCloseTheHistoryCannotShowIsSentAgain()
    {
        DemoShop shop;
        auto lose = std::make_shared<bool>(true);
        shop.wrap(QStringLiteral("POS.PartialClose"), [lose](const auto &request, const auto &demo) {
            FakeBackend::Reply reply = demo(request);
            return std::exchange(*lose, false) ? FakeBackend::drop() : reply;
        });
        shop.wrap(QStringLiteral("POS.Get"), [](const auto &request, const auto &demo) {
            if (request.elementText(QStringLiteral("Version")) == u"0.2")
                return FakeBackend::ok("<html><body>Em manutencao</body></html>");
            return demo(request);
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = _oneOfTheFirstLine;
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(pages->asked.size(), 1);
        QVERIFY(pages->asked.front().contains(QStringLiteral("Repetir o pedido")));

        ClassicWorkspace again(shop.session(), PosTerminal::restaurante);
        auto later = std::make_shared<ClosePages>();
        later->agree = true;
        again.setPages(later);
        QVERIFY(TestSupport::run(again.start()).ok());
        QCOMPARE(later->asked.size(), 1); // one word: send it again
        const QList<FakeBackend::Request> sent = shop.backend.mobRequests(QStringLiteral("POS.PartialClose"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().comId, sent.first().comId);
        QCOMPARE(shop.pos->documents().size(), 1);
        QVERIFY(TestSupport::run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QCOMPARE(later->receipts.size(), 1);
        QCOMPARE(later->receipts.front().items.size(), 1);
    }

    // The server closes the ticket but the reply is lost: the ticket has
    // left the table, so the close holds, the panel is cleared and the
    // receipt is made from the server's document.
    void lostCloseReplyHoldsOnceTheTicketLeftTheTable()
    {
        DemoShop shop;
        shop.wrap(QStringLiteral("POS.Close"), [](const auto &request, const auto &demo) {
            demo(request);
            return FakeBackend::drop();
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Quick"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(shop.pos->documents().size(), 1);
        QVERIFY(workspace.talao().isEmpty());
        QVERIFY(workspace.ticketPanel().lines.isEmpty());
        QCOMPARE(pages->receipts.size(), 1);
        QCOMPARE(pages->receipts.front().items.size(), 2);
    }

    // Another terminal adds a line while the payment step is open: the
    // close stops before any write, says so, and the payment step opens
    // again on the new ticket.
    void ticketChangedElsewhereStopsTheClose()
    {
        DemoShop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        int asked = 0;
        pages->answer = [&asked](const ClassicPaymentInput &input) -> std::optional<ClassicPaymentRequest> {
            if (++asked > 1)
                return std::nullopt; // the user leaves the second payment step
            ClassicPaymentRequest request = _request(input);
            request.taxId = QStringLiteral("501234567");
            return request;
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        const QString reference = workspace.articles().at(0).code;
        pages->duringPay = [&shop, reference] {
            QVERIFY(shop.pos->insert(QStringLiteral("I"), QStringLiteral("0"), reference, 1, "0", "0").isEmpty());
        };
        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(pages->payments.size(), 2);
        const qint64 newTotal = shop.pos->openTicket(QStringLiteral("0"))->totalCents();
        QVERIFY(newTotal > pages->payments[0].totalCents);
        QCOMPARE(pages->payments[1].totalCents, newTotal);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front().front().toString(),
                 FervText::format(QStringLiteral("O talão foi alterado noutro posto. As parcelas indicadas foram "
                                                 "limpas. Novo total: {p0}."),
                                  {MoneyText::formatCents(newTotal)}));
        QVERIFY(notices.front().front().toString().contains(MoneyText::formatCents(newTotal)));
        QCOMPARE(_writesSent(shop), 0);
        QVERIFY(shop.pos->documents().isEmpty());
    }

    // A discount or a table join made from the payment step is no outside
    // change: the close goes on with the ticket they left.
    void paymentStepChangesAreNoChange_data()
    {
        QTest::addColumn<bool>("join");
        QTest::newRow("discount of 0,50") << false;
        QTest::newRow("table 3 joined in") << true;
    }

    void paymentStepChangesAreNoChange()
    {
        QFETCH(bool, join);
        DemoShop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante);
        auto pages = std::make_shared<ClosePages>();
        QString otherTicket;
        std::optional<ClassicTicketState> changed;
        pages->answer = [&](const ClassicPaymentInput &input) -> std::optional<ClassicPaymentRequest> {
            auto outcome = join ? TestSupport::run(input.onJoinTables({otherTicket}))
                                : TestSupport::run(input.onDiscount(0, 50));
            if (!outcome.ok())
                return std::nullopt;
            changed = *outcome.value;
            ClassicPaymentInput after = input;
            after.totalCents = changed->totalCents;
            return _request(after);
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        const QString reference = workspace.articles().at(0).code;
        QVERIFY(shop.pos->insert(QStringLiteral("I"), QStringLiteral("3"), reference, 1, "0", "0").isEmpty());
        otherTicket = shop.pos->openTicket(QStringLiteral("3"))->number;
        const qint64 otherTotal = shop.pos->openTicket(QStringLiteral("3"))->totalCents();
        const qint64 total = workspace.totalCents().value_or(0);
        const qint64 expected = join ? total + otherTotal : total - 50;

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        QVERIFY(changed);
        QCOMPARE(changed->totalCents, expected);
        QCOMPARE(changed->lines.size(), join ? 3 : 2);
        QCOMPARE(pages->payments.size(), 1);
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().totalCents(), expected);
        QCOMPARE(pages->receipts.size(), 1);
    }

    // The close itself, or the reads after it, fail: the text says which,
    // and no receipt is shown.
    void closeFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("fiscalReads");
        const PosText t = PosText::fromCode(QStringLiteral("pt"));
        QTest::newRow("blank close reply") << "blank" << t.ui(QStringLiteral("closeConfirmFailed")) << 0;
        QTest::newRow("error code") << "code" << t.ui(QStringLiteral("serverCloseNumberingError")) << 0;
        QTest::newRow("still on the table after three reads")
            << "kept" << QStringLiteral("Fecho pendente de confirmação. Consulte o histórico.") << 0;
        QTest::newRow("payment part refused") << "payment"
                                              << t.ui(QStringLiteral("addTicketPaymentFailed"),
                                                      {{QStringLiteral("payment"), QStringLiteral("Dinheiro")},
                                                       {QStringLiteral("response"), QStringLiteral("Caixa fechada")}})
                                              << 0;
        QTest::newRow("no fiscal identity after six reads")
            << "unfiscal"
            << QStringLiteral("Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                              "Consulte o histórico antes de imprimir.")
            << 6;
    }

    void closeFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(int, fiscalReads);
        DemoShop shop;
        // The demo's own answers are responders: a scripted one replaces them.
        const auto answerClose = [&shop](FakeBackend::Reply reply) {
            shop.backend.setMobResponder(QStringLiteral("POS.Close"), [reply](const auto &) { return reply; });
        };
        if (failure == u"blank") {
            answerClose(FakeBackend::ok({}));
        } else if (failure == u"code") {
            answerClose(FakeBackend::ok(FakeBackend::mobResult(
                QStringLiteral("<NewDataSet><Table><Status>ERRO</Status><Codigo_Erro>ERRO_TALAO_SERIE_NULA"
                               "</Codigo_Erro><Nome>Sem erro nenhum, ok</Nome></Table></NewDataSet>"))));
        } else if (failure == u"kept") {
            // Taken, but the ticket stays on the table.
            answerClose(FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Status>OK</Status>"))));
        } else if (failure == u"payment") {
            shop.backend.setMobResponder(QStringLiteral("POS.Payment.Add"), [](const auto &) {
                return FakeBackend::ok(
                    FakeBackend::mobPlain(QStringLiteral("<Status>ERRO</Status><Error>Caixa fechada</Error>")));
            });
        } else {
            shop.wrap(QStringLiteral("POS.Get"), [](const auto &request, const auto &demo) {
                if (request.elementText("Version") == u"2.0")
                    return FakeBackend::ok(FakeBackend::mobRows({}));
                return demo(request);
            });
        }
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);
        const int tableReads = int(shop.backend.mobRequests(QStringLiteral("POS.Get")).size());

        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Quick"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::optional<QString>(message));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front().front().toString(), message);
        QVERIFY(pages->receipts.isEmpty());
        QVERIFY(!workspace.busy());
        int fiscal = 0;
        for (const auto &request : shop.backend.mobRequests(QStringLiteral("POS.Get")))
            fiscal += request.elementText("Version") == u"2.0";
        QCOMPARE(fiscal, fiscalReads);
        if (failure == u"payment")
            QCOMPARE(shop.sent(QStringLiteral("POS.Close")), 0);
        if (failure == u"kept") {
            // The close read, then three confirmation reads of the table.
            int reads = 0;
            const auto all = shop.backend.mobRequests(QStringLiteral("POS.Get"));
            for (qsizetype i = tableReads; i < all.size(); ++i)
                reads += all[i].elementText("Query") == u"-0";
            QCOMPARE(reads, 1 + 1 + 3);
            QVERIFY(!workspace.talao().isEmpty());
        }
    }

    // What the document needs is checked before anything is written.
    void documentChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("message");
        QTest::newRow("credit note without customer")
            << "DB"
            << "501234567" << false << QStringLiteral("Nota de crédito requer cliente associado.");
        QTest::newRow("invoice-receipt without customer")
            << "RC"
            << "501234567" << false << QStringLiteral("Fatura/Recibo requer cliente associado.");
        QTest::newRow("invoice without tax number")
            << "FT"
            << "" << false << QStringLiteral("O documento requer contribuinte válido.");
        QTest::newRow("invoice with the final consumer's number")
            << "FT"
            << "999999990" << false << QStringLiteral("O documento requer contribuinte válido.");
        QTest::newRow("table view of some lines")
            << "VM"
            << "" << true << QStringLiteral("A visualização de mesa requer o talão completo.");
        QTest::newRow("table view of a type without one")
            << "VM"
            << "" << false << QStringLiteral("Visualização de mesa não suportada para o tipo de documento FS.");
    }

    void documentChecks()
    {
        QFETCH(QString, type);
        QFETCH(QString, taxId);
        QFETCH(bool, partial);
        QFETCH(QString, message);
        DemoShop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = [&](const ClassicPaymentInput &input) {
            ClassicPaymentRequest request = _request(input, type);
            request.taxId = taxId;
            request.originalDocumentType = QStringLiteral("VB");
            request.originalSeries = QStringLiteral("A");
            request.originalNumber = QStringLiteral("12");
            request.reason = QStringLiteral("Devolução");
            if (partial)
                request.partialLines = {PosPartialCloseLine::fromLinha(input.lines.front(), 1)};
            return request;
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QCOMPARE(workspace.status(), std::optional<QString>(message));
        QCOMPARE(_writesSent(shop), 0);
        QVERIFY(shop.pos->documents().isEmpty());
        QVERIFY(!workspace.talao().isEmpty());
    }

    // The customer and tax number are written to the ticket before the
    // payments; a refused or lost write stops the close.
    void taxNumberWrittenToTheTicket_data()
    {
        QTest::addColumn<QString>("customerCode");
        QTest::addColumn<QString>("vatReply");
        QTest::addColumn<QString>("message");
        QTest::newRow("tax number of a known customer") << "2"
                                                        << "demo" << QString();
        // The number is a customer's of the company's list: the document names it.
        QTest::newRow("tax number without customer") << ""
                                                     << "demo" << QString();
        QTest::newRow("refused") << ""
                                 << "refused" << QStringLiteral("Pos.Vat retornou erro: Contribuinte inválido");
        QTest::newRow("no reply") << ""
                                  << "drop" << QStringLiteral("Pos.Vat retornou erro: sem resposta");
    }

    void taxNumberWrittenToTheTicket()
    {
        QFETCH(QString, customerCode);
        QFETCH(QString, vatReply);
        QFETCH(QString, message);
        DemoShop shop;
        if (vatReply == u"refused") {
            shop.backend.setMobResponder(QStringLiteral("Pos.Vat"), [](const auto &) {
                return FakeBackend::ok(
                    FakeBackend::mobPlain(QStringLiteral("<Status>ERRO</Status><Error>Contribuinte inválido</Error>")));
            });
        } else if (vatReply == u"drop") {
            shop.backend.setMobResponder(QStringLiteral("Pos.Vat"), [](const auto &) { return FakeBackend::drop(); });
        }
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = [customerCode](const ClassicPaymentInput &input) {
            ClassicPaymentRequest request = _request(input, QStringLiteral("FT"));
            request.taxId = QStringLiteral("501234560");
            request.customerCode = customerCode;
            request.customerName = customerCode.isEmpty() ? QString() : QStringLiteral("Café Avenida, Lda.");
            return request;
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(_sell(workspace));
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());

        const auto vat = shop.backend.mobRequests(QStringLiteral("Pos.Vat"));
        QCOMPARE(vat.size(), 1);
        QCOMPARE(vat.front().elementText("VatNumber"), QStringLiteral("501234560"));
        QCOMPARE(vat.front().elementText("Entity"), customerCode);
        QCOMPARE(vat.front().elementText("Position"), QStringLiteral("00"));
        if (!message.isEmpty()) {
            QCOMPARE(workspace.status(), std::optional<QString>(message));
            QCOMPARE(shop.sent(QStringLiteral("POS.Payment.Clear")) + shop.sent(QStringLiteral("POS.Close")), 0);
            return;
        }
        QCOMPARE(workspace.status(), std::nullopt);
        // Written before the payments, and the document carries it.
        const QStringList actions = _actions(shop.backend);
        QVERIFY(actions.indexOf(QStringLiteral("Pos.Vat")) < actions.indexOf(QStringLiteral("POS.Payment.Clear")));
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().customer.vat, QStringLiteral("501234560"));
        QCOMPARE(shop.pos->documents().front().customer.entity, QStringLiteral("2"));
        QCOMPARE(pages->receipts.size(), 1);
    }

    // A table view: the company's source type, series "A", payment "CC",
    // amount "0" and no payments; it holds only when the table shows the
    // reopened copy afterwards.
    void tableView_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("copy reopened on the table") << true;
        QTest::newRow("no copy on the table") << false;
    }

    void tableView()
    {
        QFETCH(bool, reopened);
        QJsonObject data = ClassicWorkspaceTest::demoData();
        QJsonObject pos = data.value(QStringLiteral("pos")).toObject();
        pos.insert(QStringLiteral("documentType"), QStringLiteral("VB"));
        data.insert(QStringLiteral("pos"), pos);
        DemoShop shop;
        shop.pos = DemoPos::fromJson(data);
        DemoPos::install(shop.backend, shop.pos);
        const std::shared_ptr<DemoPos> demo = shop.pos;
        // The server's table view: the document, and a copy of the ticket
        // open again on the table.
        QString copied;
        shop.wrap(QStringLiteral("POS.Close"), [demo, reopened, &copied](const auto &request, const auto &answer) {
            const DemoPos::Ticket *open = demo->ticket(request.elementText("Query"));
            const QString reference = open && !open->lines.isEmpty() ? open->lines.front().reference : QString();
            FakeBackend::Reply reply = answer(request);
            if (reopened && !reference.isEmpty()) {
                demo->insert(QStringLiteral("I"), QStringLiteral("0"), reference, 1, QStringLiteral("0"),
                             QStringLiteral("0"));
                copied = demo->openTicket(QStringLiteral("0"))->number;
            }
            return reply;
        });
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        pages->answer = [](const ClassicPaymentInput &input) {
            ClassicPaymentRequest request = _request(input, QStringLiteral("VM"));
            request.amount = QStringLiteral("0.00");
            return request;
        };
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.companyDocumentType(), QStringLiteral("VB"));
        QVERIFY(_sell(workspace));
        const QString ticket = workspace.talao();
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());

        const FakeBackend::Request close = shop.backend.mobRequests(QStringLiteral("POS.Close")).front();
        QCOMPARE(close.elementText("Doc_Type"), QStringLiteral("VB"));
        QCOMPARE(close.elementText("Serie"), QStringLiteral("A"));
        QCOMPARE(close.elementText("Payment_Type"), QStringLiteral("CC"));
        QCOMPARE(close.elementText("Amount"), QStringLiteral("0"));
        QCOMPARE(shop.sent(QStringLiteral("POS.Payment.Clear")) + shop.sent(QStringLiteral("POS.Payment.Add"))
                     + shop.sent(QStringLiteral("Pos.Vat")),
                 0);
        if (!reopened) {
            QCOMPARE(workspace.status(),
                     std::optional<QString>(QStringLiteral("A visualização foi emitida, mas não foi possível confirmar "
                                                           "a cópia aberta na mesa. Consulte o histórico antes de "
                                                           "repetir.")));
            QVERIFY(pages->receipts.isEmpty());
            return;
        }
        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(pages->receipts.size(), 1);
        // The reopened copy stays shown on the table.
        QCOMPARE(workspace.talao(), copied);
        QVERIFY(workspace.talao() != ticket);
        QVERIFY(!workspace.linhas().isEmpty());
    }

    // A ticket without lines is not offered for payment.
    void emptyTicketIsNotPaid()
    {
        DemoShop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        auto pages = std::make_shared<ClosePages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), nullptr, {})).ok());
        QVERIFY(pages->payments.isEmpty());
        QCOMPARE(pages->informed, QStringList({QStringLiteral("Documento | Selecione um talão com artigos.")}));
    }
};

QTEST_MAIN(TestClassicCloseFlow)
#include "tst_classic_close_flow.moc"
