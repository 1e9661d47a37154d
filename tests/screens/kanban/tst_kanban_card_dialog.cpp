// The card dialog's widgets: what the Data tab shows with no editable
// field, a field check shown under its field with nothing sent, and a note
// added on the real window as a user adds it, on the demo back end.
#include "demo_kanban.h"
#include "demo_sign_in.h"
#include "kanban_fixture.h"
#include "task_runner.h"

#include "screens/kanban/kanban_card_dialog.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/kanban/kanban_permissions_dialog.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/record_table.h"
#include "widgets/value_list_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace KanbanFixture;
using TestSupport::run;
using Tab = KanbanCardDialogController::Tab;

namespace {

// The row of a table whose column `header` reads `text`; -1 when none.
int _rowWith(QAbstractItemView *table, const QString &header, const QString &text)
{
    const QAbstractItemModel *model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() != header)
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, column).data().toString() == text)
                return row;
        }
    }
    return -1;
}

QString _cell(QAbstractItemView *table, int row, const QString &header)
{
    const QAbstractItemModel *model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == header)
            return model->index(row, column).data().toString();
    }
    return QString();
}

// True once what `measure` gives is what it gave at the last call, kept in
// `last`: a tab drawn anew has been laid out, and its places can be taken.
template<typename Measure, typename Value> bool _settled(const Measure &measure, Value &last)
{
    const Value now = measure();
    const bool same = now == last;
    last = now;
    return same;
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

    // In English the tab of the card's fields reads "Data", not the date
    // of a column, and a card's start and end dates read "Start:" and
    // "End:", not the home page.
    void englishWordsOfTheDataTab()
    {
        QVERIFY(run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        QPointer<KanbanCardDialog> dialog =
            _open({{{"Payload", "{\"bind\":\"inicio\",\"label\":\"Início\",\"type\":\"date\"}"}},
                   {{"Payload", "{\"bind\":\"fim\",\"label\":\"Fim\",\"type\":\"date\"}"}}});
        const auto captions = [&dialog] {
            QStringList texts;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                texts.append(label->text());
            return texts;
        };
        QTRY_VERIFY(captions().contains(QStringLiteral("End:")));
        const QStringList shown = captions();
        const QStringList tabs{dialog->tabs()->tabText(0), dialog->tabs()->tabText(4)};
        delete dialog;
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QVERIFY2(shown.contains(QStringLiteral("Start:")), qPrintable(shown.join(u'|')));
        QCOMPARE(tabs, QStringList({"Data", "History"}));
    }

    // A server's own words for a failed tab stay as it wrote them, also in
    // English: worded once, never a second time into a generic text.
    void aServerMessageKeepsItsWords()
    {
        QVERIFY(run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        _backend->setReply("Kanban.Read",
                           FakeBackend::status(500, FakeBackend::fault(QStringLiteral(
                                                        "System.Data.SqlClient.SqlException: "
                                                        "O cartão não permite esta leitura."))));
        const KanbanService api(BrevantService::create({.api = _backend->url().toString()}), session);
        QPointer<KanbanCardDialog> dialog = new KanbanCardDialog(api, KanbanCard{{{"id", "c-7"}}, "1"}, {});
        QTRY_VERIFY(dialog->findChild<QLabel *>("kanban-tab-error"));
        const QString shown = dialog->findChild<QLabel *>("kanban-tab-error")->text();
        delete dialog;
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, QStringLiteral("O cartão não permite esta leitura."));
    }

    // The Data tab's band holds two circular icons, a person and a contact
    // page; the hold box reads "Wait" with "Em espera" under it.
    void bandAndHoldBox()
    {
        QPointer<KanbanCardDialog> dialog =
            _open({{{"Payload", "{\"bind\":\"nome\",\"label\":\"Nome\",\"value\":\"Montra\"}"}}});
        dialog->resize(760, 700);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(dialog->findChild<QCheckBox *>("kanban-card-wait"));
        for (const char *name : {"kanban-band-person", "kanban-band-contact-page"}) {
            auto *icon = dialog->findChild<QLabel *>(name);
            QVERIFY2(icon, name);
            const QImage circle = icon->pixmap().toImage();
            QCOMPARE(circle.pixelColor(0, 0).alpha(), 0); // round, not square
            QCOMPARE(circle.pixelColor(circle.width() / 2, 2), QColor(Qt::white));
            int inked = 0; // the icon in it
            for (int y = 0; y < circle.height(); ++y) {
                for (int x = 0; x < circle.width(); ++x)
                    inked += circle.pixelColor(x, y).alpha() == 255 && circle.pixelColor(x, y).lightness() < 128;
            }
            QVERIFY(inked > 0);
        }
        auto *wait = dialog->findChild<QCheckBox *>("kanban-card-wait");
        auto *subtitle = dialog->findChild<QLabel *>("kanban-card-wait-subtitle");
        QVERIFY(subtitle);
        QCOMPARE(wait->text(), QStringLiteral("Wait"));
        QCOMPARE(subtitle->text(), QStringLiteral("Em espera"));
        QTRY_VERIFY(subtitle->isVisible());
        QVERIFY(subtitle->mapTo(dialog, QPoint(0, 0)).y() >= wait->mapTo(dialog, QPoint(0, wait->height())).y());
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT"))
            dialog->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
        delete dialog;
    }

    // A field's caption stands 116 wide at the left of its editor in a row
    // at least 480 wide, and above it, 4 apart, in a narrower one.
    void captionBesideOrAbove_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("wide") << 760 << true;
        QTest::newRow("narrow") << 420 << false;
    }
    void captionBesideOrAbove()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QPointer<KanbanCardDialog> dialog =
            _open({{{"Payload", "{\"bind\":\"nome\",\"label\":\"Nome\",\"value\":\"Montra\"}"}}});
        dialog->resize(width, 700);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(dialog->findChild<QLineEdit *>("kanban-field-nome"));
        const auto geometry = [&dialog](const char *name) {
            auto *widget = dialog->findChild<QWidget *>(name);
            return widget ? QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size()) : QRect();
        };
        const auto placed = [&] {
            const QRect caption = geometry("kanban-field-caption-nome");
            const QRect editor = geometry("kanban-field-nome");
            if (beside)
                return caption.width() == 116 && caption.right() < editor.left() && caption.top() == editor.top();
            return caption.bottom() + 1 + 4 == editor.top() && caption.left() == editor.left();
        };
        QTRY_VERIFY(placed());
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

    // "GRAVAR" that the server confirms says so in the header, and nothing
    // under the header moves for it: the field stays where it was typed in.
    void aSaveSaysItWentThrough()
    {
        _backend->setReply("Kanban.Save", confirmed());
        QPointer<KanbanCardDialog> dialog =
            _open({{{"Payload", "{\"bind\":\"nome\",\"label\":\"Nome\",\"value\":\"Montra\"}"}}});
        dialog->resize(760, 700);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const auto top = [&dialog] {
            auto *field = dialog->findChild<QLineEdit *>("kanban-field-nome");
            return field ? field->mapTo(dialog, QPoint(0, 0)).y() : -1;
        };
        QTRY_VERIFY(top() > 0 && dialog->headerSave()->isEnabled());
        QLineEdit *field = dialog->findChild<QLineEdit *>("kanban-field-nome");
        field->setText("Montra de Natal");
        Q_EMIT field->textEdited("Montra de Natal");
        QVERIFY(!dialog->noticeLabel()->isVisible());
        int before = -1;
        QTRY_VERIFY(_settled(top, before));
        dialog->headerSave()->click();
        QTRY_VERIFY(dialog->noticeLabel()->isVisible());
        QCOMPARE(dialog->noticeLabel()->text(), QStringLiteral("Cartão gravado."));
        QCOMPARE(_backend->requestsFor("Kanban.Save").size(), 1);
        QTRY_COMPARE(top(), before);
        // The next edit is not saved yet: the word goes.
        field = dialog->findChild<QLineEdit *>("kanban-field-nome");
        field->setText("Montra");
        Q_EMIT field->textEdited("Montra");
        QVERIFY(!dialog->noticeLabel()->isVisible());
        delete dialog;
    }

    // The first note on a card: the list comes where "Sem registos para
    // apresentar." stood, and the recipient, the note box and its button
    // stay where they were, so the next click lands where the user aims.
    void aFirstNoteMovesNothingAboveIt()
    {
        RowList notes;
        _backend->setResponder("Kanban.Notes",
                               [&notes](const FakeBackend::Request &) { return FakeBackend::ok(FakeBackend::rows(notes)); });
        _backend->setResponder("Kanban.Note.Add", [&notes](const FakeBackend::Request &request) {
            notes.append(Row{{"IDMessage", "m1"}, {"From", "ana"}, {"To", "ana"},
                             {"Message", request.elementText("Message")}, {"Data", "2026-05-02T10:00:00"}});
            return confirmed();
        });
        const KanbanService api(BrevantService::create({.api = _backend->url().toString()}), session);
        QPointer<KanbanCardDialog> dialog = new KanbanCardDialog(
            api, KanbanCard{{{"id", "c-7"}}, "1"}, {{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana"}}});
        dialog->resize(760, 740);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTabBar *tabs = dialog->tabs()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Tab::notes).center());
        const auto placed = [&dialog] {
            QList<QRect> places;
            for (const char *name : {"kanban-note-text", "kanban-note-add"}) {
                auto *widget = dialog->tabs()->currentWidget()->findChild<QWidget *>(name);
                places.append(widget ? QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size()) : QRect());
            }
            return places;
        };
        QTRY_VERIFY(dialog->tabs()->currentWidget()->findChild<QLabel *>("kanban-table-empty"));
        QList<QRect> before;
        QTRY_VERIFY(!placed().contains(QRect()) && _settled(placed, before));
        // The caption "Nota" stands right above its box.
        const QLabel *caption =
            dialog->tabs()->currentWidget()->findChild<QPlainTextEdit *>("kanban-note-text")->parentWidget()->findChild<QLabel *>();
        QVERIFY(caption);
        QVERIFY(before.first().top() - caption->mapTo(dialog, QPoint(0, caption->height())).y() < 8);

        dialog->controller()->noteText = QStringLiteral("Rever a montra");
        QTest::mouseClick(dialog->findChild<QPushButton *>("kanban-note-add"), Qt::LeftButton);
        QTRY_VERIFY(dialog->tabs()->currentWidget()->findChild<RecordTable *>("kanban-table"));
        QTRY_COMPARE(placed(), before);
        delete dialog;
    }

    // The reactions are the notes table's own buttons: the one the server
    // marks is drawn chosen, a press sends that note's reaction, and no
    // reaction can be pressed while it is written.
    void aReactionPressedOnItsNote()
    {
        _backend->setReply("Kanban.Notes", FakeBackend::ok(FakeBackend::rows(
                                               {{{"IDMessage", "m1"}, {"From", "ana"}, {"Message", "Primeira"}, {"Like", "1"}},
                                                {{"IDMessage", "m2"}, {"From", "rui"}, {"Message", "Segunda"},
                                                 {"Data", "2026-05-02"}}})));
        FakeBackend::Reply slow = confirmed();
        slow.delayMs = 300;
        _backend->setReply("Kanban.Note.React", slow);
        QPointer<KanbanCardDialog> dialog = _open({});
        dialog->resize(760, 700);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->tabs()->setCurrentIndex(Tab::notes);
        QPointer<RecordTable> table;
        QTRY_VERIFY((table = dialog->tabs()->currentWidget()->findChild<RecordTable *>(QStringLiteral("kanban-table"))));
        const int first = _rowWith(table, QStringLiteral("Assunto"), QStringLiteral("Primeira"));
        const int second = _rowWith(table, QStringLiteral("Assunto"), QStringLiteral("Segunda"));
        QVERIFY(first >= 0 && second >= 0);
        QCOMPARE(_cell(table, second, QStringLiteral("De")), QStringLiteral("rui"));
        QVERIFY(table->buttons(first).at(0).on);
        QVERIFY(!table->buttons(second).at(0).on);
        QCOMPARE(table->buttons(second).at(1).name, QStringLiteral("kanban-note-dislike"));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->buttonRect(second, QStringLiteral("kanban-note-like")).center());
        QTRY_COMPARE(_backend->requestsFor("Kanban.Note.React").size(), 1);
        const Row sent = _backend->requestsFor("Kanban.Note.React").first().children("xml");
        QCOMPARE(sent.value(u"IDMessage"), QStringLiteral("m2"));
        QCOMPARE(sent.value(u"Like"), QStringLiteral("1"));
        QCOMPARE(sent.value(u"Dislike"), QStringLiteral("0"));
        QVERIFY(dialog->controller()->saving());
        dialog->refreshNow();
        QVERIFY(table); // the same table, in the tab drawn anew
        QTRY_VERIFY(table->isVisible());
        QVERIFY(!table->buttons(first).at(1).enabled);
        // The notes read again, the reactions can be pressed again.
        QTRY_VERIFY(!dialog->controller()->saving());
        QTRY_VERIFY((table = dialog->tabs()->currentWidget()->findChild<RecordTable *>(QStringLiteral("kanban-table")))
                    && table->isVisible() && table->buttons(first).at(1).enabled);
        delete dialog;
    }

    // The users table: "All" has no delete button and opens no permissions;
    // a tap on another user opens that user's.
    void usersTableTaps()
    {
        _backend->setReply("Kanban.Users", FakeBackend::ok(FakeBackend::rows(
                                               {{{"UserID", "All"}, {"Views", "3"}}, {{"UserID", "rui"}, {"Views", "1"}}})));
        QPointer<KanbanCardDialog> dialog = _open({});
        dialog->resize(760, 700);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->tabs()->setCurrentIndex(Tab::users);
        QPointer<RecordTable> table;
        QTRY_VERIFY((table = dialog->tabs()->currentWidget()->findChild<RecordTable *>(QStringLiteral("kanban-table"))));
        const int all = _rowWith(table, QStringLiteral("Utilizador"), QStringLiteral("All"));
        const int rui = _rowWith(table, QStringLiteral("Utilizador"), QStringLiteral("rui"));
        // Three lines of text to a row, each cell wrapping to them.
        QCOMPARE(table->rowHeight(rui), KanbanCardDialog::tableRowHeight(table->fontMetrics()));
        QVERIFY(table->wordWrap());
        QVERIFY(table->buttons(all).isEmpty());
        QCOMPARE(table->buttons(rui).size(), 1);
        QCOMPARE(table->buttons(rui).first().toolTip, QStringLiteral("Remover utilizador"));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(all, 0)).center());
        QVERIFY(!dialog->findChild<KanbanPermissionsDialog *>());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(rui, 0)).center());
        QTRY_VERIFY(dialog->findChild<KanbanPermissionsDialog *>());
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
        RecordTable *table = nullptr;
        QTRY_VERIFY((table = dialog->tabs()->currentWidget()->findChild<RecordTable *>(QStringLiteral("kanban-table")))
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
