// The module table: every part of the workspace reads what a module does
// from its row, so the rows must agree with each other.
#include "services/workspace/workspace_modules.h"

#include <QTest>

class TestWorkspaceModules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsAgree()
    {
        const QList<WorkspaceModule> &modules = WorkspaceModules::modules();
        QCOMPARE(modules.size(), 17);
        for (qsizetype i = 0; i < modules.size(); ++i) {
            const WorkspaceModule &module = modules[i];
            const QByteArray name = module.title.toUtf8();
            // Only the views of other areas read their own data.
            const bool ownReader = module.body == WorkspaceBody::debtReceipts || module.body == WorkspaceBody::fiscal
                || module.body == WorkspaceBody::repair;
            if (!module.opensPage())
                QVERIFY2(ownReader == (module.request == WorkspaceRequest::byView), name);
            // The entity list is filled by the entity search, and nothing else is.
            QVERIFY2((module.body == WorkspaceBody::entityList) == (module.request == WorkspaceRequest::entitySearch),
                     name);
            // A read-only card needs the action that reads its row again.
            QVERIFY2((module.record == WorkspaceRecord::readOnly) == !module.readAction.isEmpty(), name);
        }
    }

    void modulesFoundByWhatTheyDo()
    {
        QCOMPARE(WorkspaceModules::fiscalModuleIndex(), 12);
        QCOMPARE(WorkspaceModules::moduleOpening(WorkspacePage::supplierDocuments), 13);
        QCOMPARE(WorkspaceModules::moduleOpening(WorkspacePage::pointOfSale), 1);
        QCOMPARE(WorkspaceModules::moduleOpening(WorkspacePage::none), 0);
        // Module 3 stands in no drawer section.
        for (const WorkspaceMenuSection &section : WorkspaceModules::menuSections())
            QVERIFY(!section.modules.contains(3));
        // Modules without columns of their own share the last set.
        QCOMPARE(&WorkspaceModules::columns(0), &WorkspaceModules::columns(4));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceModules)
#include "tst_workspace_modules.moc"
