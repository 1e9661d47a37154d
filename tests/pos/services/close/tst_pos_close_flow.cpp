// The close of a ticket as a service, without any screen, on the demo shop
// of the fake back end: the printed receipt of a whole close, a partial
// close that leaves the rest on the table, a ticket changed meanwhile and a
// screen that goes away mid-close.
#include "demo_shop.h"
#include "fake_backend.h"
#include "loopback_printer.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/tickets/pos_ticket_read.h"
#include "pos/services/printing/thermal_printer_service.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using TestSupport::run;

namespace {

// Table 0 of the demo shop holds two coffees and a decaffeinated one, as the
// first taps of the sales screen's layout make it.
struct SoldShop : DemoShop {
    QString ticket;

    SoldShop()
    {
        QVERIFY(run(PosTicketService::insertPOS(session(), "I", "0", "00", 2, "CAF01", "1.0")).ok());
        QVERIFY(run(PosTicketService::insertPOS(session(), "I", "0", "00", 1, "CAF02", "1.0")).ok());
        ticket = pos->openTicket(QStringLiteral("0"))->number;
    }

    QStringList writes() const
    {
        static const QStringList kinds{"Pos.Vat", "POS.Payment.Clear", "POS.Payment.Add", "POS.Close",
                                       "POS.PartialClose"};
        QStringList found;
        for (const FakeBackend::Request &request : backend.mobRequests()) {
            if (kinds.contains(request.action))
                found.append(request.action);
        }
        return found;
    }
};

// The ticket of table 0 as a terminal without a chosen customer reads it.
QCoro::Task<PosCloseTicket> _readTable0(GlobalData session)
{
    const PosTicketRead read = co_await PosTicketRead::read(session, QStringLiteral("0"), false, QStringLiteral("FS"),
                                                            PosText::fromCode(QStringLiteral("pt")));
    const ClassicTicketReading::Customer customer = ClassicTicketReading::customerFromRows(
        read.ticketRow, read.lineRows, std::nullopt, QStringLiteral("PT"));
    PosCloseTicket ticket;
    ticket.ticket = read.lines.ticket;
    ticket.lines = read.lines.lines;
    ticket.subtotalCents = read.lines.subtotalCents;
    ticket.taxCents = read.lines.taxCents;
    ticket.totalCents = read.lines.totalCents;
    ticket.vat = customer.taxId;
    ticket.ticketEntity = customer.customerCode;
    ticket.ticketVat = customer.taxId;
    ticket.snapshot = PosTicketRead::snapshot(QStringLiteral("0"), ticket.ticket, ticket.totalCents, ticket.lines);
    co_return ticket;
}

// A secure store that fails at one kind of write: the accepted reply
// ("response"), or every write.
class FailingStore : public MemorySecureStore {
public:
    explicit FailingStore(bool onlyTheReply) : _onlyTheReply(onlyTheReply) { }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (!_onlyTheReply || value.contains(QStringLiteral("\"response\":")))
            throw SecureStoreException(QStringLiteral("O armazenamento seguro não respondeu."),
                                       QStringLiteral("keyring locked"));
        co_await MemorySecureStore::write(std::move(key), std::move(value));
    }

private:
    bool _onlyTheReply;
};

PosCloseSetup _setup(const SoldShop &shop)
{
    const GlobalData session = shop.session();
    PosCloseSetup setup{.session = session,
                        .text = PosText::fromCode(QStringLiteral("pt")),
                        .companyDocumentType = QStringLiteral("FS"),
                        .table = QStringLiteral("0"),
                        .position = QStringLiteral("00"),
                        .country = QStringLiteral("PT"),
                        .paymentSnapshot = {},
                        .readTicket = [session] { return _readTable0(session); }};
    setup.paymentSnapshot = run(setup.readTicket()).value->snapshot;
    return setup;
}

ClassicPaymentRequest _cash(qint64 cents)
{
    return ClassicPaymentRequest{.paymentType = QStringLiteral("N"),
                                 .documentType = QStringLiteral("FS"),
                                 .series = QStringLiteral("A"),
                                 .amount = MoneyText::formatCentsWithPoint(cents)};
}

} // namespace

