// The kanban road on the demo back end: what a signed-in user writes on a
// card is recorded as theirs, whoever it is addressed to.
#include "demo_service.h"
#include "demo_kanban.h"
#include "demo_sign_in.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"

#include <QJsonDocument>
#include <QTest>

using TestSupport::run;
using Tab = KanbanCardDialogController::Tab;

// Signs in on a demo back end and uses the kanban controllers as the screens do, checking who
// entries are recorded for and when. Sign-in and board are installed on the same back end, and the
// session that loginSessions() returns is the one the kanban calls carry, so the author comes from
// it. Each slot builds its own back end, so notes written in one are not seen in another.
class TestDemoKanban : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // User and recipient differ in both rows, so a note stored under the recipient's name would be
    // noticed. The second user shows that the author is not fixed.
    void aNoteIsFromTheSignedInUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("recipient");
        QTest::newRow("to someone else") << "demo" << "ana";
        QTest::newRow("another user") << "rui" << "marta";
    }

    void aNoteIsFromTheSignedInUser()
    {
        QFETCH(QString, user);
        QFETCH(QString, recipient);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        const QJsonObject signIn = QJsonDocument::fromJson(R"({"users": {"demo": "demo", "rui": "pw"},
            "companies": [{"Empresa": "1", "Descricao": "Padaria Central, Lda."}]})").object();
        installDemoSignIn(backend, signIn);
        installDemoKanban(backend);
        auto service = TestSupport::demoService(backend.url());
        // The password has to be the one given to this user in the sign-in data above.
        const auto sessions = run(service->loginSessions(user, user == u"demo" ? "demo" : "pw"));
        QVERIFY(sessions.ok());
        QVERIFY(!sessions.value->isEmpty());
        const KanbanService api(service, sessions.value->first());
        // The people the dialog can choose from. Both recipients of the data rows have to be
        // listed.
        const RowList lookup{{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana Silva"}},
                             {{"Kind", "User"}, {"Code", "marta"}, {"Label", "Marta Sousa"}}};
        // The card carries just an id and a label. Its notes and history come from the back end,
        // so K-1001 has to be a card of the demo board.
        KanbanCard card{KanbanLiteral::parse("{id: 'K-1001', label: 'Montra'}").toMap(), "1"};
        KanbanCardDialogController dialog(api, card, lookup);
        run(dialog.load(Tab::notes));
        dialog.recipient = recipient;
        dialog.noteText = QStringLiteral("Rever a montra");
        run(dialog.addNote());
        QVERIFY2(!dialog.errorText(), qPrintable(dialog.errorText().value_or("")));
        // Fetched after addNote(), with the new note expected last. The pointer can be null, hence
        // the check before it is read.
        const RowList *notes = dialog.tabRows(Tab::notes);
        QVERIFY(notes && !notes->isEmpty());
        QCOMPARE(notes->last().value(u"Message"), "Rever a montra");
        QCOMPARE(notes->last().value(u"From"), user);
        QCOMPARE(notes->last().value(u"To"), recipient);
        // The card's history names the same user.
        dialog.selectedUser = recipient;
        run(dialog.addUser());
        // Loaded after addUser(), so the last entry is the one that call caused.
        run(dialog.load(Tab::history, true));
        const RowList *history = dialog.tabRows(Tab::history);
        QVERIFY(history && !history->isEmpty());
        // The entry names the person who acted, not the recipient who was put on the card.
        QCOMPARE(history->last().value(u"Utilizador"), user);
    }

    // The board's default period (the last thirty days) shows the shop's
    // tasks: each started within it, a finished one ended by today, and no
    // note or history entry is later than now.
    void theDefaultPeriodShowsTheTasks()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoSignIn(backend, QJsonDocument::fromJson(R"({"users": {"demo": "demo"},
            "companies": [{"Empresa": "1", "Descricao": "Padaria Central, Lda."}]})").object());
        installDemoKanban(backend);
        auto service = TestSupport::demoService(backend.url());
        const auto sessions = run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(sessions.ok() && !sessions.value->isEmpty());
        KanbanScreenController screen(service, sessions.value->first());
        run(screen.prepare());
        QTRY_VERIFY(!screen.loading() && !screen.boards().isEmpty());
        QVERIFY2(!screen.errorText(), qPrintable(screen.errorText().value_or(QString())));
        // Taken from the screen, so the cards are checked against the period it really asked for.
        const QDate begin = QDate::fromString(screen.beginDate(), Qt::ISODate);
        const QDate today = QDate::currentDate();
        QCOMPARE(QDate::fromString(screen.endDate(), Qt::ISODate), today);
        // Counted because the checks inside the loops would pass without a single card.
        int cards = 0;
        bool startedToday = false;
        for (const KanbanBoard &board : screen.boards()) {
            for (const KanbanCard &card : board.cards()) {
                ++cards;
                const QDate start = QDate::fromString(card.text(QStringLiteral("start_date")), Qt::ISODate);
                // Both ends of the period are included.
                QVERIFY2(start >= begin && start <= today, qPrintable(card.id() + u' ' + start.toString()));
                startedToday = startedToday || start == today;
                // The last board is the one with the finished cards, so an end date is required
                // just there.
                if (board.id() == screen.boards().last().id()) {
                    const QDate end = QDate::fromString(card.text(QStringLiteral("end_date")), Qt::ISODate);
                    // isValid() is needed beside the comparison: an unreadable date becomes an
                    // invalid QDate, which sorts before real ones and would pass as "by today".
                    QVERIFY2(end.isValid() && end <= today, qPrintable(card.id() + u' ' + end.toString()));
                }
            }
        }
        QVERIFY(cards > 10);
        QVERIFY(startedToday);

        const KanbanService api(service, sessions.value->first());
        // Compared as text, which works because year, month, day, hour and minute stand in falling
        // order with leading zeros: on the same day "09:05" sorts before "10:00".
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The oldest card and the newest, started today.
        for (const QString &id : {QStringLiteral("K-1001"), QStringLiteral("K-1040")}) {
            // An id is enough to load the tabs, so no lookup list and no other card fields are
            // given.
            KanbanCardDialogController dialog(api, KanbanCard{{{QStringLiteral("id"), id}}, "1"}, {});
            for (const Tab tab : {Tab::notes, Tab::history}) {
                run(dialog.load(tab));
                const RowList *rows = dialog.tabRows(tab);
                QVERIFY(rows && !rows->isEmpty());
                for (const Row &row : *rows)
                    QVERIFY2(row.value(u"Data") <= now, qPrintable(id + u' ' + row.value(u"Data")));
            }
        }
    }
};

QTEST_MAIN(TestDemoKanban)
#include "tst_demo_kanban.moc"
