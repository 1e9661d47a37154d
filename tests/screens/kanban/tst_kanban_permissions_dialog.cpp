// The permission-state chooser: the server's state names as it sends them,
// only the stand-in for a missing name in the interface language. The
// permission groups share each line of the dialog by its width.
#include "fake_backend.h"
#include "kanban_fixture.h"
#include "task_runner.h"

#include "screens/kanban/kanban_permissions_dialog.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "services/client/brevant_service.h"
#include "widgets/bv_value_list.h"

#include <QGroupBox>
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

    // Three groups to a line from 850 wide, two from 520, else one; each
    // as wide as its share of the line, 12 apart.
    void groupsShareTheLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perLine");
        QTest::newRow("wide") << 1000 << 3;
        QTest::newRow("middle") << 700 << 2;
        QTest::newRow("narrow") << 420 << 1;
    }
    void groupsShareTheLine()
    {
        QFETCH(int, width);
        QFETCH(int, perLine);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        KanbanPermissionsDialog dialog(
            KanbanService(BrevantService::create({.api = backend.url().toString()}), KanbanFixture::session),
            QStringLiteral("c-7"), QStringLiteral("rui"));
        dialog.resize(width, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *groups = dialog.findChild<QWidget *>("kanban-permission-groups");
        QVERIFY(groups);
        const auto shared = [&] {
            const QList<QGroupBox *> boxes = groups->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly);
            if (boxes.size() != 8)
                return false;
            const int each = (groups->width() - 12 * (perLine - 1)) / perLine;
            int onFirstLine = 0;
            for (QGroupBox *box : boxes) {
                if (box->width() != each)
                    return false;
                onFirstLine += box->y() == boxes.first()->y();
            }
            return onFirstLine == perLine;
        };
        QTRY_VERIFY(shared());
    }
};

QTEST_MAIN(TestKanbanPermissionsDialog)
#include "tst_kanban_permissions_dialog.moc"
