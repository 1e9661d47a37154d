// The permissions of one user on one card through the kanban service: what
// each action sends, how the switches follow the replies, what a write
// whose reply is refused leaves, and the choice a lost state write keeps.
#include "../../services/kanban/kanban_permission_rows.h"
#include "kanban_fixture.h"
#include "screens/kanban/kanban_permissions_controller.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "task_runner.h"

#include <QTest>

using TestSupport::run;
using namespace KanbanFixture;
using namespace KanbanPermissionRows;

// Lets stateActions_data() keep a KanbanStateChoice in a column of test data and QFETCH read it
// back with its type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(KanbanStateChoice)

namespace {

// The chooser's answer as a coroutine that finishes at once. The choice is taken by value, so it
// lives in the coroutine's own frame and does not depend on the lambda that called this.
QCoro::Task<std::optional<KanbanStateChoice>> _choose(KanbanStateChoice chosen)
{
    co_return chosen;
}

} // namespace

// Each slot gets its own backend and controller from init(), so request counts start at zero. A
// test first sets the reply an action will meet, then runs the action to its end, and then
// compares the request sent with the state the controller was left in.
class TestKanbanPermissionsController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    KanbanPermissionsController *_permissions_ = nullptr;

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        const KanbanService api(BrevantService::create({.api = _backend->url().toString()}), session);
        _permissions_ = new KanbanPermissionsController(api, "c-7", "rui", this);
    }
    void cleanup()
    {
        // The controller goes before the backend it talks to. Both are also children of this
        // object; deleting them here takes them off its list, so they are not deleted twice.
        delete _permissions_;
        delete _backend;
    }

    void readAndSwitch()
    {
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({permissionRow({"State.Change"})})));
        QVERIFY(run(_permissions_->load()).ok());
        QVERIFY(_permissions_->isOn("State.Change"));
        QCOMPARE(_backend->requestsFor("Kanban.Permissions").first().children("xml").value(u"User"), QStringLiteral("rui"));

        // Turning off "Mover": the switch follows the reply's column.
        const Row echo{{"Permission", "Move"}, {"Value", "0"}};
        // The write is called "Move" but the switch it turns is the column "State.Change". The
        // read reply still has that column on, so the switch can be found off below only if the
        // row in this write's reply was used.
        _backend->setReply("Kanban.Permissions.Update", FakeBackend::ok(FakeBackend::rows({permissionRow({}, confirmation(echo))})));
        QVERIFY(run(_permissions_->setPermission("Move", false)).ok());
        const auto sent = _backend->requestsFor("Kanban.Permissions.Update");
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("c-7"));
        const Row fields = sent.first().children("xml");
        // Whatever keys come before "User" are not compared; from there on there must be exactly
        // these three, in this order.
        QCOMPARE(fields.keys().mid(fields.keys().indexOf("User")), QStringList({"User", "Permission", "Value"}));
        QCOMPARE(fields.value(u"Permission"), QStringLiteral("Move"));
        QCOMPARE(fields.value(u"Value"), QStringLiteral("0"));
        QVERIFY(!_permissions_->isOn("State.Change"));
        QVERIFY(!_permissions_->errorText());
    }

    void refusedWritesSpringBack()
    {
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({permissionRow({"Change"})})));
        QVERIFY(run(_permissions_->load()).ok());
        // "True" in capitals is refused by the service before this rule.
        Row extra = confirmation({{"Permission", "todos"}, {"Value", "0"}});
        // The row in this same reply has "Change" off. If the refused reply were used all the
        // same, the isOn() check below would fail.
        extra.insert("Confirmado", "True");
        _backend->setReply("Kanban.Permissions.Update", FakeBackend::ok(FakeBackend::rows({permissionRow({}, extra)})));
        QVERIFY(run(_permissions_->setAll(false)).ok());
        // Unconfirmed, so read again: the switches did not move.
        QVERIFY(_permissions_->isOn("Change"));
        // One read from load() and one more after the refused write. The second still has "Change"
        // on, so the error text is the one for a change that the new read does not show.
        QCOMPARE(_backend->requestsFor("Kanban.Permissions").size(), 2);
        QCOMPARE(_permissions_->errorText(),
                 std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown)));
        QVERIFY(!_permissions_->busy());
    }

    void failedFirstReadOffersRetry()
    {
        // "sim" stands where a switch value is expected, so the reply is refused. run() is still
        // ok: the controller reports the failure through errorText() and keeps no row, and without
        // a row nothing can be done.
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({permissionRow({}, {{"File.View", "sim"}})})));
        QVERIFY(run(_permissions_->load()).ok());
        QVERIFY(!_permissions_->row());
        QVERIFY(!_permissions_->canAct());
        QCOMPARE(_permissions_->errorText(), std::optional<QString>(KanbanService::unconfirmedText()));
    }

    void stateActions_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<KanbanStateChoice>("chosen");
        QTest::newRow("copy") << true << KanbanStateChoice{"GER", std::nullopt};
        // An empty observation is not the same as none: the save must send the field even when its
        // text is empty.
        QTest::newRow("save, empty observation") << false << KanbanStateChoice{"GER", QString("")};
    }
    void stateActions()
    {
        QFETCH(bool, copy);
        QFETCH(KanbanStateChoice, chosen);
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({permissionRow()})));
        QVERIFY(run(_permissions_->load()).ok());
        _backend->setReply("Kanban.Permissions.States", FakeBackend::ok(FakeBackend::rows({{{"State", "GER"}, {"Label", "Gerente"}}})));
        QList<KanbanOption> offered;
        // Keeps the options for the comparison below and answers with the choice of this data row.
        // Capturing offered by reference holds because run() ends the action before the variable
        // goes out of scope.
        _permissions_->setStateChooser([&offered, chosen](QList<KanbanOption> options, bool, std::optional<KanbanStateChoice>) {
            offered = options;
            return _choose(chosen);
        });
        const QString operation = copy ? "Kanban.Permissions.State.Copy" : "Kanban.Permissions.State.Save";
        // The confirmation names the state as "ger" though "GER" was sent, so the comparison must
        // ignore case. The read reply has no switch on; "Change" being on at the end shows that
        // this reply was accepted.
        _backend->setReply(operation, FakeBackend::ok(FakeBackend::rows({permissionRow({"Change"}, confirmation({{"State", "ger"}}))})));
        QVERIFY(run(_permissions_->stateAction(copy)).ok());
        QCOMPARE(offered, (QList<KanbanOption>{{"GER", "Gerente"}}));
        QCOMPARE(_backend->requestsFor("Kanban.Permissions.States").first().children("xml").value(u"Mode"),
                 copy ? QStringLiteral("Copy") : QStringLiteral("Save"));
        const Row sent = _backend->requestsFor(operation).first().children("xml");
        QCOMPARE(sent.contains(u"Observation"), !copy);
        // A missing field reads as empty text here, so this line cannot tell it from an empty one;
        // the contains() check above does that.
        QCOMPARE(sent.value(u"Observation", QString()), chosen.observation.value_or(QString()));
        QCOMPARE(sent.value(u"State"), QStringLiteral("GER"));
        QVERIFY(_permissions_->isOn("Change"));
    }

    // A state saved whose answer is lost cannot be told from the switches:
    // the chooser opens again on the state and observation chosen, until
    // one such write is confirmed.
    void aLostStateWriteKeepsItsChoice()
    {
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({permissionRow()})));
        QVERIFY(run(_permissions_->load()).ok());
        _backend->setReply("Kanban.Permissions.States", FakeBackend::ok(FakeBackend::rows({{{"State", "GER"}}})));
        QList<std::optional<KanbanStateChoice>> offered;
        const KanbanStateChoice chosen{"GER", QString("Loja do centro")};
        _permissions_->setStateChooser(
            [&offered, chosen](QList<KanbanOption>, bool, std::optional<KanbanStateChoice> kept) {
                // Records what the controller hands back at each opening: nothing the first time,
                // the unconfirmed choice the second.
                offered.append(kept);
                return _choose(chosen);
            });
        // No answer arrives, so the write may or may not have been done, and the error says it is
        // unclear.
        _backend->setReply("Kanban.Permissions.State.Save", FakeBackend::drop());
        QVERIFY(run(_permissions_->stateAction(false)).ok());
        QCOMPARE(_permissions_->errorText(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear)));
        // The choice is kept apart for copy (true) and save (false). The lost write was a save, so
        // there is nothing kept for a copy.
        QVERIFY(!_permissions_->kept(true));

        _backend->setReply("Kanban.Permissions.State.Save",
                           FakeBackend::ok(FakeBackend::rows({permissionRow({}, confirmation({{"State", "GER"}}))})));
        QVERIFY(run(_permissions_->stateAction(false)).ok());
        QCOMPARE(offered.size(), 2);
        QVERIFY(!offered.first());
        QCOMPARE(offered.last()->state, QStringLiteral("GER"));
        QCOMPARE(offered.last()->observation, std::optional<QString>("Loja do centro"));
        // The confirmed save clears the kept choice, so a later opening would start with none.
        QVERIFY(!_permissions_->kept(false));
    }
};

QTEST_GUILESS_MAIN(TestKanbanPermissionsController)
#include "tst_kanban_permissions_controller.moc"
