// "Ler código de barras" in a window: the classic controller's action opens
// the camera screen through the window's pages. Without a camera it offers
// the barcode dialog, where a reader's digits and Enter answer the code;
// with one (the virtual camera) the first code read answers. The controller
// looks the code up and sells.
#include "article_search_shop.h"
#include "barcode_picture.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/classic_keypad.h"
#include "screens/pos/host/classic_window_pages.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/pos_barcode_input_dialog.h"
#include "screens/pos/shared/pos_barcode_scanner_screen.h"
#include "support/task_starter.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Runs the workspace's barcode action from start to sale against a test shop. Each test builds its
// own PageStack and ClassicWorkspace, starts the action as a task and waits for its end before
// judging the outcome. The folder named by BREVANT_VIRTUAL_CAMERA decides the path: an empty one
// leads through the camera screen's keyboard button to the dialog, one with a picture gives a code
// at once. The outcome is read in the lookups the backend received, the questions put to the
// scripted dialogs and the lines inserted in the shop.
class TestPosBarcodeInputDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // QFAIL returns only from this lambda: the failure is recorded, but the test function runs
        // on to its next check.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    void init()
    {
        // New for each data row, so asked() holds only that row's questions.
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }

    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        // The variable belongs to the whole process and would go on naming a temporary folder that
        // is deleted when the test function returns.
        qunsetenv("BREVANT_VIRTUAL_CAMERA");
    }

    void readAndSold_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the dialog is cancelled
        QTest::addColumn<QString>("inserted"); // empty: nothing
        QTest::addColumn<QString>("notice"); // "title | text", empty: none
        // The leading blank is part of the test: the lookup must carry 5607731001204 without it.
        QTest::newRow("one article") << " 5607731001204"
                                     << "I:PAS01:1"
                                     << "";
        QTest::newRow("several articles")
            << "5607731"
            << ""
            << "Código de barras | Existe mais do que um artigo para este código de barras.";
        QTest::newRow("no article") << "4006381333931"
                                    << ""
                                    << "Código de barras | Nenhum artigo encontrado para este código de barras.";
        // An empty code makes the test press Escape, and then no lookup at all may reach the
        // backend.
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "";
    }

    void readAndSold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, inserted);
        QFETCH(QString, notice);
        ArticleSearchShop shop;
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.resize(970, 600);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, TestSupport::waitLimitMs));
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        // Must come before the action starts, which opens its screens through these pages.
        workspace.setPages(std::make_shared<ClassicWindowPages>(&stack));
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QTemporaryDir noCamera;
        // The folder stays empty, so the camera screen finds no picture to show and reports that
        // there is no camera.
        qputenv("BREVANT_VIRTUAL_CAMERA", QFile::encodeName(noCamera.path()));
        ClassicKeypad keypad;
        bool ended = false;
        // The action goes on while this function plays the user, so its end is only known through
        // the flag.
        TaskStarter::start(&workspace, workspace.action(QStringLiteral("Ler código de barras"), &keypad, {}),
                           [&ended] { ended = true; });

        PosBarcodeScannerScreen *camera = nullptr;
        // The search sits inside the condition so that it is repeated until the action has opened
        // the screen.
        QTRY_VERIFY((camera = stack.findChild<PosBarcodeScannerScreen *>()) != nullptr);
        QTRY_VERIFY(camera->keyboardButton()->isVisible());
        QCOMPARE(camera->cameraMessage()->text(), PosText::of().literal(QStringLiteral("Nenhuma câmara disponível.")));
        camera->keyboardButton()->click();
        PosBarcodeInputDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = stack.findChild<PosBarcodeInputDialog *>()) != nullptr);
        // The keys below go to QApplication::focusWidget(), which is null while no window of the
        // application is active.
        QVERIFY(QTest::qWaitForWindowActive(dialog, TestSupport::waitLimitMs));
        QTRY_VERIFY(dialog->field()->hasFocus());
        QCOMPARE(dialog->windowTitle(), PosText::of().ui(QStringLiteral("scanBarcode")));
        // Enter on a blank field closes nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->useButton()->isEnabled());

        if (typed.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended, TestSupport::waitLimitMs);
        // findChild() also finds hidden widgets, so the dialog has to be gone from the stack, not
        // just closed.
        QVERIFY(!stack.findChild<PosBarcodeInputDialog *>());
        const auto lookups = shop.backend.mobRequests(QStringLiteral("POS.ReadProduct"));
        QCOMPARE(lookups.size(), typed.isEmpty() ? 0 : 1);
        if (!typed.isEmpty())
            QCOMPARE(lookups.front().elementText(QStringLiteral("Query")), typed.trimmed());
        QStringList asked;
        // Each question becomes one "title | text" line, and the whole list is compared, so a
        // second notice fails the row as well.
        for (const ScriptedDialogs::Question &question : _dialogs->asked())
            asked << question.title + QStringLiteral(" | ") + question.text;
        QCOMPARE(asked, notice.isEmpty() ? QStringList() : QStringList{notice});
        if (inserted.isEmpty()) {
            // Without this, an insertion still on its way would go unnoticed, as the shop's list
            // is looked at only once here.
            QCOMPARE(workspace.pendingInsertions(), 0);
            QVERIFY(shop.inserted.isEmpty());
        } else {
            // The sale may reach the shop after the action has ended, hence the wait.
            QTRY_COMPARE_WITH_TIMEOUT(shop.inserted, QStringList{inserted}, TestSupport::waitLimitMs);
        }
    }

    // The camera screen reads a code with blanks around it from the virtual
    // camera and closes with it, trimmed; the article is sold.
    void readByTheCamera()
    {
        ArticleSearchShop shop;
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.resize(970, 600);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, TestSupport::waitLimitMs));
        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        workspace.setPages(std::make_shared<ClassicWindowPages>(&stack));
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QTemporaryDir frames;
        // Code 128 can carry the blanks around the digits; EAN-13 encodes digits only.
        QVERIFY(BarcodePicture::draw(BarcodeFormat::code128, QStringLiteral(" 5607731001204 "), {640, 360})
                    .save(frames.filePath(QStringLiteral("code.png"))));
        qputenv("BREVANT_VIRTUAL_CAMERA", QFile::encodeName(frames.path()));
        ClassicKeypad keypad;
        bool ended = false;
        TaskStarter::start(&workspace, workspace.action(QStringLiteral("Ler código de barras"), &keypad, {}),
                           [&ended] { ended = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ended, TestSupport::waitLimitMs);
        // The screen may still be a child of the stack at this point, but then it must be hidden.
        QVERIFY(!stack.findChild<PosBarcodeScannerScreen *>() || !stack.findChild<PosBarcodeScannerScreen *>()->isVisible());
        const auto lookups = shop.backend.mobRequests(QStringLiteral("POS.ReadProduct"));
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(lookups.front().elementText(QStringLiteral("Query")), QStringLiteral("5607731001204"));
        QTRY_COMPARE_WITH_TIMEOUT(shop.inserted, QStringList{"I:PAS01:1"}, TestSupport::waitLimitMs);
    }

private:
    std::shared_ptr<ScriptedDialogs> _dialogs;
};

QTEST_MAIN(TestPosBarcodeInputDialog)
#include "tst_pos_barcode_input_dialog.moc"
