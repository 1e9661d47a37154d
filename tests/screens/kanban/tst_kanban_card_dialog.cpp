// The card dialog's widgets: what the Data tab shows with no editable
// field, a field check shown under its field with nothing sent, and a note
// added on the real window as a user adds it, on the demo back end.
#include "demo_kanban.h"
#include "demo_sign_in.h"
#include "kanban_fixture.h"
#include "task_runner.h"

#include "screens/kanban/kanban_card_dialog.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/value_list_dialog.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace KanbanFixture;
using TestSupport::run;
using Tab = KanbanCardDialogController::Tab;

namespace {

// The row of a table whose column `header` reads `text`; -1 when none.
int _rowWith(QTableWidget *table, const QString &header, const QString &text)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        if (!table->horizontalHeaderItem(column) || table->horizontalHeaderItem(column)->text() != header)
            continue;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, column) && table->item(row, column)->text() == text)
                return row;
        }
    }
    return -1;
}

QString _cell(QTableWidget *table, int row, const QString &header)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column) && table->horizontalHeaderItem(column)->text() == header)
            return table->item(row, column) ? table->item(row, column)->text() : QString();
    }
    return QString();
}

} // namespace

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

    // Kanban, "Montra de Natal", "Notas": the recipient chosen from its list,
    // a note typed, "Adicionar nota". The tab is drawn anew after each
    // change, also while the list holds the focus (its button then being the
    // dialog's default); the note reaches the server from the signed-in
    // user, to the one chosen, and the notes read again show it so.
    void aNoteAddedThroughTheDialog()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        FakeBackend demo;
        QVERIFY(demo.listenTrusted());
        installDemoSignIn(demo, QJsonDocument::fromJson(R"({"users": {"rui": "pw"},
            "companies": [{"Empresa": "1", "Descricao": "Padaria Central, Lda."}]})").object());
        installDemoKanban(demo);
        auto service = BrevantService::create({.api = demo.url().toString()});
        const auto sessions = run(service->loginSessions(QStringLiteral("rui"), QStringLiteral("pw")));
        QVERIFY(sessions.ok() && !sessions.value->isEmpty());
        const RowList people{{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana Silva"}},
                             {{"Kind", "User"}, {"Code", "marta"}, {"Label", "Marta Sousa"}}};
        const KanbanCard card{KanbanLiteral::parse("{id: 'K-1001', label: 'Montra de Natal'}").toMap(), "10"};
        QPointer<KanbanCardDialog> dialog =
            new KanbanCardDialog(KanbanService(service, sessions.value->first()), card, people);
        dialog->resize(760, 700);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));

        QTabBar *tabs = dialog->tabs()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Tab::notes).center());
        QTRY_VERIFY(dialog->findChild<QPushButton *>(QStringLiteral("kanban-note-add")));
        const auto recipientList = [&dialog] { return dialog->tabs()->currentWidget()->findChild<BvValueList *>(); };
        QVERIFY(recipientList());

        // The recipient, chosen in the list's own dialog.
        QPushButton *box = recipientList()->findChild<QPushButton *>(QStringLiteral("valueListBox"));
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(recipientList()->findChild<ValueListDialog *>());
        auto *picker = recipientList()->findChild<ValueListDialog *>();
        auto *entries = picker->findChild<QListWidget *>();
        const auto marta = entries->findItems(QStringLiteral("Marta Sousa"), Qt::MatchExactly);
        QCOMPARE(marta.size(), 1);
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(marta.first()).center());
        QTRY_COMPARE(dialog->controller()->recipient, QStringLiteral("marta"));
        QTRY_COMPARE(recipientList()->displayedText(), QStringLiteral("Marta Sousa"));
        QTRY_VERIFY(dialog->isActiveWindow());

        // The list keeps the focus while the tab is drawn anew.
        QPointer<QPushButton> focused = recipientList()->findChild<QPushButton *>(QStringLiteral("valueListBox"));
        focused->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), focused.data());
        QVERIFY(focused->isDefault());
        Q_EMIT dialog->controller()->stateChanged();
        QTRY_VERIFY(!focused);
        QVERIFY(dialog);
        QCOMPARE(recipientList()->displayedText(), QStringLiteral("Marta Sousa"));

        auto *note = dialog->findChild<QPlainTextEdit *>(QStringLiteral("kanban-note-text"));
        QTest::mouseClick(note->viewport(), Qt::LeftButton);
        QTest::keyClicks(note, QStringLiteral("Rever a montra"));
        QCOMPARE(dialog->controller()->noteText, QStringLiteral("Rever a montra"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("kanban-note-add")), Qt::LeftButton);

        QTRY_COMPARE(demo.requestsFor(QStringLiteral("Kanban.Note.Add")).size(), 1);
        const FakeBackend::Request sent = demo.requestsFor(QStringLiteral("Kanban.Note.Add")).first();
        QCOMPARE(sent.elementText(QStringLiteral("To")), QStringLiteral("marta"));
        QCOMPARE(sent.elementText(QStringLiteral("Message")), QStringLiteral("Rever a montra"));
        // The notes read again: the new one, from the signed-in user.
        QTRY_VERIFY(dialog->controller()->noteText.isEmpty());
        QTableWidget *table = nullptr;
        QTRY_VERIFY((table = dialog->tabs()->currentWidget()->findChild<QTableWidget *>(QStringLiteral("kanban-table")))
                    && _rowWith(table, QStringLiteral("Assunto"), QStringLiteral("Rever a montra")) >= 0);
        const int row = _rowWith(table, QStringLiteral("Assunto"), QStringLiteral("Rever a montra"));
        QCOMPARE(_cell(table, row, QStringLiteral("De")), QStringLiteral("rui"));
        QCOMPARE(_cell(table, row, QStringLiteral("Para")), QStringLiteral("marta"));
        QVERIFY(!dialog->controller()->errorText());
        delete dialog;
    }
};

QTEST_MAIN(TestKanbanCardDialog)
#include "tst_kanban_card_dialog.moc"
