// The sales reports and the history on the demo shop's seeded day: the four
// reports with the day's figures in words, and the history listing,
// searching and rebuilding the credit note.
#include "demo_service.h"
#include "demo_pos_reports.h"
#include "demo_shop.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_service.h"
#include "support/money_text.h"
#include "pos/services/reports/pos_report_format.h"
#include "pos/services/mail/pos_mail_service.h"
#include "screens/pos/reports/pos_history_controller.h"
#include "screens/pos/reports/pos_report_controller.h"
#include "texts/bv_translations.h"
#include "texts/pos_text.h"
#include "texts/pos_translation_assets.h"

#include <QSet>
#include <QTest>

using TestSupport::run;

class TestDemoPosReports : public QObject {
    Q_OBJECT

    // The words shown in one column of a loaded report.
    static QSet<QString> _column(const PosReportController &reports, int column)
    {
        const PosText texts = PosText::current();
        const QList<PosReportFormat::Column> columns = PosReportFormat::screenColumns(reports.selectedId(), texts);
        QSet<QString> words;
        for (const PosReportRow &row : reports.rows())
            words.insert(PosReportFormat::cellText(row.values, columns.at(column), texts));
        return words;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::raisePosTimeLimits();
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        QVERIFY(run(PosTranslationAssets::load()).ok());
        QVERIFY(run(BvTranslations::load()).ok());
    }

    void reportsShowTheSeededDay()
    {
        DemoShop shop;
        seedDemoPosDay(*shop.pos, QDateTime::currentDateTime());
        QCOMPARE(shop.pos->documents().size(), 15);
        QVERIFY(!shop.pos->openTicket("1"));

        PosReportController reports(shop.session());
        QVERIFY(run(reports.load("1")).ok());
        // The demo names its credit notes "Nota de crédito", which no rule
        // shortens.
        QCOMPARE(_column(reports, 0), (QSet<QString>{"Fatura S.", "Fac/Rec", "Fatura", "Nota de crédito"}));
        QVERIFY(reports.canPrint());
        // The credit note takes from the day, and the company's tax number
        // is the one its receipts carry, on screen and on paper.
        for (const PosReportRow &row : reports.rows()) {
            if (row.values.value(u"Tipo_Documento") == u"NC")
                QVERIFY2(row.values.value(u"Total").startsWith(u'-'), qPrintable(row.values.value(u"Total")));
        }
        QCOMPARE(reports.companyTaxId(), QStringLiteral("509876544"));
        QVERIFY(reports.printLines(42).contains(QStringLiteral("             NIF : 509876544")));
        QVERIFY(run(reports.load("2")).ok());
        QCOMPARE(_column(reports, 1), (QSet<QString>{"Dinheiro", "Cartão de débito", "Cartão de crédito"}));
        for (const QString id : {"3", "4"}) {
            QVERIFY(run(reports.load(id)).ok());
            QVERIFY2(reports.rows().size() >= 4, qPrintable(id));
            QVERIFY(!reports.error());
        }
    }

