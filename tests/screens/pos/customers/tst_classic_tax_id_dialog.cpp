// The tax-number dialog opened through the window's pages: it starts with
// the current number, focused; Enter or "Guardar" gives the trimmed text,
// "Cancelar" nothing.
#include "classic_workspace_fixtures.h"

#include "screens/pos/customers/classic_tax_id_dialog.h"
#include "screens/pos/host/classic_window_pages.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// Drives the tax-number dialog from the outside: a page stack is shown, the pages object starts
// the edit as a task, and the dialog is then found as a child of the stack and worked by key and
// mouse. The task's callback records the answer, an optional string, so that a cancelled edit,
// which gives no value, stays distinct from an empty number that was saved. The metatype
// declaration lets that optional travel through QTest's data table.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestClassicTaxIdDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        ClassicWorkspaceFixtures::setUpProcess();
    }

    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how"); // "enter", "save", "cancel"
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("enter") << " 501234560 "
                               << "enter" << std::optional<QString>("501234560");
        // Two blanks trim to an empty text, yet the answer still holds a value: saving an empty
        // number is not cancelling.
        QTest::newRow("save an empty number") << "  "
                                              << "save" << std::optional<QString>(QString());
        QTest::newRow("cancel") << "501234560"
                                << "cancel" << std::optional<QString>();
    }

    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(std::optional<QString>, answer);
        const std::unique_ptr<PageStack> shown = ClassicWorkspaceFixtures::shownStack();
        PageStack &stack = *shown;
        auto pages = std::make_shared<ClassicWindowPages>(&stack);

        // Cancelling also leaves `result` without a value, so only `done` can tell that the
        // callback has run.
        bool done = false;
        std::optional<QString> result;
        TaskStarter::start(&stack, pages->editTaxId(QStringLiteral("123456789")), [&](std::optional<QString> value) {
            done = true;
            result = value;
        });
        auto *dialog = stack.findChild<ClassicTaxIdDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Contribuinte"));
        QCOMPARE(dialog->field()->text(), QStringLiteral("123456789"));
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Guardar"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancelar"));
        dialog->activateWindow();
        // Focus comes through the event loop once the window is active, so it is waited for.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->field());

        // Makes the typed text the whole content, whether or not the starting number is selected.
        dialog->field()->clear();
        QTest::keyClicks(dialog->field(), typed);
        if (how == u"enter")
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        else
            QTest::mouseClick(how == u"save" ? dialog->saveButton() : dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(result, answer);
    }
};

QTEST_MAIN(TestClassicTaxIdDialog)
#include "tst_classic_tax_id_dialog.moc"