class TestPosCloseFlow : public QObject {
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

    // The whole ticket closed: the payments replace the ticket's, one
    // document, the table to be shown empty, and a receipt that prints the
    // same bytes the sales screen's close prints.
    void wholeCloseReceiptPrintsTheGoldenBytes_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("golden");
        QTest::newRow("two payment parts") << false << "classic_close_two_parts";
        QTest::newRow("quick close") << true << "classic_quick_close";
    }

    void wholeCloseReceiptPrintsTheGoldenBytes()
    {
        QFETCH(bool, quick);
        QFETCH(QString, golden);
        SoldShop shop;
        LoopbackPrinter printer;
        AppConfig settings;
        settings.printerType = PrinterType::ip;
        settings.printerIp = printer.address();
        settings.printerPaperSize = PrinterPaperSize::mm80;
        QVERIFY(run(ConfigService().save(settings)).ok());
        const PosCloseSetup setup = _setup(shop);
        const qint64 total = shop.pos->openTicket(QStringLiteral("0"))->totalCents();
        std::optional<ClassicPaymentRequest> request;
        if (!quick) {
            request = _cash(total);
            request->paymentType = QStringLiteral("M");
            request->paymentParts = {{"M", "Multibanco", "1.00"},
                                     {"N", "Dinheiro", MoneyText::formatCentsWithPoint(total - 100)}};
        }

        const auto closed = run(PosCloseFlow::run(setup, request));
        QVERIFY(closed.ok());
        QVERIFY(!closed.value->changed);
        QCOMPARE(closed.value->table, PosCloseTable::cleared);
        QVERIFY(closed.value->ticket.lines.isEmpty());
        QCOMPARE(shop.writes(),
                 quick ? QStringList({"POS.Payment.Clear", "POS.Payment.Add", "POS.Close"})
                       : QStringList({"POS.Payment.Clear", "POS.Payment.Add", "POS.Payment.Add", "POS.Close"}));
        const FakeBackend::Request close = shop.backend.mobRequests(QStringLiteral("POS.Close")).front();
        QCOMPARE(close.elementText("Amount"), QStringLiteral("0"));
        QCOMPARE(close.elementText("Payment_Type"), quick ? QStringLiteral("N") : QStringLiteral("M"));
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().totalCents(), total);
        QVERIFY(closed.value->invoice);
        QCOMPARE(closed.value->invoice->items.size(), 2);

        QVERIFY(run(ThermalPrinterService().printInvoice(*closed.value->invoice, PosDocumentLanguage::none)).ok());
        QTRY_COMPARE(printer.tickets().size(), 1);
        if (BrevantConfig::receiptCertificateNumber() != QLatin1String("0000")
            || BrevantConfig::receiptBrandLine() != QLatin1String("Brevant - www.brevant.example"))
            QSKIP("The golden files are made with the default certificate number and brand line.");
        const QString path = qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tests/screens/pos/golden/")
            + golden + QStringLiteral(".bin");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY2(printer.tickets().front() == file.readAll(), qPrintable(path));
    }

    // What the close records and sends by document type: an invoice records
    // its payment and closes with 0; a delivery note records none and its
    // close carries the ticket's total; a table view records none and
    // closes with 0 as the company's document (a VB), paid "CC".
    void amountAndPaymentsByDocumentType_data()
    {
        QTest::addColumn<QString>("companyType");
        QTest::addColumn<QString>("chosenType"); // empty: a quick close
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<bool>("closeCarriesTotal");
        QTest::newRow("FS, quick") << "FS" << "" << QStringList({"POS.Payment.Clear", "POS.Payment.Add", "POS.Close"})
                                   << false;
        QTest::newRow("TL, quick") << "TL" << "" << QStringList({"POS.Close"}) << true;
        QTest::newRow("VM, from the payment step") << "VB" << "VM" << QStringList({"POS.Close"}) << false;
    }

    void amountAndPaymentsByDocumentType()
    {
        QFETCH(QString, companyType);
        QFETCH(QString, chosenType);
        QFETCH(QStringList, writes);
        QFETCH(bool, closeCarriesTotal);
        SoldShop shop;
        // The server reopens a table view's copy on the table.
        DemoPos *pos = shop.pos.get();
        shop.wrap(QStringLiteral("POS.Close"), [pos](const FakeBackend::Request &request, const auto &demo) {
            const FakeBackend::Reply reply = demo(request);
            if (request.elementText("Payment_Type") == u"CC")
                pos->insert(QStringLiteral("I"), QStringLiteral("0"), QStringLiteral("CAF01"), 2, "0", "0");
            return reply;
        });
        PosCloseSetup setup = _setup(shop);
        setup.companyDocumentType = companyType;
        const qint64 total = shop.pos->openTicket(QStringLiteral("0"))->totalCents();
        std::optional<ClassicPaymentRequest> request;
        if (!chosenType.isEmpty()) {
            request = _cash(total);
            request->documentType = chosenType;
        }

        const auto closed = run(PosCloseFlow::run(setup, request));
        const std::optional<ClassicCloseError> error = closed.errorAs<ClassicCloseError>();
        QVERIFY2(closed.ok(), error ? error->what() : "");
        QVERIFY(closed.value->invoice);
        QCOMPARE(shop.writes(), writes);
        const QString totalText = MoneyText::formatCentsWithPoint(total);
        for (const FakeBackend::Request &payment : shop.backend.mobRequests(QStringLiteral("POS.Payment.Add"))) {
            QCOMPARE(payment.elementText("Payment_Type"), QStringLiteral("N"));
            QCOMPARE(payment.elementText("Amount"), totalText);
        }
        const FakeBackend::Request close = shop.backend.mobRequests(QStringLiteral("POS.Close")).front();
        QCOMPARE(close.elementText("Amount"), closeCarriesTotal ? totalText : QStringLiteral("0"));
        QCOMPARE(close.elementText("Doc_Type"), companyType);
        QCOMPARE(close.elementText("Payment_Type"), chosenType == u"VM" ? QStringLiteral("CC") : QStringLiteral("N"));
        QCOMPARE(closed.value->table, chosenType == u"VM" ? PosCloseTable::kept : PosCloseTable::cleared);
    }

    // Some lines closed: one POS.PartialClose and no payment writes, the
    // receipt of those lines only, the pending record gone once the receipt
    // exists, and the rest of the ticket left on the table.
    void partialCloseLeavesTheRest()
    {
        SoldShop shop;
        const PosCloseSetup setup = _setup(shop);
        const PosCloseTicket before = *run(setup.readTicket()).value;
        const PosPartialCloseLine line = PosPartialCloseLine::fromLinha(before.lines.front(), 1);
        ClassicPaymentRequest request = _cash(line.selectedTotalCents());
        request.partialLines = {line};

        const auto closed = run(PosCloseFlow::run(setup, request));
        QVERIFY(closed.ok());
        QCOMPARE(closed.value->table, PosCloseTable::readAgain);
        QCOMPARE(shop.writes(), QStringList({"POS.PartialClose"}));
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().totalCents(), line.selectedTotalCents());
        QCOMPARE(closed.value->invoice->items.size(), 1);
        QVERIFY(run(PosCloseAttemptStore::pendingCloses()).value->isEmpty());
        QCOMPARE(shop.pos->openTicket(QStringLiteral("0"))->number, shop.ticket);
    }

    // The secure store fails. Once the server accepted the partial close,
    // the close is done: its receipt is made and the user is told that the
    // reply could not be kept for a reprint. Before the request leaves, the
    // close says the store failed and why, and nothing is sent.
    void failingStoreNamesWhatHappened_data()
    {
        QTest::addColumn<bool>("onlyTheReply");
        QTest::newRow("the accepted reply not kept: done, with its receipt") << true;
        QTest::newRow("nothing recorded: nothing sent") << false;
    }

    void failingStoreNamesWhatHappened()
    {
        QFETCH(bool, onlyTheReply);
        SoldShop shop;
        SecureStore::setInstance(std::make_shared<FailingStore>(onlyTheReply));
        const PosCloseSetup setup = _setup(shop);
        const PosCloseTicket before = *run(setup.readTicket()).value;
        const PosPartialCloseLine line = PosPartialCloseLine::fromLinha(before.lines.front(), 1);
        ClassicPaymentRequest request = _cash(line.selectedTotalCents());
        request.partialLines = {line};

        const auto closed = run(PosCloseFlow::run(setup, request));
        if (onlyTheReply) {
            QVERIFY(closed.ok());
            QVERIFY(closed.value->invoice);
            QCOMPARE(closed.value->invoice->items.size(), 1);
            QVERIFY(closed.value->notice);
            QVERIFY2(closed.value->notice->contains(QStringLiteral("reimpressão"))
                         && closed.value->notice->contains(QStringLiteral("keyring locked")),
                     qPrintable(*closed.value->notice));
            QCOMPARE(shop.pos->documents().size(), 1);
        } else {
            const std::optional<ClassicCloseError> error = closed.errorAs<ClassicCloseError>();
            QVERIFY(error);
            QVERIFY2(QString::fromUtf8(error->what()).contains(QStringLiteral("keyring locked")), error->what());
            QVERIFY(shop.pos->documents().isEmpty());
            QCOMPARE(shop.sent(QStringLiteral("POS.PartialClose")), 0);
        }
    }

    // The secure store fails: the whole close is recorded in the close
    // journal, done with its receipt, and the user is told once that the
    // store is unavailable; the journal keeps nothing once the receipt
    // exists.
    void wholeCloseWithoutTheStoreIsJournaledAndSaidOnce()
    {
        SoldShop shop;
        // A close recorded in the store first: the failure is news.
        QVERIFY(run(PosCloseFlow::run(_setup(shop), std::nullopt)).ok());
        SecureStore::setInstance(std::make_shared<FailingStore>(false));
        for (int sale = 0; sale < 2; ++sale) {
            QVERIFY(run(PosTicketService::insertPOS(shop.session(), "I", "0", "00", 1, "CAF01", "1.0")).ok());
            const auto closed = run(PosCloseFlow::run(_setup(shop), std::nullopt));
            QVERIFY(closed.ok());
            QVERIFY(closed.value->invoice);
            QCOMPARE(shop.pos->documents().size(), 2 + sale);
            QCOMPARE(closed.value->notice.has_value(), sale == 0);
            if (sale == 0)
                QVERIFY2(closed.value->notice->contains(QStringLiteral("não está disponível"))
                             && closed.value->notice->contains(QStringLiteral("keyring locked")),
                         qPrintable(*closed.value->notice));
            QVERIFY(!QFile::exists(PosCloseJournal::currentPath()));
        }
        QCOMPARE(shop.sent(QStringLiteral("POS.Close")), 3);
    }

    // A journal that does not read may hold a close: no close is sent, and
    // the user is told which file and why.
    void damagedJournalIsSaidAndNothingSent_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::newRow("whole close") << false;
        QTest::newRow("partial close") << true;
    }

    void damagedJournalIsSaidAndNothingSent()
    {
        QFETCH(bool, partial);
        SoldShop shop;
        {
            QFile file(PosCloseJournal::currentPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[]");
        }
        const PosCloseSetup setup = _setup(shop);
        std::optional<ClassicPaymentRequest> request;
        if (partial) {
            const PosCloseTicket before = *run(setup.readTicket()).value;
            const PosPartialCloseLine line = PosPartialCloseLine::fromLinha(before.lines.front(), 1);
            request = _cash(line.selectedTotalCents());
            request->partialLines = {line};
        }
        const auto closed = run(PosCloseFlow::run(setup, request));
        const std::optional<ClassicCloseError> error = closed.errorAs<ClassicCloseError>();
        QVERIFY(error);
        const QString said = QString::fromUtf8(error->what());
        QVERIFY2(said.contains(PosCloseJournal::currentPath()) && said.contains(QStringLiteral("diário de fechos")),
                 qPrintable(said));
        QCOMPARE(shop.sent(QStringLiteral("POS.Close")) + shop.sent(QStringLiteral("POS.PartialClose")), 0);
        QVERIFY(shop.pos->documents().isEmpty());
    }

    // The fiscal data are the first reply that names the document (its
    // number, ATCUD or QR code), even one without the server's date: the
    // receipt then shows no date, never one made up. Six reads without a
    // name refuse the receipt.
    void fiscalReadsTakeTheFirstIdentity_data()
    {
        QTest::addColumn<QString>("removed"); // the fields every fiscal reply lacks
        QTest::addColumn<int>("reads");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("named, without a date: the first read") << "Data_Documento|Data|Data_Talao" << 1 << true;
        QTest::newRow("never named: six reads") << "Numero_Documento|ATCUD|QRCode" << 6 << false;
    }

    void fiscalReadsTakeTheFirstIdentity()
    {
        QFETCH(QString, removed);
        QFETCH(int, reads);
        QFETCH(bool, receipt);
        SoldShop shop;
        const QRegularExpression fields(QStringLiteral("(&lt;|<)(%1)(&gt;|>).*?(&lt;|<)/\\2(&gt;|>)").arg(removed));
        const QString ticket = shop.ticket;
        auto fiscalReads = std::make_shared<int>(0);
        shop.wrap(QStringLiteral("POS.Get"), [=](const FakeBackend::Request &request, const auto &demo) {
            FakeBackend::Reply reply = demo(request);
            if (request.elementText("Version") == u"2.0" && request.elementText("Query") == ticket) {
                ++*fiscalReads;
                reply.body = QString::fromUtf8(reply.body).remove(fields).toUtf8();
            }
            return reply;
        });
        const PosCloseSetup setup = _setup(shop);
        const qint64 total = shop.pos->openTicket(QStringLiteral("0"))->totalCents();

        const auto closed = run(PosCloseFlow::run(setup, _cash(total)));
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(*fiscalReads, reads);
        if (receipt) {
            QVERIFY(closed.ok());
            QVERIFY(closed.value->invoice);
            QCOMPARE(closed.value->invoice->documentNumber,
                     std::optional<QString>(shop.pos->documents().front().number));
            QVERIFY(!closed.value->invoice->date.isValid());
            const QStringList paper = PosInvoicePortugalTextFormatter::format(*closed.value->invoice,
                                                                                PosDocumentLanguage::none);
            QVERIFY(!paper.filter(QStringLiteral("Data")).isEmpty());
            QVERIFY2(paper.filter(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4}"))).isEmpty(),
                     qPrintable(paper.join(u'\n')));
            PosInvoicePortugalTextFormatter::validateFiscalPrint(*closed.value->invoice);
        } else {
            const std::optional<ClassicCloseError> error = closed.errorAs<ClassicCloseError>();
            QVERIFY(error);
            QCOMPARE(error->message(),
                     QStringLiteral("Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                                    "Consulte o histórico antes de imprimir."));
        }
    }

    // The ticket the payment step was for has changed: nothing is written,
    // and the result says how it now stands.
    void changedTicketWritesNothing()
    {
        SoldShop shop;
        const PosCloseSetup setup = _setup(shop);
        QVERIFY(shop.pos->insert(QStringLiteral("I"), QStringLiteral("0"), QStringLiteral("CAF01"), 1, "0", "0")
                    .isEmpty());
        const qint64 newTotal = shop.pos->openTicket(QStringLiteral("0"))->totalCents();

        const auto closed = run(PosCloseFlow::run(setup, _cash(newTotal)));
        QVERIFY(closed.ok());
        QVERIFY(closed.value->changed);
        QCOMPARE(closed.value->ticket.totalCents, std::optional<qint64>(newTotal));
        QVERIFY(!closed.value->invoice);
        QVERIFY(shop.writes().isEmpty());
        QVERIFY(shop.pos->documents().isEmpty());
    }

    // Paid in two parts with the interface in English: the receipt, which is
    // Portuguese, names each part as the paper does, not as the payment step
    // showed it.
    void receiptNamesThePaymentPartsInPortuguese()
    {
        SoldShop shop;
        const PosCloseSetup setup = _setup(shop);
        const qint64 total = shop.pos->openTicket(QStringLiteral("0"))->totalCents();
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        ClassicPaymentRequest request = _cash(total);
        for (const auto &[code, cents] :
             {std::pair{QStringLiteral("V"), qint64(100)}, {QStringLiteral("N"), total - 100}})
            request.paymentParts.append(
                {code, PosCloseFlow::paymentLabel(code), MoneyText::formatCentsWithPoint(cents)});
        QCOMPARE(request.paymentParts.back().method, QStringLiteral("Cash"));

        const auto closed = run(PosCloseFlow::run(setup, request));
        PosLocaleController::followDevice();
        QVERIFY(closed.ok());
        QVERIFY(closed.value->invoice && closed.value->invoice->payment);
        QStringList methods;
        for (const PosInvoicePaymentPart &part : closed.value->invoice->payment->parts)
            methods.append(part.method);
        QCOMPARE(methods, QStringList({"Visa", "Dinheiro"}));
    }

    // The close is sent, then the table no longer reads (the server went
    // quiet): the close is said to be in doubt in the close's own words,
    // never as an unexpected error that invites a second close, and nothing
    // more is written.
    void unreadableTableAfterTheCloseLeavesItInDoubt_data()
    {
        QTest::addColumn<bool>("replyLost");
        QTest::addColumn<QString>("said");
        QTest::newRow("close answered") << false
                                        << QStringLiteral("Fecho pendente de confirmação. Consulte o histórico.");
        QTest::newRow("close reply lost")
            << true << PosText::fromCode(QStringLiteral("pt")).ui(QStringLiteral("closeConfirmFailed"));
    }

    void unreadableTableAfterTheCloseLeavesItInDoubt()
    {
        QFETCH(bool, replyLost);
        QFETCH(QString, said);
        SoldShop shop;
        const PosCloseSetup setup = _setup(shop);
        if (replyLost)
            shop.backend.setSpoil(FakeBackend::mobKey(QStringLiteral("POS.Close")), FakeBackend::Spoil::dropReply);
        FakeBackend *backend = &shop.backend;
        shop.wrap(QStringLiteral("POS.Close"), [backend](const FakeBackend::Request &request, const auto &demo) {
            backend->setSpoil(FakeBackend::mobKey(QStringLiteral("POS.Get")), FakeBackend::Spoil::dropReply);
            return demo(request);
        });
        const qint64 total = shop.pos->openTicket(QStringLiteral("0"))->totalCents();

        const auto closed = run(PosCloseFlow::run(setup, _cash(total)));
        const std::optional<ClassicCloseError> error = closed.errorAs<ClassicCloseError>();
        QVERIFY(error);
        QCOMPARE(error->message(), said);
        QCOMPARE(shop.writes(), QStringList({"POS.Payment.Clear", "POS.Payment.Add", "POS.Close"}));
        QCOMPARE(shop.pos->documents().size(), 1);
    }

    // The screen goes away: the close stops at its next step, and a step
    // that had not started sends nothing.
    void goneScreenStopsTheClose_data()
    {
        QTest::addColumn<int>("readsAlive");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("during the re-read") << 0 << QStringList();
        QTest::newRow("while the payments are written")
            << 1 << QStringList({"POS.Payment.Clear", "POS.Payment.Add"});
    }

    void goneScreenStopsTheClose()
    {
        QFETCH(int, readsAlive);
        QFETCH(QStringList, writes);
        SoldShop shop;
        PosCloseSetup setup = _setup(shop);
        auto asked = std::make_shared<int>(0);
        setup.alive = [asked, readsAlive] { return (*asked)++ < readsAlive; };
        const qint64 total = shop.pos->openTicket(QStringLiteral("0"))->totalCents();

        const auto closed = run(PosCloseFlow::run(setup, _cash(total)));
        QVERIFY(closed.errorAs<PosCloseAbandoned>());
        QCOMPARE(shop.writes(), writes);
        QVERIFY(shop.pos->documents().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPosCloseFlow)
#include "tst_pos_close_flow.moc"