    // A sale of 7,40 less 10 %, paid as the payment step sends it: 2,00 by
    // Multibanco and 5,00 in cash, the change worked out on the receipt. The
    // discount is a tenth of the ticket, rounded once, whatever its lines;
    // the day's payments add up to its documents (the change handed back
    // is no cash taken); and the history's copy names the payment as made
    // in parts, never as one card payment of all that was handed over.
    void discountedSplitSaleIsReportedAsPaid()
    {
        DemoShop shop;
        shop.pos->setClock({}); // today, as the reports read the day
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        const GlobalData session = shop.session();
        // Four lines whose tenth ends in half a cent, and one that does not.
        for (const char *price : {"0.85", "0.85", "0.85", "0.85", "4.00"})
            QVERIFY(run(PosTicketService::insertPOS(session, "I", "6", "", 1, "Extra", "1.0", price)).ok());
        const QString ticket = shop.pos->openTicket("6")->number;
        QCOMPARE(shop.pos->openTicket("6")->totalCents(), 740);
        QVERIFY(run(PosTicketService::editTicket(session, "POS.Discount", PosService::newComId(session), "6", ticket,
                                                 {.percentScaled = 10 * 100000}))
                    .ok());
        QCOMPARE(shop.pos->openTicket("6")->totalCents(), 666);

        QVERIFY(run(PosTicketService::clearTalaoPaymentsPOS(session, ticket)).ok());
        QVERIFY(run(PosTicketService::addTalaoPaymentPOS(session, {"M", "Multibanco", "2.00"}, ticket)).ok());
        QVERIFY(run(PosTicketService::addTalaoPaymentPOS(session, {"N", "Dinheiro", "5.00"}, ticket)).ok());
        const PosCloseRequest close{.amount = QStringLiteral("0"),
                                    .documentType = QStringLiteral("FS"),
                                    .paymentType = QStringLiteral("M"),
                                    .series = QStringLiteral("A"),
                                    .ticket = ticket};
        QVERIFY(run(PosCloseService::closePOS(session, close)).ok());
        QCOMPARE(shop.pos->documents().size(), 1);
        QCOMPARE(shop.pos->documents().front().discountCents(), 74);

        const auto total = [&session](const char *report) {
            qint64 cents = 0;
            const auto rows = run(PosReportService::getPosReport(session, QString::fromLatin1(report)));
            for (const PosReportRow &row : rows.value.value_or(QList<PosReportRow>()))
                cents += MoneyText::readCentsOr0(row.values.value(u"Total"));
            return cents;
        };
        QCOMPARE(total("1"), 666);
        QCOMPARE(total("2"), 666);

        PosHistoryController history(session);
        QVERIFY(run(history.load()).ok());
        QCOMPARE(history.shown().size(), 1);
        const auto receipt = run(history.reprint(history.shown().first()));
        QVERIFY(receipt.ok() && receipt.value->has_value());
        const std::optional<PosInvoicePayment> payment = receipt.value->value().payment;
        QVERIFY(payment);
        QCOMPARE(payment->method, QStringLiteral("Múltiplos"));
        QVERIFY(receipt.value->value().secondCopy);
        QCOMPARE(payment->paidAmount, QStringLiteral("6,66"));
        QCOMPARE(payment->status, QStringLiteral("Totalmente pago"));
        QCOMPARE(receipt.value->value().total, QStringLiteral("6,66"));
    }

    void historyListsSearchesAndRebuilds()
    {
        DemoShop shop;
        seedDemoPosDay(*shop.pos, QDateTime::currentDateTime());
        PosHistoryController history(shop.session());
        QVERIFY(run(history.load()).ok());
        QCOMPARE(history.shown().size(), 15);
        QCOMPARE(history.shown().first().documentType, "NC"); // the latest first

        history.setSearchText("nc a/1");
        QCOMPARE(history.shown().size(), 1);
        const auto receipt = run(history.reprint(history.shown().first()));
        QVERIFY(receipt.ok());
        QVERIFY(receipt.value->has_value());
        QCOMPARE(receipt.value->value().creditReference, "FS A/2");
        QCOMPARE(receipt.value->value().items.size(), 1);
        QVERIFY(!receipt.value->value().taxSummary.isEmpty());

        // Its e-mail asks for the document the server keeps.
        const DemoPos::Document &note = shop.pos->documents().last();
        QCOMPARE(receipt.value->value().internalId, std::optional<QString>(note.internalId));
        shop.pos->mailServer = DemoPos::MailServer{"127.0.0.1", 2525, "demo", "demo", "loja@demo.example", false};
        const auto payload = run(PosMailService::getDocumentEmailPayload(shop.session(), note.internalId, QString()));
        QVERIFY(payload.ok());
        QCOMPARE(payload.value->documentNumber, note.number);
        QCOMPARE(payload.value->documentType, QStringLiteral("NC"));
    }
};

QTEST_MAIN(TestDemoPosReports)
#include "tst_demo_pos_reports.moc"
