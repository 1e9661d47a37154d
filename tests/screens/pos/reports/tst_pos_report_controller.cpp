// The sales report page against the fake back end: the request of each
// report, the rows shown, failures read as the user reads them, and printing
// only a report that loaded.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/printer_link.h"
#include "models/app_config.h"
#include "pos/models/global_data.h"
#include "screens/pos/reports/pos_report_controller.h"
#include "services/settings/config_service.h"
#include "texts/bv_translations.h"
#include "texts/pos_translation_assets.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

// Lets a reply travel in a QVariant, which is how the data tables below pass it to their tests.
Q_DECLARE_METATYPE(FakeBackend::Reply)

class TestPosReportController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // The same object is installed as the printer link, so the test can read what was sent and
    // make the sending fail.
    std::shared_ptr<MemoryPrinterLink> _link;

    // Takes the address from the running back end, so it is valid only between init() and
    // cleanup().
    GlobalData _session() const
    {
        return GlobalData({.empresa = "PT501964843",
                           .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                           .pais = "PT",
                           .descricao = "Café Central",
                           .apiUrl = _backend->url().toString()});
    }

    // Wraps the rows as a data set of Table elements, the form in which the tests feed reports to
    // the controller. An empty list gives a data set without rows, which is a valid report.
    static QByteArray _report(const RowList &rows)
    {
        return FakeBackend::mobPlain(QStringLiteral("<NewDataSet>") + FakeBackend::rowsXml(rows, "Table")
                                     + QStringLiteral("</NewDataSet>"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(run(PosTranslationAssets::load()).ok());
        QVERIFY(run(BvTranslations::load()).ok());
    }

    void init()
    {
        // A network printer on 58 mm paper: 42 characters a line.
        AppConfig config;
        config.apiConfigurations = {ApiConfiguration{"api_1", "Loja", "pos.example", true}};
        config.activeApiId = QStringLiteral("api_1");
        config.printerType = PrinterType::ip;
        config.printerIp = QStringLiteral("10.0.0.9");
        config.printerPaperSize = PrinterPaperSize::mm58;
        auto store = std::make_shared<MemoryPreferenceStore>();
        // The configuration is stored as JSON under the service's own key, so the code under test
        // reads it the way it reads a real one.
        store->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
        PreferenceStore::setInstance(store);
        _link = std::make_shared<MemoryPrinterLink>();
        // Installed anew for each test, so neither sent bytes nor a failure carry over.
        PrinterLink::setInstance(_link);
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }

    void cleanup()
    {
        delete _backend;
        PrinterLink::setInstance(nullptr);
        PreferenceStore::setInstance(nullptr);
    }

    void loadsAndPrintsTheChosenReport()
    {
        // Answers by the report number in the request: "2" gets the payment row, any other number
        // the two totals by document type.
        _backend->setMobResponder("Pos.Report", [](const FakeBackend::Request &request) {
            const bool payments = request.elementText("Query") == u"2";
            return FakeBackend::ok(_report(
                payments ? RowList{{{"Descricao_Tipo_Documento", "FS"}, {"TP", "NU"}, {"Total", "12,50"}}}
                         : RowList{{{"Tipo_Documento", "FS"}, {"Total", "40,00"}}, {{"Tipo_Documento", "NC"}, {"Total", "-3,00"}}}));
        });
        PosReportController reports(_session());
        // A fixed clock keeps the printed date and time the same on every run.
        reports.setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2)); });
        // Nothing has been loaded yet, and that alone forbids printing.
        QVERIFY(!reports.canPrint());
        QVERIFY(run(reports.load("1")).ok());
        QCOMPARE(reports.rows().size(), 2);
        QVERIFY(!reports.error());
        QVERIFY(reports.canPrint());

        // A second load on the same controller replaces the chosen report, and the print below
        // must be of this one.
        QVERIFY(run(reports.load("2")).ok());
        QCOMPARE(reports.selectedId(), "2");
        QCOMPARE(reports.selected().title, "Resumo por pagamento");
        const auto sent = _backend->mobRequests("Pos.Report");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).elementText("Version"), "1.0");
        QCOMPARE(sent.at(1).elementText("Query"), "2");

        QSignalSpy notices(&reports, &PosReportController::notice);
        QVERIFY(run(reports.print()).ok());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), "Relatório enviado para impressão.");
        QCOMPARE(_link->sent.size(), 1);
        const QByteArray paper = _link->sent.first().bytes;
        // The session's company number is "PT501964843"; the paper shows it without the country
        // prefix.
        QVERIFY(paper.contains("NIF : 501964843"));
        // The codes FS and NU are printed as words. The line is exactly 42 characters: 9 + 10
        // blanks + 8 + 10 blanks + 5, with the total against the right edge.
        QVERIFY(paper.contains("Fatura S.          Dinheiro          12,50"));
        QVERIFY(!reports.printing());
    }

    // A failed load leaves nothing to print: no header with "Sem resultados"
    // that would pass for a day without sales.
    void failedLoadShowsWhyAndPrintsNothing_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("no reply") << FakeBackend::drop() << "Sem resposta em Pos.Report 3.";
        // A successful status with nothing but blanks is treated as no answer, with the same
        // message as a dropped connection.
        QTest::newRow("blank reply") << FakeBackend::ok("  ") << "Sem resposta em Pos.Report 3.";
        QTest::newRow("not XML") << FakeBackend::ok("<Envelope><Body>") << "Ocorreu um erro inesperado.";
    }

    void failedLoadShowsWhyAndPrintsNothing()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, error);
        // The first load must succeed, so that there are rows for the failure to remove.
        _backend->setMobReply("Pos.Report", FakeBackend::ok(_report({{{"Categoria", "Bar"}, {"Total", "1,00"}}})));
        PosReportController reports(_session());
        QVERIFY(run(reports.load("3")).ok());
        QCOMPARE(reports.rows().size(), 1);

        _backend->setMobReply("Pos.Report", reply);
        // Asks for the last chosen report again without naming it; the error text still says 3.
        QVERIFY(run(reports.reload()).ok());
        QCOMPARE(reports.error().value_or(QString()), error);
        // Unlike the document history, a report drops its old rows when a reload fails, so
        // outdated totals are not shown.
        QVERIFY(reports.rows().isEmpty());
        QVERIFY(!reports.loading());
        QVERIFY(!reports.canPrint());
        QSignalSpy notices(&reports, &PosReportController::notice);
        // Printing now is a quiet no-op: the task ends well, nothing reaches the printer and no
        // notice is given.
        QVERIFY(run(reports.print()).ok());
        QVERIFY(_link->sent.isEmpty());
        QVERIFY(notices.isEmpty());
    }

    void reportWithoutRowsPrintsNoResults()
    {
        _backend->setMobReply("Pos.Report", FakeBackend::ok(_report({})));
        PosReportController reports(_session());
        QVERIFY(run(reports.load("4")).ok());
        QVERIFY(!reports.error());
        // No rows without an error is a real result, a period without sales, and may be printed.
        QVERIFY(reports.canPrint());
        // 42 is the line width in characters. Index 8 is the ninth line, the first after the
        // heading.
        QCOMPARE(reports.printLines(42).at(8), "Sem resultados.");
    }

    void printerFailureIsANotice()
    {
        _backend->setMobReply("Pos.Report", FakeBackend::ok(_report({{{"Tipo_Documento", "FS"}, {"Total", "1,00"}}})));
        // Makes the next send fail with this text, which must reach the user as it stands.
        _link->failure = QStringLiteral("A impressora não recebeu o talão a tempo.");
        PosReportController reports(_session());
        QVERIFY(run(reports.load("1")).ok());
        QSignalSpy notices(&reports, &PosReportController::notice);
        // The printer's failure does not escape from the task; it comes out as the single notice
        // checked below.
        QVERIFY(run(reports.print()).ok());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), "A impressora não recebeu o talão a tempo.");
        // The report is still loaded, so the user can try again without fetching it anew.
        QVERIFY(reports.canPrint());
    }
};

// The controller needs no widgets, so these tests run without a GUI application.
QTEST_GUILESS_MAIN(TestPosReportController)
#include "tst_pos_report_controller.moc"
