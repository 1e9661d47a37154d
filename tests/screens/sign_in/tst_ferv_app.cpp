// The root window: its first size fits the screen's available area, frame
// included, so the footer and "Sair" are never cut off.
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

class TestFervApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("large screen: wanted size, centred")
            << QRect(0, 0, 1920, 1080) << QMargins(0, 30, 0, 0) << QRect(320, 155, 1280, 800);
        QTest::newRow("1280x800 with a title bar")
            << QRect(0, 0, 1280, 800) << QMargins(0, 30, 0, 0) << QRect(0, 30, 1280, 770);
        QTest::newRow("a panel at the top and borders")
            << QRect(0, 28, 1366, 740) << QMargins(2, 30, 2, 2) << QRect(43, 58, 1280, 708);
        QTest::newRow("small screen") << QRect(0, 0, 800, 600) << QMargins(4, 36, 4, 4) << QRect(4, 36, 792, 560);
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
        QVERIFY(available.contains(client.marginsAdded(frame)));
    }

    void firstWindowFitsTheScreen()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        FervApp app(new FervAppController);
        app.showFirst();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        const QRect available = app.screen()->availableGeometry();
        QVERIFY(available.width() < 1280 || available.height() < 800); // the test screen is small
        QVERIFY2(available.contains(app.frameGeometry()), "the window reaches past the screen");
        QVERIFY(available.contains(app.geometry()));
    }
};

QTEST_MAIN(TestFervApp)
#include "tst_ferv_app.moc"
