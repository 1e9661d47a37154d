// The permissions of one user on one card: which replies are accepted (one
// row, every column a clear yes or no, the echoes, the card and the user),
// what each action sends, and the state chooser's entries.
#include "kanban_fixture.h"
#include "screens/kanban/kanban_permissions_controller.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "task_runner.h"

#include <QTest>

using TestSupport::run;
using namespace KanbanFixture;

Q_DECLARE_METATYPE(Row)

namespace {

// A permission row with everything off but the given columns.
Row _permissions(const QStringList &on = {}, const Row &extra = {})
{
    Row row;
    for (const KanbanPermission &permission : KanbanPermission::all())
        row.insert(permission.column, on.contains(permission.column) ? "1" : "0");
    for (const auto &[key, value] : extra)
        row.insert(key, value);
    return row;
}

Row _confirmed(const Row &echoes, const QString &user = "rui")
{
    Row extra{{"Confirmado", "1"}, {"IDRequest", "c-7"}, {"User", user}};
    for (const auto &[key, value] : echoes)
        extra.insert(key, value);
    return extra;
}

bool _accepted(const RowList &rows, bool confirmation, const Row &echoes)
{
    try {
        KanbanPermissionsController::snapshot(rows, confirmation, echoes, "c-7", "rui");
        return true;
    } catch (const BrevantException &error) {
        if (error.rawMessage() != KanbanService::unconfirmedText())
            qFatal("unexpected refusal");
        return false;
    }
}

QCoro::Task<std::optional<Row>> _choose(Row chosen)
{
    co_return chosen;
}

} // namespace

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
        delete _permissions_;
        delete _backend;
    }

    void acceptance_data()
    {
        const Row echo{{"Permission", "todos"}, {"Value", "1"}};
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<Row>("echoes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("read, first good row") << RowList{_permissions({}, {{"Change", "sim"}}), _permissions()} << false
                                              << Row() << true;
        QTest::newRow("read, sim only") << RowList{_permissions({}, {{"Change", "sim"}})} << false << Row() << false;
        QTest::newRow("read, a column missing") << RowList{[] {
            Row row = _permissions();
            row.remove(u"Link.Delete");
            return row;
        }()} << false << Row() << false;
        QTest::newRow("write, echoed") << RowList{_permissions({}, _confirmed(echo))} << true << echo << true;
        QTest::newRow("write, two confirming rows")
            << RowList{_permissions({}, _confirmed(echo)), _permissions({}, _confirmed(echo))} << true << echo << false;
        QTest::newRow("write, user in another case") << RowList{_permissions({}, _confirmed(echo, "RUI"))} << true << echo
                                                     << true;
        QTest::newRow("write, TRUE confirms here") << RowList{_permissions({}, [&] {
            Row extra = _confirmed(echo);
            extra.insert("Confirmado", "TRUE");
            return extra;
        }())} << true << echo << true;
        QTest::newRow("write, single id echoed") << RowList{_permissions({}, _confirmed({{"Permission", "Change"}, {"Value", "1"}}))}
                                                 << true << echo << false;
        QTest::newRow("write, other card") << RowList{_permissions({}, [&] {
            Row extra = _confirmed(echo);
            extra.insert("IDRequest", "c-8");
            return extra;
        }())} << true << echo << false;
    }
    void acceptance()
    {
        QFETCH(RowList, rows);
        QFETCH(bool, confirmation);
        QFETCH(Row, echoes);
        QFETCH(bool, accepted);
        QCOMPARE(_accepted(rows, confirmation, echoes), accepted);
    }

    void readAndSwitch()
    {
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({_permissions({"State.Change"})})));
        QVERIFY(run(_permissions_->load()).ok());
        QVERIFY(_permissions_->isOn("State.Change"));
        QCOMPARE(_backend->requestsFor("Kanban.Permissions").first().children("xml").value(u"User"), QStringLiteral("rui"));

        // Turning off "Mover": the switch follows the reply's column.
        const Row echo{{"Permission", "Move"}, {"Value", "0"}};
        _backend->setReply("Kanban.Permissions.Update", FakeBackend::ok(FakeBackend::rows({_permissions({}, _confirmed(echo))})));
        QVERIFY(run(_permissions_->setPermission("Move", false)).ok());
        const auto sent = _backend->requestsFor("Kanban.Permissions.Update");
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("c-7"));
        const Row fields = sent.first().children("xml");
        QCOMPARE(fields.keys().mid(fields.keys().indexOf("User")), QStringList({"User", "Permission", "Value"}));
        QCOMPARE(fields.value(u"Permission"), QStringLiteral("Move"));
        QCOMPARE(fields.value(u"Value"), QStringLiteral("0"));
        QVERIFY(!_permissions_->isOn("State.Change"));
        QVERIFY(!_permissions_->errorText());
    }

    void refusedWritesSpringBack()
    {
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({_permissions({"Change"})})));
        QVERIFY(run(_permissions_->load()).ok());
        // "True" in capitals is refused by the service before this rule.
        Row extra = _confirmed({{"Permission", "todos"}, {"Value", "0"}});
        extra.insert("Confirmado", "True");
        _backend->setReply("Kanban.Permissions.Update", FakeBackend::ok(FakeBackend::rows({_permissions({}, extra)})));
        QVERIFY(run(_permissions_->setAll(false)).ok());
        // Unconfirmed, so read again: the switches did not move.
        QVERIFY(_permissions_->isOn("Change"));
        QCOMPARE(_backend->requestsFor("Kanban.Permissions").size(), 2);
        QCOMPARE(_permissions_->errorText(),
                 std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown)));
        QVERIFY(!_permissions_->busy());
    }

    void failedFirstReadOffersRetry()
    {
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({_permissions({}, {{"File.View", "sim"}})})));
        QVERIFY(run(_permissions_->load()).ok());
        QVERIFY(!_permissions_->row());
        QVERIFY(!_permissions_->canAct());
        QCOMPARE(_permissions_->errorText(), std::optional<QString>(KanbanService::unconfirmedText()));
    }

    void stateActions_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<Row>("chosen");
        QTest::newRow("copy") << true << Row{{"State", "GER"}};
        QTest::newRow("save, empty observation") << false << Row{{"State", "GER"}, {"Observation", ""}};
    }
    void stateActions()
    {
        QFETCH(bool, copy);
        QFETCH(Row, chosen);
        _backend->setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({_permissions()})));
        QVERIFY(run(_permissions_->load()).ok());
        _backend->setReply("Kanban.Permissions.States", FakeBackend::ok(FakeBackend::rows({{{"State", "GER"}, {"Label", "Gerente"}}})));
        RowList offered;
        _permissions_->setStateChooser([&offered, chosen](RowList rows, bool) {
            offered = rows;
            return _choose(chosen);
        });
        const QString operation = copy ? "Kanban.Permissions.State.Copy" : "Kanban.Permissions.State.Save";
        _backend->setReply(operation, FakeBackend::ok(FakeBackend::rows({_permissions({"Change"}, _confirmed({{"State", "ger"}}))})));
        QVERIFY(run(_permissions_->stateAction(copy)).ok());
        QCOMPARE(offered.size(), 1);
        QCOMPARE(_backend->requestsFor("Kanban.Permissions.States").first().children("xml").value(u"Mode"),
                 copy ? QStringLiteral("Copy") : QStringLiteral("Save"));
        const Row sent = _backend->requestsFor(operation).first().children("xml");
        QCOMPARE(sent.contains(u"Observation"), !copy);
        QCOMPARE(sent.value(u"State"), QStringLiteral("GER"));
        QVERIFY(_permissions_->isOn("Change"));
    }

    void stateOptions()
    {
        const QList<KanbanOption> options = KanbanPermissionsController::stateOptions({
            {{"Code", "A"}, {"Name", "Armazém"}},
            {{"Label", "sem código"}},
            {{"State", "B"}},
            {{"State", "A"}, {"Label", "Armazém novo"}},
        });
        QCOMPARE(options, (QList<KanbanOption>{{"A", "Armazém novo"}, {"B", "Sem descrição"}}));
    }
};

QTEST_GUILESS_MAIN(TestKanbanPermissionsController)
#include "tst_kanban_permissions_controller.moc"
