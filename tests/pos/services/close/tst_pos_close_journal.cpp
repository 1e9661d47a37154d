// The close journal: a file of the user's alone, replaced whole at each
// change, and never taken as empty when it does not read.
#include "task_runner.h"

#include "pos/services/close/pos_close_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;

namespace {

constexpr QFileDevice::Permissions _othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QByteArray _contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void _put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(bytes) == bytes.size());
}

} // namespace

class TestPosCloseJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { PosCloseJournal::setPath({}); }

    // Each test program has its own data folder (its name is the
    // program's), so programs running side by side never share a journal.
    void livesInTheProgramsDataFolder()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(!folder.isEmpty());
        QCOMPARE(PosCloseJournal::currentPath(), folder + QStringLiteral("/pos-close-journal.json"));
        QVERIFY(PosCloseJournal::currentPath().contains(QCoreApplication::applicationName()));
        PosCloseJournal::setPath(QStringLiteral("/elsewhere/journal.json"));
        QCOMPARE(PosCloseJournal::currentPath(), QStringLiteral("/elsewhere/journal.json"));
        QCOMPARE(static_cast<PosCloseJournal *>(PosCloseJournal::instance().get())->path(),
                 QStringLiteral("/elsewhere/journal.json"));
    }

    // Written, read back, removed; the file (and a folder not yet there)
    // made on the first write, readable by the user alone even where it was
    // not, and gone once empty.
    void keepsEntriesForTheUserAlone_data()
    {
        QTest::addColumn<bool>("fileThereBefore");
        QTest::newRow("a new file in a new folder") << false;
        QTest::newRow("a file others could read") << true;
    }

    void keepsEntriesForTheUserAlone()
    {
        QFETCH(bool, fileThereBefore);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("data/Brevant/pos-close-journal.json"));
        if (fileThereBefore) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            _put(path, "{\"a\":\"1\"}");
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        PosCloseJournal journal(path);
        QVERIFY(!run(journal.read(QStringLiteral("k"))).value->has_value());
        QVERIFY(run(journal.write(QStringLiteral("k"), QStringLiteral("{\"comId\":\"C-1\"}"))).ok());
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFile::permissions(path) & _othersMay, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
        QCOMPARE(*run(journal.read(QStringLiteral("k"))).value, std::optional<QString>("{\"comId\":\"C-1\"}"));
        // A second journal on the file sees the first one's writes.
        QCOMPARE(*run(PosCloseJournal(path).read(QStringLiteral("k"))).value,
                 std::optional<QString>("{\"comId\":\"C-1\"}"));
        // Replaced whole: no file of the write is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("pos-close-journal.json")});

        QVERIFY(run(journal.remove(QStringLiteral("missing"))).ok());
        QVERIFY(run(journal.remove(QStringLiteral("k"))).ok());
        QVERIFY(!run(journal.read(QStringLiteral("k"))).value->has_value());
        QCOMPARE(QFile::exists(path), fileThereBefore);
        if (fileThereBefore) {
            QCOMPARE(*run(journal.read(QStringLiteral("a"))).value, std::optional<QString>("1"));
            QVERIFY(run(journal.remove(QStringLiteral("a"))).ok());
            QVERIFY(!QFile::exists(path));
        }
    }

    // A journal that does not read may hold a close: every call says so,
    // naming the file, and none writes over it.
    void damagedJournalIsSaidNeverDropped_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("cause");
        QTest::newRow("cut short") << QByteArray("{\"pos.close.index\":\"{") << "";
        QTest::newRow("not an object") << QByteArray("[\"pos.close.index\"]") << "not a JSON object";
        QTest::newRow("a value that is no text") << QByteArray("{\"k\":{\"comId\":\"C-1\"}}") << "is not a text";
        QTest::newRow("a folder in its place") << QByteArray() << "";
    }

    void damagedJournalIsSaidNeverDropped()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, cause);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("pos-close-journal.json"));
        if (contents.isEmpty())
            QVERIFY(QDir().mkpath(path));
        else
            _put(path, contents);
        PosCloseJournal journal(path);

        const auto read = run(journal.read(QStringLiteral("k")));
        const std::optional<PosCloseJournalException> error = read.errorAs<PosCloseJournalException>();
        QVERIFY(error);
        QCOMPARE(error->path(), path);
        QVERIFY(!error->cause().isEmpty());
        QVERIFY2(error->cause().contains(cause), qPrintable(error->cause()));
        QVERIFY(error->detail().contains(path));
        QVERIFY(read.errorAs<SecureStoreException>());
        QVERIFY(run(journal.write(QStringLiteral("k"), QStringLiteral("v"))).errorAs<PosCloseJournalException>());
        QVERIFY(run(journal.remove(QStringLiteral("k"))).errorAs<PosCloseJournalException>());
        if (!contents.isEmpty())
            QCOMPARE(_contents(path), contents);
    }

    // A folder that cannot be made: the write says so.
    void unwritableJournalIsSaid()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        _put(folder.filePath(QStringLiteral("file")), "x");
        PosCloseJournal journal(folder.filePath(QStringLiteral("file/pos-close-journal.json")));
        QVERIFY(run(journal.write(QStringLiteral("k"), QStringLiteral("v"))).errorAs<PosCloseJournalException>());
    }
};

QTEST_GUILESS_MAIN(TestPosCloseJournal)
#include "tst_pos_close_journal.moc"
