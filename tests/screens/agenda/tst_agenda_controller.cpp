// The agenda's data side against the fake back end: start, loads and their
// period check, the newest-reply rule, stepping through months, weeks and
// days, reading a booking, and the rules for days, colours and times.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/agenda/agenda_controller.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

// Runs AgendaController against a fake back end that answers by request name, and checks both what
// the controller shows and what it sent. A test sets up replies, runs the controller's tasks to
// their end, then compares its state and the recorded requests. init() starts the back end anew
// with standing replies, which a test replaces with setReply() or precedes with a one-time reply
// through enqueue(). The interface language is shared by the whole process, so the tests that
// switch to English switch back before they compare the English title.
Q_DECLARE_METATYPE(AgendaView)
Q_DECLARE_METATYPE(RowList)

namespace {

// One state and one attendant. The attendant's code is 3, so the filter on 9 in
// filtersAndSearchAreSent() is one these rows do not hold.
const RowList _lookups{Row{{"Kind", "Estado"}, {"Code", "M"}, {"Description", "Marcada"}},
                       Row{{"Kind", "Atendente"}, {"Code", "3"}, {"Description", "Marta"}}};

} // namespace

class TestAgendaController : public BackendTest {
    Q_OBJECT

    std::unique_ptr<AgendaController> _make(QDate today = QDate(2025, 3, 12))
    {
        return std::make_unique<AgendaController>(_service, shopSession(), today);
    }

    // The fields of one recorded Agenda.Query, the latest unless an index is given. At least one
    // must have been sent: with none the index becomes -1, which QList::at() does not allow.
    Row _query(qsizetype at = -1) const
    {
        const auto sent = _backend->requestsFor("Agenda.Query");
        return sent.at(at < 0 ? sent.size() - 1 : at).children("xml");
    }

private Q_SLOTS:
    // The day view's title depends on the interface language.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    // QTest calls this before every data row as well as before every plain test, so the seven rows
    // of stepping() each begin with these replies, whatever the row before them queued.
    void init()
    {
        QVERIFY(startBackend());
        // Standing replies, given as often as they are asked for. A test that needs another one
        // sets it after this, in its own body.
        _backend->setReply("Agenda.Lookup", FakeBackend::okRows(_lookups));
        _backend->setReply("Agenda.Query", FakeBackend::okRows({}));
    }

    void cleanup()
    {
        stopBackend();
    }

    // prepare() reads the lookups and then the bookings of the day handed in as today. Loading is
    // already on before prepare() runs, so a view does not take the still empty agenda for a
    // finished one.
    void startLoadsLookupsThenToday()
    {
        auto agenda = _make();
        QVERIFY(agenda->loading());
        _backend->setReply("Agenda.Query",
                           FakeBackend::okRows({Row{{"Agenda", "7"}, {"Nome", "Maria"}, {"Inicio", "2025-03-12 09:45:00"}}}));
        TestSupport::run(agenda->prepare());
        QVERIFY(!agenda->loading());
        QCOMPARE(agenda->lookups().size(), 2);
        QCOMPARE(agenda->bookings().size(), 1);
        const Row sent = _query();
        QCOMPARE(sent.value(u"Data_Inicio"), "2025-03-12");
        QCOMPARE(sent.value(u"Data_Fim"), "2025-03-12");
        QCOMPARE(sent.value(u"Estado"), "%");
        QVERIFY(!sent.contains(u"Pesquisa")); // empty fields are left out
        QCOMPARE(agenda->title(), "12 de março de 2025");
    }

    // The day view's title is a date: written out in Portuguese, and in the
    // interface language's own long form in any other.
    void dayTitleFollowsTheLanguage()
    {
        auto agenda = _make();
        TestSupport::run(agenda->prepare());
        PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
        QCOMPARE(agenda->title(), "12 de março de 2025");
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        // Held in a variable so that followDevice() runs before the comparison: a failing QCOMPARE
        // returns from the test at once and would leave English on for the tests after it.
        const QString english = agenda->title();
        PosLocaleController::followDevice();
        QCOMPARE(english, QLocale(QLocale::English, QLocale::UnitedKingdom).toString(QDate(2025, 3, 12),
                                                                                   QLocale::LongFormat));
        QVERIFY2(english.contains(u"March") && !english.contains(u" de "), qPrintable(english));
    }

