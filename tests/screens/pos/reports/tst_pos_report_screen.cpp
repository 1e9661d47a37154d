// The report page on the fake back end: it loads the first report when
// shown, a failed load shows why with "Tentar novamente" and keeps
// "Imprimir" off, and a chip loads its report into the sheet.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "models/app_config.h"
#include "platform/preference_store.h"
#include "platform/printer_link.h"
#include "services/settings/config_service.h"
#include "screens/pos/reports/pos_report_controller.h"
#include "screens/pos/reports/pos_report_screen.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_translation_assets.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using TestSupport::run;

// Follows one PosReportScreen from a failed first load to a printed and a switched report, with a
// local FakeBackend behind its session. The first Pos.Report gets no answer; then a responder
// takes over, and both the refresh button and a chip go through it. Because the responder writes
// the requested id into the total, the sheet itself shows which report was loaded. Preference
// store and printer link are process-wide instances, so the test installs its own before it builds
// the screen.
class TestPosReportScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
        QVERIFY(run(PosTranslationAssets::load()).ok());
        QVERIFY(run(BvTranslations::load()).ok());
    }

    void failsThenLoadsAndSwitches()
    {
        // A network printer that keeps what it is sent.
        AppConfig config;
        config.printerType = PrinterType::ip;
        config.printerIp = QStringLiteral("10.0.0.9");
        auto store = std::make_shared<MemoryPreferenceStore>();
        // Filled before the store becomes the instance, replacing the empty one from initTestCase.
        store->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
        PreferenceStore::setInstance(store);
        auto link = std::make_shared<MemoryPrinterLink>();
        PrinterLink::setInstance(link);
        // Also runs when a failed check returns early. Being declared before the backend and the
        // screen, it is destroyed after them, so the link outlives both.
        const auto restore = qScopeGuard([] { PrinterLink::setInstance(nullptr); });
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Set before show(), since showing the page starts the load.
        backend.setMobReply("Pos.Report", FakeBackend::drop());
        PosReportScreen screen(PosOperationTest::session(backend));
        screen.resize(800, 600);
        screen.show();
        QTRY_VERIFY(screen.controller()->error().has_value());
        auto *error = screen.findChild<QLabel *>("pageError");
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->text(), "Sem resposta em Pos.Report 1.");
        QVERIFY(!screen.printButton()->isEnabled());

        // Query "1" gives the total "1,00" and Query "2" gives "2,00".
        backend.setMobResponder("Pos.Report", [](const FakeBackend::Request &request) {
            const QString id = request.elementText("Query");
            return FakeBackend::ok(FakeBackend::mobPlain(
                "<NewDataSet>"
                + FakeBackend::rowsXml({{{"Descricao_Tipo_Documento", "FR"}, {"TP", "MB"}, {"Total", id + ",00"}}},
                                       "Table")
                + "</NewDataSet>"));
        });
        screen.refreshButton()->click();
        // A second failure would end loading too, so the error must also be gone.
        QTRY_VERIFY(!screen.controller()->loading() && !screen.controller()->error());
        QVERIFY(screen.printButton()->isEnabled());
        QCOMPARE(screen.shownTable(), (QList<QStringList>{{"Tipo de documento", "Total"}, {"Fac/Rec", "1,00"}}));

        // Print is the printer symbol named by its tooltip; while the paper
        // goes out a small arc takes the symbol's place and the button is off.
        QVERIFY(screen.printButton()->text().isEmpty());
        QCOMPARE(screen.printButton()->toolTip(), "Imprimir");
        QVERIFY(!screen.printButton()->icon().isNull());
        auto *busy = screen.findChild<QWidget *>("reportPrintBusy");
        QVERIFY(busy && !busy->isVisible());
        QList<bool> whilePrinting;
        // The busy look may be over before a polling check sees it, so it is sampled inside the
        // signal, once per change made while printing.
        connect(screen.controller(), &PosReportController::changed, &screen, [&] {
            if (screen.controller()->printing())
                whilePrinting << (busy->isVisible() && screen.printButton()->icon().isNull()
                                  && !screen.printButton()->isEnabled());
        });
        screen.printButton()->click();
        // This passes at once if printing never began; the list compared next proves that it did,
        // with exactly one change.
        QTRY_VERIFY(!screen.controller()->printing());
        QCOMPARE(whilePrinting, QList<bool>{true});
        QVERIFY(!busy->isVisible());
        QCOMPARE(link->sent.size(), 1);

        screen.chips().at(1)->click();
        // Waiting for the id first keeps the loading check from passing on report 1, which is
        // already loaded.
        QTRY_COMPARE(screen.controller()->selectedId(), "2");
        QTRY_VERIFY(!screen.controller()->loading());
        QVERIFY(screen.chips().at(1)->isChecked());
        // Same row as before, but report 2 also shows TP: "MB" reads "Cartão de débito".
        QCOMPARE(screen.shownTable(),
                 (QList<QStringList>{{"Tipo de documento", "Pagamento", "Total"}, {"Fac/Rec", "Cartão de débito", "2,00"}}));
    }
};

QTEST_MAIN(TestPosReportScreen)
#include "tst_pos_report_screen.moc"
