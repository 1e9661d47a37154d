// The kanban road on the demo back end: what a signed-in user writes on a
// card is recorded as theirs, whoever it is addressed to.
#include "demo_kanban.h"
#include "demo_sign_in.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/kanban/kanban_card_dialog_controller.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"

#include <QJsonDocument>
#include <QTest>

using TestSupport::run;
using Tab = KanbanCardDialogController::Tab;

class TestDemoKanban : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        auto service = BrevantService::create({.api = backend.url().toString()});
        const auto sessions = run(service->loginSessions(user, user == u"demo" ? "demo" : "pw"));
        QVERIFY(sessions.ok());
        QVERIFY(!sessions.value->isEmpty());
        const KanbanService api(service, sessions.value->first());
        const RowList lookup{{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana Silva"}},
                             {{"Kind", "User"}, {"Code", "marta"}, {"Label", "Marta Sousa"}}};
        KanbanCard card{KanbanLiteral::parse("{id: 'K-1001', label: 'Montra'}").toMap(), "1"};
        KanbanCardDialogController dialog(api, card, lookup);
        run(dialog.load(Tab::notes));
        dialog.recipient = recipient;
        dialog.noteText = QStringLiteral("Rever a montra");
        run(dialog.addNote());
        QVERIFY2(!dialog.errorText(), qPrintable(dialog.errorText().value_or("")));
        const RowList *notes = dialog.tabRows(Tab::notes);
        QVERIFY(notes && !notes->isEmpty());
        QCOMPARE(notes->last().value(u"Message"), "Rever a montra");
        QCOMPARE(notes->last().value(u"From"), user);
        QCOMPARE(notes->last().value(u"To"), recipient);
        // The card's history names the same user.
        dialog.selectedUser = recipient;
        run(dialog.addUser());
        run(dialog.load(Tab::history, true));
        const RowList *history = dialog.tabRows(Tab::history);
        QVERIFY(history && !history->isEmpty());
        QCOMPARE(history->last().value(u"Utilizador"), user);
    }
};

QTEST_MAIN(TestDemoKanban)
#include "tst_demo_kanban.moc"
