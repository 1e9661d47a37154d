// The demo road of the agenda, on the demo back end: the week shows the
// overlapping bookings, and a new booking saved through the editor then
// appears.
#include "demo_service.h"
#include "demo_agenda.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/agenda/agenda_controller.h"
#include "screens/agenda/agenda_editor_controller.h"
#include "screens/agenda/agenda_screen.h"
#include "services/client/brevant_service.h"

#include <QTest>

// Opens the agenda on a fake back end with "today" pinned to a fixed Wednesday, so that the dates
// and counts expected here do not move with the clock. The controller prepares and switches to the
// week before its bookings are read. An editor built from that controller's agenda and lookups
// then saves a new booking, and the controller loads again to show it.
class TestDemoAgenda : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void weekAndNewBooking()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const QDate today(2025, 3, 12); // a Wednesday
        installDemoAgenda(backend, today);
        auto service = TestSupport::demoService(backend.url());
        const BrevantSession session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                                     QStringLiteral("demo"), QStringLiteral("PT")};
        auto *agenda = new AgendaController(service, session, today);
        AgendaScreen screen(agenda);
        screen.resize(1400, 900);
        screen.show();
        TestSupport::run(agenda->prepare());
        TestSupport::run(agenda->changeView(AgendaView::week));
        // The week starts on Monday: Wednesday 12 March gives 10 March.
        QCOMPARE(agenda->from(), "2025-03-10");
        QCOMPARE(agenda->onDay(QDate(2025, 3, 11)).size(), 4);
        // Three at the same hour, each in its attendant's colour.
        QSet<QRgb> colours;
        for (const Row &booking : agenda->onDay(QDate(2025, 3, 11)))
            colours.insert(AgendaController::eventColor(booking).rgb());
        // The set drops repeats, so the day's four bookings leave three colours and one colour is
        // used twice.
        QCOMPARE(colours.size(), 3);
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT")) {
            QTest::qWait(50);
            screen.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        }

        AgendaEditorController editor(agenda->agenda(), agenda->lookups(), std::nullopt,
                                      QDateTime(QDate(2025, 3, 13), QTime(16, 0)));
        editor.setValue("name", "Luísa Faria – orçamento");
        QVERIFY(*TestSupport::run(editor.save()).value);
        TestSupport::run(agenda->load());
        const RowList thursday = agenda->onDay(QDate(2025, 3, 13));
        QCOMPARE(thursday.last().value(u"Nome"), "Luísa Faria – orçamento");
        // Only the name was set, so the end comes from the editor's default length: a 16:00 start
        // gives 16:30.
        QCOMPARE(AgendaController::eventTimes(thursday.last()), "16:00–16:30");
    }
};

QTEST_MAIN(TestDemoAgenda)
#include "tst_demo_agenda.moc"
