// The card dialog's widgets: what the Data tab shows with no editable
// field, and a field check shown under its field with nothing sent.
#include "kanban_fixture.h"
#include "screens/kanban/kanban_card_dialog.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "services/client/brevant_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace KanbanFixture;

class TestKanbanCardDialog : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    KanbanCardDialog *_open(const RowList &fields)
    {
        _backend->setReply("Kanban.Read", FakeBackend::ok(FakeBackend::rows(fields)));
        const KanbanService api(BrevantService::create({.api = _backend->url().toString()}), session);
        auto *dialog = new KanbanCardDialog(api, KanbanCard{{{"id", "c-7"}}, "1"}, {});
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QTest::qWait(0);
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }
    void cleanup() { delete _backend; }

    void onlyObjectEntries()
    {
        QPointer<KanbanCardDialog> dialog = _open({{{"Payload", "{\"bind\":\"cab\",\"object\":\"true\"}"}}});
        QTRY_VERIFY(dialog->findChild<QLabel *>("kanban-no-fields"));
        QTRY_VERIFY(dialog->findChild<QPushButton *>("kanban-data-save"));
        QVERIFY(!dialog->findChild<QPushButton *>("kanban-data-save")->isEnabled());
        QVERIFY(!dialog->headerSave()->isEnabled());
        delete dialog;
    }

    void checkShowsUnderTheField()
    {
        QPointer<KanbanCardDialog> dialog =
            _open({{{"Payload", "{\"bind\":\"valor\",\"label\":\"Valor\",\"type\":\"money\",\"value\":\"1\"}"}}});
        QTRY_VERIFY(dialog->findChild<QLineEdit *>("kanban-field-valor"));
        QLineEdit *field = dialog->findChild<QLineEdit *>("kanban-field-valor");
        field->setText("doze");
        Q_EMIT field->textEdited("doze");
        QTRY_VERIFY(dialog->headerSave()->isEnabled());
        dialog->headerSave()->click();
        QTRY_VERIFY(dialog->findChild<QLabel *>("kanban-field-error-valor"));
        QCOMPARE(dialog->findChild<QLabel *>("kanban-field-error-valor")->text(), QStringLiteral("Número inválido"));
        QCOMPARE(dialog->findChild<QLineEdit *>("kanban-field-valor")->text(), QStringLiteral("doze")); // kept
        QVERIFY(_backend->requestsFor("Kanban.Save").isEmpty());
        delete dialog;
    }
};

QTEST_MAIN(TestKanbanCardDialog)
#include "tst_kanban_card_dialog.moc"
