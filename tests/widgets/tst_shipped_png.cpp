// Shipped PNGs are read by Qt's own reader, without waking the image plugins.
#include "widgets/shipped_png.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

class TestShippedPng : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("as drawn") << QStringLiteral(":/assets/logo-ombrel-242.png") << QSize() << QSize(242, 242);
        QTest::newRow("scaled while decoded") << QStringLiteral(":/assets/logo-ombrel-242.png") << QSize(60, 30)
                                              << QSize(60, 30);
        QTest::newRow("missing") << QStringLiteral(":/assets/no-such-image.png") << QSize() << QSize(0, 0);
        // Not a PNG: no other reader is tried.
        QTest::newRow("an SVG") << QStringLiteral(":/assets/icons/ai.svg") << QSize() << QSize(0, 0);
    }

    void reads()
    {
        QFETCH(QString, path);
        QFETCH(QSize, scaled);
        QFETCH(QSize, expected);
        const QImage image = ShippedPng::read(path, scaled);
        QCOMPARE(image.size(), expected);
        QCOMPARE(image.isNull(), expected.isEmpty());
    }

    // Reading a PNG by name alone would have loaded every image plugin.
    void loadsNoImagePlugin()
    {
        QVERIFY(!ShippedPng::read(QStringLiteral(":/assets/logo-ombrel-190.png")).isNull());
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no /proc/self/maps here");
        const QByteArray mapped = maps.readAll();
        QVERIFY2(!mapped.contains("/imageformats/"), "an image plugin was loaded");
    }
};

QTEST_MAIN(TestShippedPng)
#include "tst_shipped_png.moc"
