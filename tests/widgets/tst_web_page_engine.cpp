// Qt WebEngine comes with its module, opened by the first map on screen:
// the window library starts without it, and the map page loads in it
// offline (every host name fails to resolve in tests) without a crash, as
// a failure: the map's frame cannot reach its address.
#include "mapped_libraries.h"

#include "widgets/entity_google_map.h"
#include "widgets/web_page_engine.h"

#include <QSignalSpy>
#include <QTest>

class TestWebPageEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Tests run as root, where the engine's sandbox refuses to start.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    void opensWithTheFirstMapOnScreen()
    {
        const QByteArray before = mappedLibraries();
        if (before.isEmpty())
            QSKIP("no /proc/self/maps here");
        QVERIFY2(!before.contains("libQt6WebEngine"), "Qt WebEngine was loaded at start");
        EntityGoogleMap blank(QStringLiteral(" "));
        blank.show();
        EntityGoogleMap hidden(QStringLiteral("Rua Augusta 120, Lisboa"));
        QVERIFY2(!mappedLibraries().contains("libQt6WebEngine"), "a blank or hidden map opened Qt WebEngine");

        hidden.resize(480, 320);
        QSignalSpy loaded(&hidden, &EntityGoogleMap::pageLoaded);
        hidden.show();
        QVERIFY(WebPageEngine::instance());
        QVERIFY(mappedLibraries().contains("libQt6WebEngineCore"));
        QVERIFY(hidden.webView());
        QVERIFY(!hidden.showsFallback());
        QTRY_COMPARE(hidden.webView()->geometry(), hidden.rect());
        QVERIFY(loaded.wait(TestSupport::waitLimitMs));
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(hidden.showsFallback());

        // A second address tries again in the same view.
        QWidget *view = hidden.webView();
        hidden.setAddress(QStringLiteral("Largo da Sé 3, Faro"));
        QVERIFY(!hidden.showsFallback());
        QCOMPARE(hidden.webView(), view);
        QVERIFY(loaded.size() > 1 || loaded.wait(TestSupport::waitLimitMs));
        QCOMPARE(loaded.last().first().toBool(), false);
        QVERIFY(hidden.showsFallback());
    }
};

QTEST_MAIN(TestWebPageEngine)
#include "tst_web_page_engine.moc"
