// The sub-record dialog: a failed write keeps it open with a notice and
// everything typed; a delete goes out at once and closes it accepted.
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_search_controller.h"
#include "screens/pos/customers/pos_entity_tab_dialog.h"
#include "widgets/toast.h"

#include <QPushButton>
#include <QTest>

using TestSupport::run;

namespace {

QCoro::Task<> _fail(QString text)
{
    throw PosEntityActionError(text);
    co_return;
}

QCoro::Task<> _succeed()
{
    co_return;
}

} // namespace

class TestPosEntityTabDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedSaveKeepsTheDialog()
    {
        std::optional<Row> saved;
        int deletes = 0;
        PosEntityTabDialog dialog(
            "Contacto", Row{{"Entidade", "7"}, {"Nome", "Rui"}, {"Sistema", "0"}}, {}, true,
            [&saved](Row fields) {
                saved = fields;
                return _fail("Contacto em uso");
            },
            [&deletes] {
                ++deletes;
                return _succeed();
            });
        dialog.show();
        dialog.setValue("Nome", "Rui Silva");
        QVERIFY(run(dialog.save()).ok());
        QCOMPARE(saved->value(u"Nome"), "Rui Silva");
        QCOMPARE(saved->value(u"Entidade"), "7");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.busy());
        QCOMPARE(Toast::currentText(&dialog), "Contacto em uso");

        // No question before a delete.
        dialog.deleteButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(deletes, 1);
    }

    void listsCountCase()
    {
        const QList<LookupEntry> countries{{"PT", "Portugal"}};
        QCOMPARE(PosEntityTabDialog::withCurrent(countries, "pt"), (QList<LookupEntry>{{"pt", "pt"}, {"PT", "Portugal"}}));
        QCOMPARE(PosEntityTabDialog::withCurrent(countries, "PT"), countries);
        PosEntityTabDialog dialog(
            "Morada", Row{{"Entidade", "7"}, {"Codigo_Morada", "3"}}, {}, false, [](Row) { return _succeed(); },
            [] { return _succeed(); });
        QVERIFY(!dialog.deleteButton());
        QVERIFY(PosEntityTabDialog::isReadOnly("Sistema"));
    }
};

QTEST_MAIN(TestPosEntityTabDialog)
#include "tst_pos_entity_tab_dialog.moc"
