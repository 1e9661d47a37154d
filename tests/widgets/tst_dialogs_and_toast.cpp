// The dialogs seam (real and scripted) and the window's transient notice.
#include "task_runner.h"

#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Searches the whole tree below the parent and compares the exact text. Hidden buttons are
// skipped, so a closed dialog or a notice without an action never matches. Null means no match, so
// callers check before clicking.
QPushButton *_button(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

// The dialogs instance is shared by the whole process, so a test that swaps it must leave the
// default behind. Tests with a dialog on screen hold the unfinished task, act on the dialog, and
// only then run the task to read its result.
class TestDialogsAndToast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each test and each data row, also when a check has failed, so
    // scripted dialogs cannot leak into the next test.
    void cleanup() { Dialogs::setInstance(nullptr); }

    void scriptedDialogsAnswerFromTheQueueThenTrue()
    {
        auto scripted = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(scripted);
        QCOMPARE(Dialogs::instance().get(), scripted.get());
        // Three answers are queued for four questions, so the last question meets an empty queue.
        scripted->setNextAnswer(false);
        scripted->setNextAnswer(true);
        scripted->setNextAnswer(false);

        QList<bool> answers;
        // T0, T1 and T2 take false, true and false in the order queued; T3 finds nothing left and
        // gets true.
        for (int i = 0; i < 4; ++i)
            answers << *TestSupport::run(Dialogs::instance()->confirm(nullptr, QStringLiteral("T%1").arg(i),
                                                                      QStringLiteral("q"), QStringLiteral("Sim"),
                                                                      QStringLiteral("Não")))
                            .value;
        QCOMPARE(answers, (QList<bool>{false, true, false, true}));
        QVERIFY(TestSupport::run(Dialogs::instance()->inform(nullptr, QStringLiteral("Aviso"), QStringLiteral("x"),
                                                             QStringLiteral("OK")))
                    .ok());
        // Four confirms and one inform: both kinds are recorded, in the order asked, though inform
        // takes no answer from the queue.
        QCOMPARE(scripted->asked().size(), 5);
        QCOMPARE(scripted->asked().first(), (ScriptedDialogs::Question{QStringLiteral("T0"), QStringLiteral("q")}));
        QCOMPARE(scripted->asked().last(), (ScriptedDialogs::Question{QStringLiteral("Aviso"), QStringLiteral("x")}));

        Dialogs::setInstance(nullptr);
        // A null instance means the default, so the cast succeeds only if real widget dialogs are
        // back.
        QVERIFY(dynamic_cast<WidgetDialogs *>(Dialogs::instance().get()));
    }

    // Both rows open the same dialog and differ only in the button tapped.
    void widgetConfirmAnswersWithTheButtonTapped_data()
    {
        QTest::addColumn<QString>("tap");
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirm") << "Apagar" << true;
        QTest::newRow("cancel") << "Manter" << false;
    }

    void widgetConfirmAnswersWithTheButtonTapped()
    {
        QFETCH(QString, tap);
        QFETCH(bool, answer);
        QWidget parent;
        parent.show();
        WidgetDialogs dialogs;
        // The task is kept, not run: it is still waiting for a tap, and running it here would
        // block before the test could click.
        auto task = dialogs.confirm(&parent, QStringLiteral("Apagar?"), QStringLiteral("<b>Linha</b> 3"),
                                    QStringLiteral("Apagar"), QStringLiteral("Manter"));
        auto *dialog = parent.findChild<QDialog *>();
        QVERIFY(dialog && dialog->isVisible()); // opened without blocking
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Apagar?"));
        auto *text = dialog->findChild<QLabel *>();
        QCOMPARE(text->text(), QStringLiteral("<b>Linha</b> 3"));
        // As plain text the tags are shown as typed. QLabel's default, Qt::AutoText, would take
        // this string for rich text and draw "Linha" in bold.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QPushButton *button = _button(dialog, tap);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(*TestSupport::run(std::move(task)).value, answer);
        // Retries while events run, because the dialog may leave its parent only some time after
        // the task has ended.
        QTRY_VERIFY(!parent.findChild<QDialog *>());
    }

    // "Elim. tudo" asks in its title alone: the body shows the question.
    void aQuestionInTheTitleAloneIsShownInTheBody()
    {
        QWidget parent;
        parent.show();
        WidgetDialogs dialogs;
        auto task = dialogs.confirm(&parent, QStringLiteral("Eliminar todas as linhas?"), QString(),
                                    QStringLiteral("Eliminar"), QStringLiteral("Cancelar"));
        auto *dialog = parent.findChild<QDialog *>();
        QVERIFY(dialog);
        // With an empty text the label takes the title, so the dialog never opens with an empty
        // body.
        QCOMPARE(dialog->findChild<QLabel *>()->text(), QStringLiteral("Eliminar todas as linhas?"));
        QVERIFY(_button(dialog, QStringLiteral("Eliminar")));
        QPushButton *cancel = _button(dialog, QStringLiteral("Cancelar"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(*TestSupport::run(std::move(task)).value, false);
    }

    // A dialog is a child of the widget it was opened on, so it dies with that widget and no tap
    // can come. Both tasks must still finish: confirm as a refusal, inform simply as done.
    void widgetDialogsEndWhenTheirParentGoes()
    {
        auto parent = std::make_unique<QWidget>();
        parent->show();
        WidgetDialogs dialogs;
        auto confirm = dialogs.confirm(parent.get(), QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("Sim"),
                                       QStringLiteral("Não"));
        auto inform = dialogs.inform(parent.get(), QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("OK"));
        // Both tasks are pending here. They are run only after the parent is gone, so neither may
        // depend on it to finish.
        parent.reset();
        QCOMPARE(*TestSupport::run(std::move(confirm)).value, false);
        QVERIFY(TestSupport::run(std::move(inform)).ok());
    }

    void openDialogCompletesWithTheResultCode()
    {
        QWidget parent;
        auto *dialog = new QDialog(&parent);
        auto task = openDialog(dialog);
        QVERIFY(dialog->isVisible());
        // 7 is neither Rejected (0) nor Accepted (1), so getting it back shows that the code is
        // passed on whole, not reduced to yes or no.
        dialog->done(7);
        QCOMPARE(*TestSupport::run(std::move(task)).value, 7);
        QVERIFY(dialog->isHidden()); // the caller still owns it

        // The same dialog is opened a second time, so ending one task must leave it fit for
        // another.
        auto deleted = openDialog(dialog);
        // Deleted without done(), the dialog has no result code to give, and the task reports
        // Rejected.
        delete dialog;
        QCOMPARE(*TestSupport::run(std::move(deleted)).value, int(QDialog::Rejected));
    }

    // A dialog drawn as a card has no window frame; its corners are cut
    // round while its edges and inside stay whole, and its inside is white
    // whatever resizes it.
    void aDialogDrawnAsACardIsRounded()
    {
        QWidget parent;
        auto *dialog = new QDialog(&parent);
        drawDialogAsCard(dialog);
        drawDialogAsCard(dialog); // twice is once
        dialog->resize(300, 200);
        auto task = openDialog(dialog);
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The first size is the one it opened with; the second shows that the mask is cut again
        // after a resize.
        for (const QSize size : {QSize(300, 200), QSize(420, 260)}) {
            dialog->resize(size);
            QCoreApplication::processEvents();
            const QRegion shape = dialog->mask();
            // Pixels count from 0, so a width of 300 ends at 299 and a height of 200 at 199.
            const int right = size.width() - 1;
            const int bottom = size.height() - 1;
            for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
                QVERIFY(!shape.contains(corner));
            // The middle of each edge: for 300 by 200 these are (150, 0), (0, 100), (150, 199) and
            // (299, 100). A mask cut too small would lose one of them.
            for (const QPoint whole : {QPoint(size.width() / 2, 0), QPoint(0, size.height() / 2),
                                       QPoint(size.width() / 2, bottom), QPoint(right, size.height() / 2)})
                QVERIFY(shape.contains(whole));
            QCOMPARE(dialog->grab().toImage().pixelColor(size.width() / 2, size.height() / 2), BvLook::Colour::base);
        }
        dialog->done(0);
        QVERIFY(TestSupport::run(std::move(task)).ok());
        delete dialog;
    }

    void aNewNoticeReplacesTheShownOne()
    {
        QWidget window;
        window.resize(600, 400);
        auto *inner = new QLabel(&window);
        window.show();
        QCOMPARE(Toast::currentText(inner), QString());

        // The notice belongs to the window, not to the widget passed, so the label and the window
        // itself reach the same one. The last argument is its time in milliseconds; 0 keeps it
        // until it is dismissed or replaced.
        Toast::show(inner, QStringLiteral("primeiro"), 50);
        Toast::show(&window, QStringLiteral("segundo"), 0);
        QCOMPARE(Toast::currentText(&window), QStringLiteral("segundo"));
        QCOMPARE(window.findChildren<Toast *>().size(), 1);
        // The first notice's time must not hide the second, which stays.
        QTest::qWait(150);
        // The wait is three times the first notice's 50 ms, so a timer left running would have
        // fired by now.
        QCOMPARE(Toast::currentText(inner), QStringLiteral("segundo"));

        auto *toast = window.findChild<Toast *>();
        const QRect box = toast->geometry();
        // One pixel of slack, since halving whole numbers can put the centre a pixel off.
        QVERIFY(qAbs(box.center().x() - window.width() / 2) <= 1);
        QVERIFY(box.bottom() < window.height() && box.top() > window.height() / 2);
        Toast::dismiss(inner);
        QCOMPARE(Toast::currentText(inner), QString());
    }

    void aNoticeHidesItself()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        Toast::show(&window, QStringLiteral("gravado"), 30);
        QCOMPARE(Toast::currentText(&window), QStringLiteral("gravado"));
        QTRY_COMPARE(Toast::currentText(&window), QString());
    }

    void theActionRunsOnceAndHidesTheNotice()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        int runs = 0;
        // With a time of 0 nothing but the tap can hide this notice, so the empty text below is
        // the action's doing.
        Toast::show(&window, QStringLiteral("Linha apagada"), 0, QStringLiteral("Desfazer"), [&runs] { ++runs; });
        QPushButton *undo = _button(&window, QStringLiteral("Desfazer"));
        QVERIFY(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(Toast::currentText(&window), QString());

        // A notice without an action shows no button.
        Toast::show(&window, QStringLiteral("outro"), 0);
        QVERIFY(!_button(&window, QStringLiteral("Desfazer")));
    }
};

QTEST_MAIN(TestDialogsAndToast)
#include "tst_dialogs_and_toast.moc"
