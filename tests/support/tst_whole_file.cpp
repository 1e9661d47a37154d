/*
 * Checks that commitWhole replaces a file completely or not at all, using FullDisk to make a write
 * fail partway.
 */
#include "full_disk.h"
#include "support/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWholeFile : public QObject {
    Q_OBJECT
private slots:
    // A disk that takes the first bytes and refuses the rest: the write is
    // reported failed, and the file that was there stays whole, alone.
    void aWriteCutShortLeavesTheOldFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("record.json"));
        {
            // The block closes the file, which flushes the old content to disk before the new
            // write begins.
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("antes\n");
        }
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));

        bool written = true;
        {
            // Only 8 of the 4096 bytes fit. The block ends the FullDisk before the file is read
            // back.
            const FullDisk disk(8);
            QVERIFY(disk.isSet());
            written = commitWhole(file, QByteArray(4096, 'x'));
        }

        QVERIFY(!written);
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("antes\n"));
        // QSaveFile writes to a temporary file beside the target. Its object still lives here, so
        // commitWhole itself must have cleared that file away.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("record.json")});
    }

    void aWholeWriteTakesTheName()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("record.json"));
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(commitWhole(file, "{\"a\":1}"));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("{\"a\":1}"));
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_whole_file.moc"
