// The start-up splash decodes its large art only once it has painted a
// first frame, and at the size it is shown in; its animation starts a little
// after it shows, so a quick start never loads the GIF reader.
#include "mapped_libraries.h"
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

    // First of the splashes shown: what is mapped before the animation
    // starts matters.
    void animationStartsAfterTheFirstFrames()
    {
        auto *gone = new AppStartupSplash(QStringLiteral("Brevant"));
        AppStartupSplash shown(QStringLiteral("Brevant"));
        gone->resize(640, 400);
        shown.resize(640, 400);
        // Shown first, so that its animation is due no later than the other's.
        gone->show();
        shown.show();
        QVERIFY(!shown.animating());
        const QByteArray mapped = mappedLibraries();
        QVERIFY2(!mapped.contains("libqgif"), "the GIF reader was loaded before the animation started");
        // Hidden before its animation was due: it never starts.
        gone->hide();
        QTRY_VERIFY(shown.animating());
        QVERIFY(!gone->animating());
        QVERIFY(mapped.isEmpty() || mappedLibraries().contains("libqgif"));
        delete gone;
    }
};

QTEST_MAIN(TestAppStartupSplash)
#include "tst_app_startup_splash.moc"
