// The permission-state chooser: the server's state names as it sends them,
// only the stand-in for a missing name in the interface language.
#include "task_runner.h"

#include "screens/kanban/kanban_permissions_dialog.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"

#include <QTest>

class TestKanbanPermissionsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stateNamesStandAsSent()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // "Ver" is a text of the program's own catalogue too.
        PermissionStateDialog chooser(KanbanPermissionsService::stateOptions(
                                          {Row{{"State", "A"}, {"Label", "Ver"}}, Row{{"State", "B"}}}),
                                      true);
        QStringList labels;
        for (const BvValueListEntry &entry : chooser.stateList()->entries())
            labels << entry.label;
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(labels, QStringList({"Ver", "No description"}));
    }
};

QTEST_MAIN(TestKanbanPermissionsDialog)
#include "tst_kanban_permissions_dialog.moc"
