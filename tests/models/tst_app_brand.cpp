// The program is called the same on its window and in its README.
#include "models/app_brand.h"

#include <QFile>
#include <QImage>
#include <QTest>

class TestAppBrand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readmeNamesTheProgramAsItsWindowDoes()
    {
        QFile readme(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(readme.fileName()));
        const QString heading = QString::fromUtf8(readme.readLine()).trimmed();
        QCOMPARE(heading, QStringLiteral("# ") + AppBrand::title());
    }

    // The sign-in screen shows these as they are, so each must be drawn at
    // its own size.
    void signInLogosAreDrawnAtTheirSizes()
    {
        // The test calls only inline code of the library, so the linker
        // would drop the library and with it the assets it registers.
        Q_INIT_RESOURCE(brevant_assets);
        for (int size : {242, 190}) {
            const QImage logo(AppBrand::signInLogo(size));
            QCOMPARE(logo.size(), QSize(size, size));
            QVERIFY(logo.hasAlphaChannel());
        }
    }
};

QTEST_GUILESS_MAIN(TestAppBrand)
#include "tst_app_brand.moc"
