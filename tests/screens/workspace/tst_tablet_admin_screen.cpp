// The administration page in a window against the fake back end: the type
// list and series cards, the edit dialog and what it writes, the
// communication confirmation, and the page kept while busy.
#include "fake_backend.h"

#include "screens/workspace/tablet_admin_controller.h"
#include "screens/workspace/tablet_admin_screen.h"
#include "screens/workspace/user_config_form.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_switch.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Opens the administration page in a real window, works it through widgets found by object name
// and checks what reaches the fake back end. init() installs the scripted dialogs and replies;
// _open() then builds the screen, pushes it on the stack and waits for its first load. Replies
// come in through the event loop, so a click is mostly followed by a QTRY wait on the controller
// or the requests. Panels are rebuilt on changes, so their widgets are looked up afresh with
// _shown(). A delayed reply keeps the page busy for as long as a test needs.
FakeBackend::Reply _rows(const RowList &rows, int delayMs = 0)
{
    FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

const BrevantSession _session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                              QStringLiteral("Loja 1"), QStringLiteral("ana")};

} // namespace

// The back end and the stack are made anew in init() and deleted in cleanup(), so no page or
// request carries over to the next test.
class TestTabletAdminScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    PageStack *_stack = nullptr;
    std::shared_ptr<ScriptedDialogs> _dialogs;

    // Opens the page on types and series with documents true, on the user's settings with false,
    // and returns it once loaded. Replies for the first load must be scripted before this call.
    TabletAdminScreen *_open(bool documents)
    {
        auto *screen = new TabletAdminScreen(BrevantService::create({.api = _backend->url().toString()}), _session,
                                             documents);
        // The push is started and not awaited; the wait below is for the controller's load, not
        // for the push.
        TaskStarter::start(_stack, _stack->push(screen));
        // QVERIFY can't be used here, because it leaves with a plain return and this method gives
        // back a pointer. A page that never loads stops the whole run instead.
        if (!QTest::qWaitFor([screen] { return !screen->controller()->busy(); }, TestSupport::waitLimitMs))
            qFatal("the page did not load");
        return screen;
    }

    void _shot(const QString &name)
    {
        // Lets pending layout and painting happen before the picture is taken.
        QCoreApplication::processEvents();
        // The variable names the folder for the pictures. Without it nothing is written and the
        // test goes on as usual.
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            _stack->window()->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

    // The panels are drawn again on each change; the old children go later.
    template<typename T> static T *_shown(QWidget *screen, const QString &name)
    {
        QCoreApplication::processEvents(); // new children show on the next turn
        // An old child waiting to be deleted can share its name with the new one, so all matches
        // are looked through and the first visible one is taken. Null means that none is on view,
        // which tests also use to check that something is hidden.
        for (T *child : screen->findChildren<T *>(name)) {
            if (child->isVisible())
                return child;
        }
        return nullptr;
    }

    // The dialog may open some turns of the event loop after the click, so this waits for it. It
    // gives null when the time runs out.
    static AdminEditDialog *_dialog(QWidget *screen)
    {
        AdminEditDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = screen->findChild<AdminEditDialog *>()) != nullptr; }, TestSupport::waitLimitMs))
            return nullptr;
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _dialogs = std::make_shared<ScriptedDialogs>();
        // In place before a page opens, so questions are answered by the script instead of waiting
        // for a user.
        Dialogs::setInstance(_dialogs);
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(_rows({}));
        // GR has no description, which is the case of a card titled by its code.
        _backend->setReply("Admin/Types.Query",
                           _rows({Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Activo", "1"}},
                                  Row{{"Tipo_Documento", "GR"}, {"Activo", "0"}}}));
        // One series for each case of the send button: A is active and fiscal, B is inactive, C is
        // not fiscal. The same three come back whichever type is asked for.
        _backend->setReply("Admin/Series.Query",
                           _rows({Row{{"Serie", "A"}, {"Activo", "1"}, {"Fiscal", "1"}, {"Data", "2026-01-01"}},
                                  Row{{"Serie", "B"}, {"Activo", "0"}, {"Fiscal", "1"}},
                                  Row{{"Serie", "C"}, {"Activo", "1"}, {"Fiscal", "0"}}}));
        _stack = new PageStack;
        // A root page below gives the screen something to go back to; a depth of 1 then means that
        // the screen has been left.
        _stack->setRoot(new QWidget);
        // The size counts: aTypeWithoutNotesOpensWithEmptyTexts expects the dialog to fit this
        // window without a scroll bar.
        _stack->resize(1000, 700);
        _stack->show();
    }

    void cleanup()
    {
        // The window goes before the back end, so its pages never face a server that has been
        // deleted.
        delete _stack;
        delete _backend;
        Dialogs::setInstance(nullptr);
    }

    void typesSeriesAndTheCommunicateButton()
    {
        TabletAdminScreen *screen = _open(true);
        QVERIFY(_shown<QLabel>(screen, "admin-choose-type")->isVisible());
        QCOMPARE(_shown<QLabel>(screen, "admin-title")->text(), QStringLiteral("Tipos de documento e séries"));
        QVERIFY(_shown<QWidget>(screen, "admin-type-GR")); // no description: titled by its code

        // The card is looked up as a plain QWidget, which has no click(), so a mouse event is sent
        // to it.
        QTest::mouseClick(_shown<QWidget>(screen, "admin-type-FT"), Qt::LeftButton);
        QTRY_COMPARE(screen->controller()->series().size(), 3);
        // The series can be there before the load has ended, so both are waited for before the
        // buttons are checked.
        QTRY_VERIFY(!screen->controller()->busy());
        QCOMPARE(_shown<QLabel>(screen, "admin-series-title")->text(), QStringLiteral("Séries de FT"));
        // Only an active fiscal series may be communicated.
        QVERIFY(_shown<QPushButton>(screen, "admin-series-send-A")->isEnabled());
        QVERIFY(!_shown<QPushButton>(screen, "admin-series-send-B")->isEnabled());
        QVERIFY(!_shown<QPushButton>(screen, "admin-series-send-C")->isEnabled());
        _shot("admin-series");

        _backend->setReply("Admin/Series.Send", _rows({Row{{"Confirmado", "1"}}}));
        // The answer must be ready before the click, as the question comes up in the course of it.
        _dialogs->setNextAnswer(true);
        _shown<QPushButton>(screen, "admin-series-send-A")->click();
        QTRY_COMPARE(_backend->requestsFor("Admin/Series.Send").size(), 1);
        QCOMPARE(_dialogs->asked().first().text, QStringLiteral("Comunicar A do documento FT à AT?"));
    }

    void aTypeWithoutNotesOpensWithEmptyTexts()
    {
        // The row lacks Ordem, Observacoes and Texto_E_Mail, so what the dialog shows for them are
        // its own starting values.
        _backend->setReply("Admin/Types.Query",
                           _rows({Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Activo", "1"}}}));
        _backend->setReply("Admin/Type.Update", _rows({Row{{"Confirmado", "1"}}}));
        TabletAdminScreen *screen = _open(true);
        _shown<QToolButton>(screen, "admin-type-edit-FT")->click();
        AdminEditDialog *dialog = _dialog(screen);
        QVERIFY(dialog);
        // field() gives a general widget; the cast also checks the kind, a single line for the
        // order and a multi-line box for the texts.
        QCOMPARE(qobject_cast<QLineEdit *>(dialog->field("Ordem"))->text(), QStringLiteral("1"));
        QCOMPARE(qobject_cast<QPlainTextEdit *>(dialog->field("Observacoes"))->toPlainText(), QString());
        QCOMPARE(qobject_cast<QPlainTextEdit *>(dialog->field("Texto_E_Mail"))->toPlainText(), QString());
        // "Ativo" is a switch, not a box to tick.
        QVERIFY(qobject_cast<BvSwitch *>(dialog->activeSwitch()));
        QVERIFY(dialog->activeSwitch()->isChecked());
        // The scroll bar of a dialog not yet shown would count as hidden in any case, so the
        // dialog must be on view first.
        QTRY_VERIFY(dialog->isVisible());
        QCoreApplication::processEvents();
        // Its fields all in view: no scroll bar where the window has room.
        QVERIFY(!dialog->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            dialog->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + QStringLiteral("/admin-edit-type.png"));
        qobject_cast<QPlainTextEdit *>(dialog->field("Observacoes"))->setPlainText(QStringLiteral("Obrigado"));
        dialog->findChild<QPushButton *>("admin-edit-save")->click();
        QTRY_COMPARE(_backend->requestsFor("Admin/Type.Update").size(), 1);
        const Row sent = _backend->requestsFor("Admin/Type.Update").first().children("xml");
        QCOMPARE(sent.value(u"Observacoes"), QStringLiteral("Obrigado"));
        QCOMPARE(sent.value(u"Texto_E_Mail"), QString(""));
        // A missing field may read as a null string, which Qt holds equal to an empty one. This
        // tells a text sent empty from one not sent at all.
        QVERIFY(sent.contains(u"Texto_E_Mail"));
        // The switch wasn't touched, yet its state goes with the change.
        QCOMPARE(sent.value(u"Activo"), QStringLiteral("1"));
    }

    // A type edited while none is chosen: the dialog stands over the middle
    // of the page, where "Escolha um documento." would show around it as if
    // it were part of the form. The words go while the dialog is open.
    void theChoiceTextGivesWayToTheEditDialog()
    {
        TabletAdminScreen *screen = _open(true);
        QVERIFY(_shown<QLabel>(screen, "admin-choose-type"));
        _shown<QToolButton>(screen, "admin-type-edit-FT")->click();
        AdminEditDialog *dialog = _dialog(screen);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Null from _shown() means that no visible label has this name.
        QVERIFY(!_shown<QLabel>(screen, "admin-choose-type"));
        dialog->findChild<QPushButton *>("admin-edit-cancel")->click();
        // Cancelling chooses no type, so the words have to come back.
        QTRY_VERIFY(_shown<QLabel>(screen, "admin-choose-type"));
    }

    void anExistingSeriesShowsItsCodeReadOnly()
    {
        TabletAdminScreen *screen = _open(true);
        QTest::mouseClick(_shown<QWidget>(screen, "admin-type-FT"), Qt::LeftButton);
        // The series cards appear after the reply, so the button is waited for and then the end of
        // the load, before it is clicked.
        QTRY_VERIFY(_shown<QToolButton>(screen, "admin-series-edit-B"));
        QTRY_VERIFY(!screen->controller()->busy());
        _shown<QToolButton>(screen, "admin-series-edit-B")->click();
        AdminEditDialog *dialog = _dialog(screen);
        auto *code = qobject_cast<QLineEdit *>(dialog->field("Serie"));
        QCOMPARE(code->text(), QStringLiteral("B"));
        QVERIFY(code->isReadOnly());
        // The number bounds are offered for a new series and not for an existing one.
        QVERIFY(!dialog->field("Inicio_Serie"));
        QVERIFY(!dialog->activeSwitch()->isChecked());
        dialog->findChild<QPushButton *>("admin-edit-cancel")->click();
        // A request sent by mistake would need a moment to arrive; checked at once, the list would
        // be empty either way.
        QTest::qWait(50);
        QVERIFY(_backend->requestsFor("Admin/Series.Update").isEmpty());
    }

    // A change whose answer is lost stays in its dialog as typed, which
    // says what the page read again found; sent again and confirmed, the
    // dialog closes.
    void aLostChangeKeepsItsDialogAsTyped()
    {
        // The row carries each text field, the notes empty. It stays the same when read again, so
        // the typed notes are plainly not in it and the message is notShown.
        const Row type{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Activo", "1"}, {"Ordem", "1"},
                       {"Observacoes", ""}, {"Texto_E_Mail", ""}};
        _backend->setReply("Admin/Types.Query", _rows({type}));
        _backend->setReply("Admin/Type.Update", FakeBackend::drop());
        TabletAdminScreen *screen = _open(true);
        _shown<QToolButton>(screen, "admin-type-edit-FT")->click();
        // Turns null when the dialog is deleted, so the check after the second save works whether
        // the dialog is hidden or already gone.
        QPointer<AdminEditDialog> dialog = _dialog(screen);
        QVERIFY(dialog);
        auto *notes = qobject_cast<QPlainTextEdit *>(dialog->field("Observacoes"));
        notes->setPlainText(QStringLiteral("Pagamento a 30 dias"));
        dialog->findChild<QPushButton *>("admin-edit-save")->click();
        auto *said = dialog->findChild<QLabel *>("admin-edit-error");
        QTRY_COMPARE(said->text(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(!screen->controller()->busy());
        QVERIFY(dialog->isVisible());
        QCOMPARE(notes->toPlainText(), QStringLiteral("Pagamento a 30 dias"));
        QVERIFY(dialog->findChild<QPushButton *>("admin-edit-save")->isEnabled());

        // The back end answers from now on, so the second save sends the kept text and gets its
        // confirmation.
        _backend->setReply("Admin/Type.Update", _rows({Row{{"Confirmado", "1"}}}));
        dialog->findChild<QPushButton *>("admin-edit-save")->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        const auto sent = _backend->requestsFor("Admin/Type.Update");
        // The lost request and the one sent again: the page added none of its own.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().children("xml").value(u"Observacoes"), QStringLiteral("Pagamento a 30 dias"));
    }

    // The user's settings, changed by someone else while this change's
    // answer was lost: the form keeps what was typed rather than start
    // afresh from the new row.
    void aLostSettingsChangeKeepsTheForm()
    {
        const Row settings{{"Utilizador", "ana"}, {"Stamp", "s1"}, {"PodeAdministrar", "1"}, {"E_Mail", ""}};
        _backend->setReply("Admin/Config.Query", _rows({settings}));
        TabletAdminScreen *screen = _open(false);
        const QPointer<UserConfigForm> form = screen->userForm();
        QVERIFY(form);
        Row theirs = settings;
        theirs.insert("Stamp", "s2");
        theirs.insert("E_Mail", "loja@loja.pt");
        // Changed after the page has opened, so the form starts from the old row and the new one
        // first comes in with the reading after the save.
        _backend->setReply("Admin/Config.Query", _rows({theirs}));
        _backend->setReply("Admin/Config.Update", FakeBackend::drop());
        auto *email = form->findChild<QLineEdit *>("user-email");
        email->setText(QStringLiteral("ana@loja.pt"));
        form->findChild<QPushButton *>("user-save")->click();
        // Stamp "s2" can come from that second reading alone, so this waits until the page has
        // been read again.
        QTRY_COMPARE(screen->controller()->settings()->value(u"Stamp"), QStringLiteral("s2"));
        QTRY_VERIFY(!screen->controller()->busy());
        // The address went from empty to one that is not the one sent, so the row can't tell what
        // became of this change: unclear, where an unchanged row gives notShown.
        QCOMPARE(screen->controller()->error().value_or(QString()),
                 WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear));
        // The same object, not merely one that looks alike: a form built again would have lost the
        // typed address.
        QCOMPARE(screen->userForm(), form.data());
        QCOMPARE(email->text(), QStringLiteral("ana@loja.pt"));
    }

    void theBusyPageCannotBeLeft()
    {
        _backend->setReply("Admin/Config.Query",
                           _rows({Row{{"Utilizador", "ana"}, {"Stamp", "s1"}, {"PodeAdministrar", "1"}}}));
        TabletAdminScreen *screen = _open(false);
        QVERIFY(screen->userForm());
        _shot("admin-user");
        // The delay of 400 ms keeps the refresh running while the back button is checked.
        _backend->setReply("Admin/Config.Query", _rows({Row{{"Utilizador", "ana"}, {"Stamp", "s1"}}}, 400));
        _shown<QToolButton>(screen, "admin-refresh")->click();
        // Checked without a wait: the page must be busy as soon as the click returns, or it could
        // be left in between.
        QVERIFY(screen->controller()->busy());
        auto *back = _shown<QToolButton>(screen, "admin-back");
        QVERIFY(!back->isEnabled());
        QTRY_VERIFY(!screen->controller()->busy());
        // The same button, found while the page was busy, works again once the load has ended.
        back->click();
        QTRY_COMPARE(_stack->depth(), 1);
    }
};

// These tests show real widgets, so they need the full application object.
QTEST_MAIN(TestTabletAdminScreen)
#include "tst_tablet_admin_screen.moc"
