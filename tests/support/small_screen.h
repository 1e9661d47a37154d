#pragma once

// Test programs whose windows must fit a laptop's screen: on the offscreen
// platform the program's screen becomes 1366x768 (a real display keeps its
// own). Use SMALL_SCREEN_TEST_MAIN in place of QTEST_MAIN.
#include <QApplication>
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

namespace TestSupport {

inline constexpr QSize smallScreen{1366, 768};
inline constexpr QSize smallestWindow{1280, 720};

inline void useSmallScreen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen")
        return;
    static QTemporaryFile config(QStringLiteral("brevant-screen-XXXXXX.json"));
    if (!config.open())
        qFatal("cannot write the screen settings");
    config.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(smallScreen.width())
                     .arg(smallScreen.height())
                     .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

// The widget lies wholly inside `area` (coordinates of the screen).
inline bool insideOf(const QWidget *widget, const QRect &area)
{
    const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->isVisible() && area.contains(shown);
}

// A window opened on the small screen: it lies inside the screen with the
// named buttons in view, and once the window is made 1280x720 they are
// still in view. Saves a picture of it to BREVANT_SCREENSHOT when set.
inline void checkFitsSmallScreen(QWidget *window, const QStringList &buttons)
{
    QVERIFY(QTest::qWaitForWindowExposed(window, waitLimitMs));
    QCoreApplication::processEvents();
    const QRect screen = window->screen()->availableGeometry();
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        QCOMPARE(screen.size(), smallScreen);
    QVERIFY2(screen.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(window->width()).arg(window->height()).arg(window->x()).arg(window->y())));
    const auto check = [&](const QRect &area) {
        for (const QString &name : buttons) {
            auto *button = window->findChild<QWidget *>(name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(insideOf(button, area), qPrintable(name));
        }
    };
    check(screen);
    if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT"))
        window->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    // Names the parts too wide for the smallest window, which is where to look when it fails.
    QStringList tooWide;
    for (const QWidget *part : window->findChildren<QWidget *>()) {
        if (part->isVisible() && part->minimumSizeHint().width() > smallestWindow.width() && tooWide.size() < 12)
            tooWide << QStringLiteral("%1 \"%2\" %3")
                           .arg(QString::fromLatin1(part->metaObject()->className()), part->objectName())
                           .arg(part->minimumSizeHint().width());
    }
    QVERIFY2(least.width() <= smallestWindow.width() && least.height() <= smallestWindow.height(),
             qPrintable(QStringLiteral("at least %1x%2; %3").arg(least.width()).arg(least.height()).arg(tooWide.join(u", "))));
    window->setGeometry(QRect(screen.topLeft() + QPoint(8, 30), smallestWindow - QSize(16, 40)));
    QTRY_COMPARE(window->size(), smallestWindow - QSize(16, 40));
    QCoreApplication::processEvents();
    check(QRect(screen.topLeft(), smallestWindow));
}

} // namespace TestSupport

#define SMALL_SCREEN_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestSupport::useSmallScreen();                                                                                 \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
