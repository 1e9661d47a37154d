// The sales reports and the history on the demo shop's seeded day: the four
// reports with the day's figures in words, and the history listing,
// searching and rebuilding the credit note.
#include "demo_pos_reports.h"
#include "demo_shop.h"
#include "task_runner.h"

#include "platform/preference_store.h"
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
