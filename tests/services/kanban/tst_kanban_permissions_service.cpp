// The reading of a user's permissions on a card: which replies are accepted
// (one row, every column a clear yes or no, the echoes, the card and the
// user), and the state chooser's entries.
#include "kanban_permission_rows.h"
#include "services/client/brevant_exception.h"
#include "services/kanban/kanban_permissions_service.h"

#include <QTest>

using namespace KanbanPermissionRows;

// Checks how KanbanPermissionsService::snapshot judges reply rows and how stateOptions turns rows
// into chooser entries. The rows come from the shared builders, which start with every permission
// at "0" and lay the extra columns over that. _accepted reduces a reading to yes or no, and the
// acceptance table compares that with the expected answer. Row is declared to Qt's type system
// because it travels through the table as a column.
Q_DECLARE_METATYPE(Row)

namespace {

// The card "c-7" and user "rui" are fixed to match what confirmation() puts in its rows. A refusal
// counts only with the unconfirmed text; another message aborts the run.
bool _accepted(const RowList &rows, bool confirmation, const Row &echoes)
{
    try {
        KanbanPermissionsService::snapshot(rows, confirmation, echoes, "c-7", "rui");
        return true;
    } catch (const BrevantException &error) {
        if (error.rawMessage() != KanbanService::unconfirmedText())
            qFatal("unexpected refusal");
        return false;
    }
}

} // namespace

class TestKanbanPermissionsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void acceptance_data()
    {
        const Row echo{{"Permission", "todos"}, {"Value", "1"}};
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<Row>("echoes");
        QTest::addColumn<bool>("accepted");
        // "sim" is no clear yes or no, so the first row is passed over and the second one serves.
        QTest::newRow("read, first good row") << RowList{permissionRow({}, {{"Change", "sim"}}), permissionRow()} << false
                                              << Row() << true;
        QTest::newRow("read, sim only") << RowList{permissionRow({}, {{"Change", "sim"}})} << false << Row() << false;
        QTest::newRow("read, a column missing") << RowList{[] {
            Row row = permissionRow();
            row.remove(u"Link.Delete");
            return row;
        }()} << false << Row() << false;
        QTest::newRow("write, echoed") << RowList{permissionRow({}, confirmation(echo))} << true << echo << true;
        // Either row would be accepted alone; a write confirmed twice is refused.
        QTest::newRow("write, two confirming rows")
            << RowList{permissionRow({}, confirmation(echo)), permissionRow({}, confirmation(echo))} << true << echo << false;
        QTest::newRow("write, user in another case") << RowList{permissionRow({}, confirmation(echo, "RUI"))} << true << echo
                                                     << true;
        // Case does not matter here, whereas a plain card write refuses "True".
        QTest::newRow("write, TRUE confirms here") << RowList{permissionRow({}, [&] {
            Row extra = confirmation(echo);
            extra.insert("Confirmado", "TRUE");
            return extra;
        }())} << true << echo << true;
        QTest::newRow("write, single id echoed") << RowList{permissionRow({}, confirmation({{"Permission", "Change"}, {"Value", "1"}}))}
                                                 << true << echo << false;
        QTest::newRow("write, other card") << RowList{permissionRow({}, [&] {
            Row extra = confirmation(echo);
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

    void stateOptions()
    {
        const QList<KanbanOption> options = KanbanPermissionsService::stateOptions({
            {{"Code", "A"}, {"Name", "Armazém"}},
            {{"Label", "sem código"}},
            {{"State", "B"}},
            {{"State", "A"}, {"Label", "Armazém novo"}},
        });
        QCOMPARE(options, (QList<KanbanOption>{{"A", "Armazém novo"}, {"B", "Sem descrição"}}));
    }
};

QTEST_GUILESS_MAIN(TestKanbanPermissionsService)
#include "tst_kanban_permissions_service.moc"
