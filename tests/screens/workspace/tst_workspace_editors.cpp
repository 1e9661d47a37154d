// What the workspace does after a record editor's save: it closes the
// record, says so and reloads the list.
#include "workspace_fixture.h"

#include "services/entities/entity_service.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>

using namespace WorkspaceTest;
using TestSupport::run;

class TestWorkspaceEditors : public Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void init() { setUpWorkspace(); }
    void cleanup() { tearDownWorkspace(); }

    void entitySaveClosesTheRecordAndReloads_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notice");
        QTest::newRow("new") << true << "Entity.Create"
                             << "Entidade criada.";
        QTest::newRow("existing") << false << "Entity.Update"
                                  << "Entidade alterada.";
    }

    void entitySaveClosesTheRecordAndReloads()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, action);
        QFETCH(QString, notice);
        _backend->setReply("Entity.Initial.Read", rowsReply({Row{{"Entidade", "E1"}, {"Nome", "Ana"}}}));
        _enter(4);
        c().records().open(WorkspaceRecord::entity, Row{{"Entidade", "E1"}}, isNew);
        QSignalSpy notices(&c(), &WorkspaceController::notice);
        // The editor saves over the workspace's client, then tells it.
        const EntityService entities(c().service(), c().session());
        QVERIFY(run(entities.save(Row{{"Entidade", "E1"}, {"Nome", "Ana Maria"}}, isNew)).ok());
        QCOMPARE(_backend->requestsFor(action).size(), 1);
        QVERIFY(run(c().editors().entitySaved(isNew)).ok());
        QVERIFY(!c().records().row(WorkspaceRecord::entity));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        // The save dropped the session's entity list: the reload reads it again.
        QCOMPARE(_backend->requestsFor("Entity.Initial.Read").size(), 2);
        QVERIFY(!c().loading());
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceEditors)
#include "tst_workspace_editors.moc"
