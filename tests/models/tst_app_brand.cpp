// The program is called the same on its window and in its README.
#include "models/app_brand.h"

#include <QFile>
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
};

QTEST_GUILESS_MAIN(TestAppBrand)
#include "tst_app_brand.moc"
