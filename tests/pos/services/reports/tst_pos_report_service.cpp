// The report and the history reads against the fake back end: what each
// sends and what it hands back on every road.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "pos/services/reports/pos_report_service.h"

#include <QTest>

using TestSupport::run;
using PosOperationTest::none;
using PosOperationTest::session;
using PosOperationTest::TextOperation;

class TestPosReportService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data()
    {
        QTest::addColumn<TextOperation>("operation");
        QTest::addColumn<QStringList>("elements");

        QTest::newRow("report") << TextOperation([](GlobalData s) { return none(PosReportService::getPosReport(s, "3")); })
                                << QStringList{"Action=Pos.Report", "Version=1.0", "Query=3"};
        QTest::newRow("history") << TextOperation([](GlobalData s) { return none(PosReportService::lastDocuments(s)); })
                                 << QStringList{"Action=POS.Get", "Version=0.2", "Query=%"};
    }

    void requests()
    {
        QFETCH(TextOperation, operation);
        QFETCH(QStringList, elements);
        PosOperationTest::checkRequest(operation, elements);
    }

    // The typed operations complete with what the reply says, and raise the
    // point-of-sale error otherwise, whatever the road.
    void typedRoads_data()
    {
        using PosOperationTest::discard;
        PosOperationTest::addTypedRoads({
            {"getPosReport", [](GlobalData s) { return discard(PosReportService::getPosReport(s, "1")); }},
            {"lastDocuments", [](GlobalData s) { return discard(PosReportService::lastDocuments(s)); }},
        });
    }

    void typedRoads()
    {
        QFETCH(PosOperationTest::TypedOperation, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, kind);
        PosOperationTest::checkTypedRoad(operation, reply, kind);
    }

    // A report's rows are its own reader's.
    void results()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const GlobalData s = session(backend);
        backend.setMobReply(QStringLiteral("Pos.Report"),
                            FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral(
                                "<Table><Documento>FS A/1</Documento><Total>3.51</Total></Table>"))));
        const QList<PosReportRow> report = *run(PosReportService::getPosReport(s, "1")).value;
        QCOMPARE(report.size(), 1);
        QCOMPARE(report.first().values.value(u"Total"), QStringLiteral("3.51"));
    }
};

QTEST_GUILESS_MAIN(TestPosReportService)
#include "tst_pos_report_service.moc"
