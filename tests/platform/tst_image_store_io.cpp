// The disk store of article images: whole files under their keys, nothing
// else, ever, and never more than its budget.
#include "task_runner.h"

#include "platform/image_store_io.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;

namespace {

// Sixty-four lowercase letters, the shape the store takes as a key; the rows of
// onlyKeysNameFiles_data break its length or its alphabet.
const QString _key = QString(64, u'a');

} // namespace

// Each test builds its store in its own QTemporaryDir, so no files pass from one test to the next.
// A read's result is two-layered: the outer value says the task ended with a result, the inner
// optional whether an image was found.
class TestImageStoreIo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writeReplacesAndLeavesNoTemporaryFile()
    {
        QTemporaryDir folder;
        // Neither "deep" nor "images" exists yet: the read must cope with that and the first write
        // must create both.
        FileImageStore store(folder.path() + QStringLiteral("/deep/images"));
        QCOMPARE(*run(store.read(_key)).value, std::nullopt);
        QVERIFY(*run(store.write(_key, "first")).value);
        QVERIFY(*run(store.write(_key, "second")).value);
        QCOMPARE(*run(store.read(_key)).value, std::optional<QByteArray>("second"));
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // fail the comparison.
        QCOMPARE(QDir(store.directory()).entryList(QDir::Files | QDir::Hidden), QStringList{_key});
    }

    // Keys are our own hashes; anything else never becomes a path.
    void onlyKeysNameFiles_data()
    {
        QTest::addColumn<QString>("key");
        // 3 + 61 = 64 characters, so a check of the length alone would let this one through.
        QTest::newRow("parent folder") << QStringLiteral("../") + QString(61, u'a');
        QTest::newRow("upper case") << QString(64, u'A');
        QTest::newRow("short") << QStringLiteral("abc");
        QTest::newRow("empty") << QString();
    }

    void onlyKeysNameFiles()
    {
        QFETCH(QString, key);
        QTemporaryDir folder;
        FileImageStore store(folder.path() + QStringLiteral("/images"));
        QVERIFY(!FileImageStore::isKey(key));
        QVERIFY(!*run(store.write(key, "x")).value);
        QCOMPARE(*run(store.read(key)).value, std::nullopt);
        // Looks in the parent of the store's folder, where a key starting with "../" would have
        // landed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    // Past its budget the images used longest ago go first (a read is a
    // use); the image just written stays, even alone over the budget.
    void theOldestGoFirstPastTheBudget()
    {
        QTemporaryDir folder;
        // A budget of 250 bytes holds two images of 100 but not three.
        FileImageStore store(folder.path() + QStringLiteral("/images"), 250);
        const auto key = [](char c) { return QString(64, QLatin1Char(c)); };
        const auto age = [&](char c, int hours) {
            QFile file(store.directory() + u'/' + key(c));
            // ReadWrite keeps the content, so the image still counts its 100 bytes after its time
            // is changed.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * hours),
                                     QFileDevice::FileModificationTime));
        };
        const auto files = [&] {
            QStringList names = QDir(store.directory()).entryList(QDir::Files);
            for (QString &name : names)
                name = name.left(1);
            names.sort();
            return names;
        };
        QVERIFY(*run(store.write(key('a'), QByteArray(100, 'x'))).value);
        age('a', 3);
        QVERIFY(*run(store.write(key('b'), QByteArray(100, 'x'))).value);
        age('b', 2);
        // Reading a, set 3 hours back, makes it newer than b, set 2 hours back. Writing c then
        // brings the total to 300, and b goes instead of a.
        QVERIFY(run(store.read(key('a'))).value->has_value());
        QVERIFY(*run(store.write(key('c'), QByteArray(100, 'x'))).value);
        QCOMPARE(files(), (QStringList{"a", "c"}));
        // 400 bytes exceed the budget even alone: a and c both go, d stays.
        QVERIFY(*run(store.write(key('d'), QByteArray(400, 'x'))).value);
        QCOMPARE(files(), QStringList{"d"});
    }

    void clearAllLeavesTheFolderEmpty()
    {
        QTemporaryDir folder;
        FileImageStore store(folder.path() + QStringLiteral("/images"));
        QVERIFY(*run(store.write(_key, "bytes")).value);
        // The name is not a key, yet clearAll must remove this file as well.
        QFile stray(store.directory() + QStringLiteral("/") + _key + QStringLiteral(".tmp"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        QVERIFY(run(store.clearAll()).ok());
        QVERIFY(QDir(store.directory()).exists());
        // Hidden has to be named, as isEmpty skips hidden entries by default; without
        // NoDotAndDotDot the folder would never count as empty.
        QVERIFY(QDir(store.directory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
};

QTEST_GUILESS_MAIN(TestImageStoreIo)
#include "tst_image_store_io.moc"
