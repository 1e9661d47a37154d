// The permission-state chooser: the server's state names as it sends them,
// only the stand-in for a missing name in the interface language. The
// permission groups share each line of the dialog by its width; a
// permission's switch turns at a click on its track.
#include "../../services/kanban/kanban_permission_rows.h"
#include "fake_backend.h"
#include "kanban_fixture.h"
#include "task_runner.h"

#include "screens/kanban/kanban_permissions_dialog.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "services/client/brevant_service.h"
#include "widgets/bv_value_list.h"

#include <QCheckBox>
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

    // A permission is a compact switch drawn by the program: a click on its
    // track turns it, and the server's confirmed row shows it on.
    void aSwitchTurnsAtItsTrack()
    {
        using namespace KanbanPermissionRows;
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setReply("Kanban.Permissions", FakeBackend::ok(FakeBackend::rows({permissionRow()})));
        const Row echo{{"Permission", "Move"}, {"Value", "1"}};
        backend.setReply("Kanban.Permissions.Update",
                         FakeBackend::ok(FakeBackend::rows({permissionRow({"State.Change"}, confirmation(echo))})));
        KanbanPermissionsDialog dialog(
            KanbanService(BrevantService::create({.api = backend.url().toString()}), KanbanFixture::session),
            QStringLiteral("c-7"), QStringLiteral("rui"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *move = dialog.findChild<QCheckBox *>("kanban-permission-Move");
        QVERIFY(move);
        QTRY_VERIFY(move->isEnabled());
        QVERIFY(!move->isChecked());
        QTest::mouseClick(move, Qt::LeftButton, {}, QPoint(8, move->height() / 2));
        QTRY_VERIFY(move->isChecked());
        QCOMPARE(backend.requestsFor("Kanban.Permissions.Update").size(), 1);
        QCOMPARE(backend.requestsFor("Kanban.Permissions.Update").first().children("xml").value(u"Value"),
                 QStringLiteral("1"));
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
