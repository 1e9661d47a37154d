// The start-up splash decodes its large art only once it has painted a
// first frame, and at the size it is shown in.
#include "screens/sign_in/app_startup_splash.h"

#include <QTest>

class TestAppStartupSplash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void artWaitsForTheFirstFrame()
    {
        AppStartupSplash splash(QStringLiteral("Brevant"));
        QVERIFY(!splash.hasArt());
        splash.resize(640, 400);
        QVERIFY(!splash.hasArt());
        QImage sky = splash.grab().toImage(); // the first frame: the sky, no art yet
        QVERIFY(!splash.hasArt());
        QCOMPARE(sky.pixelColor(2, 0).name(), QStringLiteral("#217185"));

        QTRY_VERIFY(splash.hasArt());
        const QImage art = splash.grab().toImage();
        QCOMPARE(art.size(), QSize(640, 400) * splash.devicePixelRatio());
        QVERIFY(art != sky);
    }

    void aSplashNeverPaintedDecodesNothing()
    {
        auto *splash = new AppStartupSplash(QStringLiteral("Brevant"));
        splash->resize(1600, 1000);
        QTest::qWait(20);
        QVERIFY(!splash->hasArt());
        delete splash;
    }
};

QTEST_MAIN(TestAppStartupSplash)
#include "tst_app_startup_splash.moc"
