// One book of document series for the whole demo shop: the point of sale's
// payment step, its quick close, the document editor and "Tipos / Séries"
// offer the same series, and the day's tickets, the closes and the
// documents of the back office are one company's documents, which never
// share a number in a type and series.
#include "demo_service.h"
#include "demo_documents.h"
#include "demo_pos_reports.h"
#include "demo_shop.h"
#include "task_runner.h"

#include "pos/services/close/classic_payment_lookups.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"

#include <QSet>
#include <QTest>

using TestSupport::run;

namespace {

const BrevantSession _office{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                             QStringLiteral("demo"), QStringLiteral("PT")};

// The day seeded, then the documents of the back office on the same book,
// as the demo program installs them.
struct Shop : DemoShop {
    Shop()
    {
        seedDemoPosDay(*pos, QDateTime(QDate(2026, 3, 2), QTime(12, 30, 15)));
        installDemoDocuments(backend);
    }
};

} // namespace

class TestDemoSeries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::raisePosTimeLimits(); }

    void everyScreenOffersTheSameSeries()
    {
        Shop shop;
        const auto config = run(PosTicketService::getPosConfig(shop.session()));
        QVERIFY(config.ok() && !config.value->isEmpty());
        const QString quick = config.value->first().value(u"Serie");
        QCOMPARE(quick, "A");

        const auto payment = run(ClassicPaymentLookups::readSeries(shop.session(), "FS"));
        QVERIFY(payment.ok() && payment.value->has_value());
        const QStringList offered = ClassicPaymentLookups::series(**payment.value);
        QCOMPARE(offered, (QStringList{"A", "B"}));

        auto service = TestSupport::demoService(shop.backend.url());
        const auto editor = run(service->query(_office, QStringLiteral("Lookup.DocumentSeries"), 0, QStringLiteral("FT")));
        QVERIFY(editor.ok());
        QStringList editorSeries;
        for (const Row &row : *editor.value)
            editorSeries << row.value(u"Serie");
        QCOMPARE(editorSeries, offered);

        TabletAdminController admin(service, _office, true);
        QVERIFY(run(admin.load()).ok());
        QSet<QString> types;
        for (const Row &row : admin.types())
            types << row.value(u"Tipo_Documento");
        QVERIFY(types.contains("FS") && types.contains("FR") && types.contains("NC"));
        QVERIFY(run(admin.selectType("FS")).ok());
        QStringList adminSeries;
        for (const Row &row : admin.series())
            adminSeries << row.value(u"Serie");
        QCOMPARE(adminSeries, offered);
    }

    // The quick close takes the configuration's series, the payment step
    // the one picked; both go on from the day's tickets and the back
    // office's documents, and "Tipos / Séries" shows the next number.
    void numbersGoOnInOneSequence()
    {
        Shop shop;
        QStringList issued; // "FS A/12"
        for (const DemoPos::Document &document : shop.pos->documents())
            issued << document.type + u' ' + document.series + u'/' + document.number;
        // The back office lists the same documents, the day's tickets among them.
        auto service = TestSupport::demoService(shop.backend.url());
        const auto listed = run(service->query(_office, QStringLiteral("Document.Query"), 0, QString()));
        QVERIFY(listed.ok() && listed.value->size() >= 30);
        QSet<QString> read;
        for (const Row &row : *listed.value) {
            const auto document = run(service->query(_office, QStringLiteral("Document.Read"), 0, row.value(u"Documento")));
            QVERIFY(document.ok() && !document.value->isEmpty());
            read << document.value->first().value(u"Numero_Visivel");
        }
        QCOMPARE(read, QSet<QString>(issued.cbegin(), issued.cend()));

        const GlobalData s = shop.session();
        for (const QString &series : {QString(), QStringLiteral("A"), QStringLiteral("B")}) {
            QVERIFY(run(PosTicketService::insertPOS(s, "I", "5", "", 1, "CAF01", "1.0")).ok());
            DemoPos::CloseRequest request;
            request.series = series;
            const DemoPos::CloseResult closed = shop.pos->closeTicket(shop.pos->openTicket("5")->number, request);
            QVERIFY2(closed.error.isEmpty(), qPrintable(closed.error));
            issued << closed.document->type + u' ' + closed.document->series + u'/' + closed.document->number;
        }
        QCOMPARE(QSet<QString>(issued.cbegin(), issued.cend()).size(), issued.size());
        QVERIFY(issued.contains("FS B/1"));

        DemoPos::CloseRequest unknown;
        unknown.series = QStringLiteral("2026");
        QVERIFY(run(PosTicketService::insertPOS(s, "I", "6", "", 1, "CAF01", "1.0")).ok());
        QVERIFY(!shop.pos->closeTicket(shop.pos->openTicket("6")->number, unknown).error.isEmpty());

        TabletAdminController admin(service, _office, true);
        QVERIFY(run(admin.load()).ok());
        QVERIFY(run(admin.selectType("FS")).ok());
        int last = 0;
        for (const QString &number : std::as_const(issued)) {
            if (number.startsWith(u"FS A/"))
                last = std::max(last, number.mid(5).toInt());
        }
        QVERIFY(last > 15);
        QCOMPARE(admin.series().first().value(u"Serie"), "A");
        QCOMPARE(admin.series().first().value(u"Proximo_Numero"), QString::number(last + 1));
    }
};

QTEST_MAIN(TestDemoSeries)
#include "tst_demo_series.moc"