    // The week view's title names its Monday as year-month-day, whatever
    // short date the interface language gives the day cells under it.
    void weekTitleNamesTheMondayAsYearMonthDay()
    {
        // Today is Wednesday 12 March 2025, so the week's Monday is the 10th, the date both titles
        // have to name.
        auto agenda = _make();
        TestSupport::run(agenda->prepare());
        _backend->enqueue("Agenda.Query", FakeBackend::okRows({}));
        TestSupport::run(agenda->changeView(AgendaView::week));
        QCOMPARE(agenda->title(), "Semana de 2025-03-10");
        // The texts are loaded for the English title and cleared again before it is compared, so
        // that a failure there leaves none behind for later tests.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        const QString english = agenda->title();
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(english, "Week of 2025-03-10");
    }

    // The lookups come first, so a 500 there ends prepare() before any booking is asked for.
    // Loading has to go off all the same, or the view would go on waiting with the error already
    // set.
    void failedLookupShowsTheErrorAndLoadsNothing()
    {
        _backend->setReply("Agenda.Lookup", FakeBackend::status(500, FakeBackend::fault("Sem acesso à agenda")));
        auto agenda = _make();
        TestSupport::run(agenda->prepare());
        QVERIFY(!agenda->loading());
        QVERIFY(agenda->error());
        QVERIFY(_backend->requestsFor("Agenda.Query").isEmpty());
    }

