// The sign-in screen's icons are the PNGs the build drew from their SVGs:
// they show without Qt's SVG library, and look like the SVG. Any other icon
// is its SVG.
#include "mapped_libraries.h"
#include "widgets/shipped_icon.h"
#include "widgets/shipped_png.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

namespace {

const QStringList _drawn{"mail", "lock", "eye", "eye-off", "settings"};

} // namespace

class TestShippedIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: what is mapped before any SVG is shown matters.
    void drawnIconsShowWithoutSvg()
    {
        for (const QString &name : _drawn) {
            const QIcon icon = ShippedIcon::icon(name);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            // Its own sizes only: "eye" is not given the sizes of "eye-off".
            QList<QSize> sizes = icon.availableSizes();
            std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
            QCOMPARE(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}}));
            QVERIFY(!icon.pixmap(16, 16).isNull());
            QVERIFY(!icon.pixmap(16, 16, QIcon::Disabled).isNull());
        }
        const QByteArray mapped = mappedLibraries();
        if (mapped.isEmpty())
            QSKIP("no /proc/self/maps here");
        QVERIFY2(!mapped.contains("libQt6Svg"), "Qt's SVG library was loaded");
        QVERIFY2(!mapped.contains("/iconengines/"), "an icon plugin was loaded");
        QVERIFY2(!mapped.contains("/imageformats/"), "an image plugin was loaded");
    }

    // The drawing is the SVG's, at each size the build drew: a stale or
    // misnamed picture shows here.
    void drawnLikeTheSvg_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        for (const QString &name : _drawn) {
            for (int size : {16, 48})
                QTest::addRow("%s at %d", qPrintable(name), size) << name << size;
        }
    }

    void drawnLikeTheSvg()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        const auto image = [size](const QIcon &icon) {
            return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QImage drawn = image(ShippedIcon::icon(name));
        const QImage svg = image(QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(name)));
        QCOMPARE(drawn.size(), svg.size());
        int worst = 0;
        int inked = 0;
        for (int y = 0; y < svg.height(); ++y) {
            for (int x = 0; x < svg.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = svg.pixel(x, y);
                inked += qAlpha(b) > 128;
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(inked > 0, "the SVG drew nothing");
        QVERIFY2(worst <= 8, qPrintable(QStringLiteral("pixels differ by up to %1").arg(worst)));
    }

    // Its sizes are read as they are asked for, and it gives what an icon
    // holding every drawn size gives: the same size picked and fitted, in
    // each mode, whether or not other sizes were asked for before.
    void aSizeAsWhenAllAreHeld_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QIcon::Mode>("mode");
        for (int size : {8, 16, 20, 24, 40, 48, 64}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                QTest::addRow("%d, mode %d", size, int(mode)) << size << mode;
        }
    }

    void aSizeAsWhenAllAreHeld()
    {
        QFETCH(int, size);
        QFETCH(QIcon::Mode, mode);
        QIcon all;
        for (int drawn : {16, 24, 32, 48}) {
            all.addPixmap(QPixmap::fromImage(
                ShippedPng::read(QStringLiteral(":/assets/icons/drawn/lock-%1.png").arg(drawn))));
        }
        static const QIcon asked = ShippedIcon::icon(QStringLiteral("lock")); // sizes read row after row
        const QSize wanted(size, size);
        const auto painted = [wanted, mode](const QIcon &icon) {
            QImage image(wanted + QSize(6, 6), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            icon.paint(&painter, QRect(QPoint(3, 3), wanted), Qt::AlignCenter, mode);
            return image;
        };
        const auto image = [wanted, mode](const QIcon &icon) {
            return icon.pixmap(wanted, mode).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        for (const QIcon &icon : {ShippedIcon::icon(QStringLiteral("lock")), asked}) {
            QCOMPARE(icon.actualSize(wanted, mode), all.actualSize(wanted, mode));
            QCOMPARE(image(icon), image(all));
            QCOMPARE(painted(icon), painted(all));
        }
    }

    void anIconNotDrawnIsItsSvg()
    {
        const QIcon icon = ShippedIcon::icon(QStringLiteral("search"));
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().isEmpty()); // an SVG has no fixed sizes
        QVERIFY(!icon.pixmap(24, 24).isNull());
        QVERIFY(mappedLibraries().isEmpty() || mappedLibraries().contains("libQt6Svg"));
    }
};

QTEST_MAIN(TestShippedIcon)
#include "tst_shipped_icon.moc"
