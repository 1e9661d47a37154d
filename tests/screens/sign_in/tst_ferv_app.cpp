// The root window: its first size fits the screen's available area, frame
// included, so the footer and "Sair" are never cut off; an expired
// point-of-sale session outside the host warns and goes back to sign-in;
// quitting while a ticket's close runs asks first.
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "pos/services/close/pos_close_in_progress.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_screen.h"
#include "services/client/brevant_error_text.h"
#include "support/task_starter.h"
#include "task_runner.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

// Checks the root window first through a pure calculation with a table of screens, then through
// real windows whose start-up runs in the event loop. The tests that open a window put fresh
// in-memory stores in place first, as these are shared by the whole process. Where a question may
// come up, scripted dialogs answer it and record what was asked, and they are taken out again at
// the end. Windows live in an inner scope when something has to be checked or undone after they
// are gone.
class TestFervApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        // The title bar leaves 1920x1050. The window is centred in that: x = (1920 - 1280) / 2 =
        // 320 and y = 30 + (1050 - 800) / 2 = 155.
        QTest::newRow("large screen: wanted size, centred")
            << QRect(0, 0, 1920, 1080) << QMargins(0, 30, 0, 0) << QRect(320, 155, 1280, 800);
        // The width just fits, but the title bar takes 30 of the 800 rows, so the height shrinks
        // to 770 instead of running off the bottom.
        QTest::newRow("1280x800 with a title bar")
            << QRect(0, 0, 1280, 800) << QMargins(0, 30, 0, 0) << QRect(0, 30, 1280, 770);
        // Inside the borders 1362x708 remains from (2, 58). The width is centred, 2 + (1362 -
        // 1280) / 2 = 43, and the height is cut to 708.
        QTest::newRow("a panel at the top and borders")
            << QRect(0, 28, 1366, 740) << QMargins(2, 30, 2, 2) << QRect(43, 58, 1280, 708);
        QTest::newRow("small screen") << QRect(0, 0, 800, 600) << QMargins(4, 36, 4, 4) << QRect(4, 36, 792, 560);
        // The screen's own offset has to be kept: x starts at 1920, not 0, and y = (1024 - 800) /
        // 2 = 112.
        QTest::newRow("second screen to the right")
            << QRect(1920, 0, 1280, 1024) << QMargins() << QRect(1920, 112, 1280, 800);
    }

    void firstGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QRect client = FervApp::firstGeometry(available, frame);
        QCOMPARE(client, expected);
        // The result is the client area, so the frame is added back before asking whether the
        // whole window stays on the screen.
        QVERIFY(available.contains(client.marginsAdded(frame)));
    }

    void firstWindowFitsTheScreen()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        FervApp app(new FervAppController);
        app.showFirst();
        // The window system adds the frame only when the window is shown, so frameGeometry() means
        // nothing before this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&app, TestSupport::waitLimitMs));
        const QRect available = app.screen()->availableGeometry();
        // On a larger screen the wanted 1280x800 would fit unshrunk and the checks below would
        // prove little.
        QVERIFY(available.width() < 1280 || available.height() < 800); // the test screen is small
        QVERIFY2(available.contains(app.frameGeometry()), "the window reaches past the screen");
        QVERIFY(available.contains(app.geometry()));
    }

    void expiredSessionReturnsToSignIn()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        auto dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(dialogs);
        const QList<ScriptedDialogs::Question> warning{{BrevantErrorText::sessionTitle(), PosError::sessionMessage()}};
        {
            FervApp app(new FervAppController);
            // Start-up is asynchronous; the root page is taken as the sign-in page only once the
            // stage is ready.
            QTRY_COMPARE(app.controller()->stage(), FervAppController::Stage::ready);
            QWidget *const firstSignIn = app.pages()->root();
            QVERIFY(qobject_cast<LoginScreen *>(firstSignIn));
            // The push is started and not waited for, yet the page must be on the stack at once
            // for the depth check.
            TaskStarter::start(&app, app.pages()->push(new QWidget)); // a company or workspace page
            QCOMPARE(app.pages()->depth(), 2);

            QVERIFY(TestSupport::run(PosSessionNavigation::warnAndReturnToLogin()).ok());
            QCOMPARE(dialogs->asked(), warning);
            QCOMPARE(app.pages()->depth(), 1);
            QVERIFY(qobject_cast<LoginScreen *>(app.pages()->root()));
            // A new sign-in page is expected, not the old one uncovered. The old pointer is only
            // compared, never followed, since its page may be gone.
            QVERIFY(app.pages()->root() != firstSignIn);
        }
        // Gone with its window: nothing left to warn on.
        dialogs->clear();
        QVERIFY(TestSupport::run(PosSessionNavigation::warnAndReturnToLogin()).ok());
        QVERIFY(dialogs->asked().isEmpty());
        Dialogs::setInstance(nullptr);
    }

    // While a close runs, quitting asks: "Continuar" keeps the window,
    // "Sair mesmo assim" closes it. With no close running it just closes.
    void asksBeforeQuittingDuringAClose()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        auto dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(dialogs);
        {
            FervApp app(new FervAppController);
            app.show();
            QTRY_COMPARE(app.controller()->stage(), FervAppController::Stage::ready);
            app.close();
            QVERIFY(!app.isVisible());
            QVERIFY(dialogs->asked().isEmpty());

            app.show();
            // Counts as a running close until the end of this scope, so it covers both answers
            // below. Declared after the window, it is released before the window is destroyed.
            const PosCloseInProgress::Guard closing;
            dialogs->setNextAnswer(false);
            app.close();
            // The question comes up after close() has returned, hence the waiting compare; only
            // then does a visible window show that the answer false kept it.
            QTRY_COMPARE(dialogs->asked().size(), 1);
            QCOMPARE(dialogs->asked().front().title, QStringLiteral("Fecho em curso"));
            QVERIFY(app.isVisible());

            dialogs->setNextAnswer(true);
            app.close();
            QTRY_VERIFY(!app.isVisible());
            // One question per attempt: the refused one and this one. The first close, before the
            // guard, added none.
            QCOMPARE(dialogs->asked().size(), 2);
        }
        Dialogs::setInstance(nullptr);
    }
};

QTEST_MAIN(TestFervApp)
#include "tst_ferv_app.moc"