    // Each row breaks the period in another way: two readable dates in the wrong order, a start
    // that is not written year-month-day, and an end left empty, which is refused and not taken as
    // open.
    void invalidPeriodSendsNothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("from after to") << "2025-03-20" << "2025-03-10";
        QTest::newRow("unreadable") << "20/03/2025" << "2025-03-21";
        QTest::newRow("empty") << "2025-03-20" << "";
    }

    void invalidPeriodSendsNothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto agenda = _make();
        // Put in by hand so that the size of 1 below proves that a refused period leaves the list
        // alone and does not clear it.
        agenda->setBookings({Row{{"Nome", "Fica"}}});
        agenda->setFrom(from);
        agenda->setTo(to);
        TestSupport::run(agenda->load());
        QCOMPARE(agenda->error().value_or(QString()), "Indique um intervalo de datas válido.");
        QVERIFY(_backend->requestsFor("Agenda.Query").isEmpty());
        QCOMPARE(agenda->bookings().size(), 1);
        QCOMPARE(agenda->from(), from); // what was typed stays
    }

    void filtersAndSearchAreSent()
    {
        auto agenda = _make();
        TestSupport::run(agenda->prepare());
        // A filter shown and a filter sent can differ. No lookup has the code 9, so shownFilter()
        // falls back to %, the value sent when nothing is filtered, while the load still sends 9.
        // M is among the lookups and is both shown and sent.
        agenda->setFilter("Atendente", "9"); // no longer among the lookups
        agenda->setFilter("Estado", "M");
        agenda->setSearch("  Maria ");
        QCOMPARE(agenda->shownFilter("Atendente"), "%");
        QCOMPARE(agenda->shownFilter("Estado"), "M");
        TestSupport::run(agenda->load());
        const Row sent = _query();
        QCOMPARE(sent.value(u"Atendente"), "9");
        QCOMPARE(sent.value(u"Estado"), "M");
        QCOMPARE(sent.value(u"Pesquisa"), "Maria");
    }

    // Queued replies go out in the order the requests come in: the first load gets the one held
    // back for 300 ms, the second the quick one. Both loads are run to their end, so the old reply
    // does arrive, and it must not replace the newer booking.
    void onlyTheNewestLoadCounts()
    {
        auto agenda = _make();
        FakeBackend::Reply slow = FakeBackend::okRows({Row{{"Nome", "Antiga"}, {"Inicio", "2025-03-12 10:00"}}});
        slow.delayMs = 300;
        _backend->enqueue("Agenda.Query", slow);
        _backend->enqueue("Agenda.Query", FakeBackend::okRows({Row{{"Nome", "Nova"}, {"Inicio", "2025-03-12 11:00"}}}));
        auto older = agenda->load();
        // The second load may only start once the first has reached the back end. Otherwise it
        // could take the slow reply itself, and the two loads would swap roles.
        QTRY_COMPARE(_backend->requestsFor("Agenda.Query").size(), 1);
        TestSupport::run(agenda->load());
        TestSupport::run(std::move(older)); // the older, slow reply has come
        QCOMPARE(agenda->bookings().size(), 1);
        QCOMPARE(agenda->bookings().first().value(u"Nome"), "Nova");
    }

    // The columns from and to give the period the step must load. The column newFocus is compared
    // in the day view alone, because in the other views a successful load leaves the focus on the
    // period's first day.
    void stepping_data()
    {
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<AgendaView>("view");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDate>("newFocus");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // A month after 31 January is 28 February, as February 2025 has no 31st. The period is
        // that whole month, so the focus ends on 1 February.
        QTest::newRow("month from 31 January") << QDate(2025, 1, 31) << AgendaView::month << 1 << QDate(2025, 2, 28)
                                               << "2025-02-01" << "2025-02-28";
        QTest::newRow("month back over a year") << QDate(2025, 1, 15) << AgendaView::month << -1 << QDate(2024, 12, 15)
                                                << "2024-12-01" << "2024-12-31";
        // Summer time starts on 30 March 2025 and ends on 26 October in Europe.
        QTest::newRow("day over summer time") << QDate(2025, 3, 29) << AgendaView::day << 1 << QDate(2025, 3, 30)
                                              << "2025-03-30" << "2025-03-30";
        QTest::newRow("day back over winter time") << QDate(2025, 10, 27) << AgendaView::day << -1
                                                   << QDate(2025, 10, 26) << "2025-10-26" << "2025-10-26";
        // Seven days after Thursday 27 March is 3 April, whose week runs from Monday 31 March to
        // Sunday 6 April.
        QTest::newRow("week over summer time") << QDate(2025, 3, 27) << AgendaView::week << 1 << QDate(2025, 4, 3)
                                               << "2025-03-31" << "2025-04-06";
        QTest::newRow("list keeps weeks") << QDate(2025, 3, 12) << AgendaView::agenda << -1 << QDate(2025, 3, 5)
                                          << "2025-03-03" << "2025-03-09";
        // A step of 0 stays in the same week. Weeks begin on Monday, so Sunday 16 March closes the
        // week of the 10th and does not open the next one.
        QTest::newRow("week of a Sunday") << QDate(2025, 3, 16) << AgendaView::week << 0 << QDate(2025, 3, 16)
                                          << "2025-03-10" << "2025-03-16";
    }

    void stepping()
    {
        QFETCH(QDate, focused);
        QFETCH(AgendaView, view);
        QFETCH(int, step);
        QFETCH(QDate, newFocus);
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto agenda = _make(focused);
        // The view's own load fails, so the focused day stays as it was.
        _backend->enqueue("Agenda.Query", FakeBackend::status(500, FakeBackend::fault("Indisponível")));
        // This load uses up the queued 500, and shift() then gets the standing empty reply. Had it
        // succeeded, the week view of 27 March would have moved the focus to Monday the 24th, and
        // the step would no longer start from the row's own day.
        TestSupport::run(agenda->changeView(view));
        QCOMPARE(agenda->focused(), focused);
        TestSupport::run(agenda->shift(step));
        QCOMPARE(agenda->from(), from);
        QCOMPARE(agenda->to(), to);
        QCOMPARE(_query().value(u"Data_Inicio"), from);
        // The load focuses the period's first day, except in the month and
        // day views where that is the stepped day's month or the day itself.
        if (view == AgendaView::day)
            QCOMPARE(agenda->focused(), newFocus);
        else
            QCOMPARE(agenda->focused(), QDate::fromString(from, Qt::ISODate));
    }

    // The grid starts on the Monday on or before the first of the month: 1 July 2024 is itself a
    // Monday, 1 September 2024 is a Sunday and goes back six days to 26 August, and 1 January 2025
    // goes back two days into December.
    void monthGridStart_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("start");
        QTest::newRow("month starting on a Monday") << QDate(2024, 7, 20) << QDate(2024, 7, 1);
        QTest::newRow("month starting on a Sunday") << QDate(2024, 9, 3) << QDate(2024, 8, 26);
        QTest::newRow("month starting on a Wednesday") << QDate(2025, 1, 31) << QDate(2024, 12, 30);
    }

    void monthGridStart()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, start);
        QCOMPARE(AgendaController::monthGridStart(day), start);
    }

    void bookingRules()
    {
        // Six hex digits are read with or without the leading #. A colour name, seven digits or no
        // value at all give the fallback colour, so a row's bad colour still yields one that can
        // be painted.
        QCOMPARE(AgendaController::eventColor(Row{{"Cor", "#FF0000"}}), QColor(255, 0, 0));
        QCOMPARE(AgendaController::eventColor(Row{{"Cor", "00ff00"}}), QColor(0, 255, 0));
        QCOMPARE(AgendaController::eventColor(Row{{"Cor", "red"}}), QColor(0x08, 0x75, 0x8A));
        QCOMPARE(AgendaController::eventColor(Row{{"Cor", "#FF00001"}}), QColor(0x08, 0x75, 0x8A));
        QCOMPARE(AgendaController::eventColor(Row()), QColor(0x08, 0x75, 0x8A));

        // The start may be parted from its date by a T or a blank, and seconds are dropped. An end
        // that cannot be read is left out together with the dash, and without a start the text is
        // empty.
        QCOMPARE(AgendaController::eventTimes(Row{{"Inicio", "2025-03-12T09:45:00"}, {"Fim", "2025-03-12 10:15"}}),
                 "09:45–10:15");
        QCOMPARE(AgendaController::eventTimes(Row{{"Inicio", "2025-03-12 09:45"}, {"Fim", "depois"}}), "09:45");
        QCOMPARE(AgendaController::eventTimes(Row{{"Inicio", ""}}), "");

        auto agenda = _make();
        // Two of the four rows fall on the 12th. The row without a start belongs to no day but
        // stays in bookings(), and onDay() leaves that list as it was.
        agenda->setBookings({Row{{"Nome", "a"}, {"Inicio", "2025-03-12 09:00"}},
                             Row{{"Nome", "sem data"}, {"Inicio", ""}},
                             Row{{"Nome", "b"}, {"Inicio", "2025-03-12T17:30:00"}},
                             Row{{"Nome", "c"}, {"Inicio", "2025-03-13 08:00"}}});
        const RowList day = agenda->onDay(QDate(2025, 3, 12));
        QCOMPARE(day.size(), 2);
        QCOMPARE(day[1].value(u"Nome"), "b");
        QCOMPARE(agenda->bookings().size(), 4);

        // The day view opens at the day's earliest booking, whatever the
        // reply's order; a day without bookings at the working day's start.
        agenda->setBookings({Row{{"Nome", "b"}, {"Inicio", "2025-03-12T17:30:00"}},
                             Row{{"Nome", "a"}, {"Inicio", "2025-03-12 10:45"}},
                             Row{{"Nome", "c"}, {"Inicio", "2025-03-13 06:00"}}});
        // The hour is rounded down, so 10:45 opens at 10 although 17:30 comes first in the list. A
        // booking at 06:00 opens the day at 6, earlier than the 8 given for a day with none.
        QCOMPARE(agenda->openingHour(QDate(2025, 3, 12)), 10);
        QCOMPARE(agenda->openingHour(QDate(2025, 3, 13)), 6);
        QCOMPARE(agenda->openingHour(QDate(2025, 3, 14)), 8);
    }

    void readingABooking()
    {
        auto agenda = _make();
        _backend->setReply("Agenda.Read", FakeBackend::okRows({Row{{"Agenda", "7"}, {"Nome", "Maria"}, {"Hora_Agenda", "9:00"}}}));
        // The result has two layers: the task's value, and inside it a booking that may be absent.
        // The booking is asked for by its number alone, sent as the Query element.
        const auto read = TestSupport::run(agenda->readBooking(Row{{"Agenda", "7"}}));
        QCOMPARE(read.value->value_or(Row()).value(u"Nome"), "Maria");
        QCOMPARE(_backend->requestsFor("Agenda.Read").first().elementText("Query"), "7");

        _backend->setReply("Agenda.Read", FakeBackend::okRows({}));
        // A reply without rows is still an answer, so the outer value is there and only the inner
        // one is empty. The controller's error is what tells the user.
        const auto missing = TestSupport::run(agenda->readBooking(Row{{"Agenda", "8"}}));
        QVERIFY(!missing.value->has_value());
        QCOMPARE(agenda->error().value_or(QString()), "Marcação não encontrada.");
    }
};

// The tests need an event loop for the replies but no window, and QColor works without a GUI
// application.
QTEST_GUILESS_MAIN(TestAgendaController)
#include "tst_agenda_controller.moc"
