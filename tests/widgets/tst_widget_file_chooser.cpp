// The file dialog on screen: a saved file goes to the user's documents
// folder unless the user picks another, never to the program's working one.
#include "widgets/widget_file_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// Points the home folder at a temporary directory, starts a save, accepts the dialog it opens and
// checks the path that comes back. The environment is set before the documents folder is looked
// up, since that lookup depends on it. The save is a coroutine: its result arrives through a
// callback once the dialog closes, so the test polls for it.
class TestWidgetFileChooser : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _home;

    // Polls the top-level windows until a file dialog is visible; null when none appears within
    // the time limit.
    static QFileDialog *_openDialog()
    {
        QFileDialog *found = nullptr;
        const auto search = [&found] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                    found = dialog;
            }
            return found != nullptr;
        };
        return QTest::qWaitFor(search, TestSupport::waitLimitMs) ? found : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", _home.filePath(QStringLiteral(".config")).toUtf8());
        QVERIFY(QDir(_home.path()).mkpath(QStringLiteral("Documents")));
        // The working folder is the parent of Documents, so a dialog opening there would fail the
        // folder comparison.
        QVERIFY(QDir::setCurrent(_home.path()));
    }

    void saveOpensInTheDocumentsFolder()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(QDir(documents).canonicalPath(), QDir(_home.filePath(QStringLiteral("Documents"))).canonicalPath());

        WidgetFileChooser chooser;
        // The outer optional stays empty until the task finishes; the inner one is the task's own
        // result, empty when it gives no path.
        std::optional<std::optional<QString>> chosen;
        QCoro::Task<std::optional<QString>> task = chooser.saveFile(QStringLiteral("FS A-15.pdf"), {"PDF (*.pdf)"});
        QCoro::connect(std::move(task), this, [&chosen](std::optional<QString> path) { chosen = path; });
        QFileDialog *dialog = _openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->directory().canonicalPath(), QDir(documents).canonicalPath());
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's version.
        static_cast<QDialog *>(dialog)->accept(); // the file dialog hides it
        QTRY_VERIFY(chosen.has_value());
        QVERIFY(chosen->has_value());
        QCOMPARE(QFileInfo(**chosen).dir().canonicalPath(), QDir(documents).canonicalPath());
        QCOMPARE(QFileInfo(**chosen).fileName(), QStringLiteral("FS A-15.pdf"));
    }
};

QTEST_MAIN(TestWidgetFileChooser)
#include "tst_widget_file_chooser.moc"
