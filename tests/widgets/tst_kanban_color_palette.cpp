// The colour palette dialog: swatches, validation on save, upper case.
#include "task_runner.h"

#include "support/task_starter.h"
#include "widgets/kanban_color_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Each test opens the dialog as a running task, works its buttons by object name, and then looks
// at what the task handed back.
class TestKanbanColorPalette : public QObject {
    Q_OBJECT

    QWidget *_window = nullptr;

    // Starts the task and returns its dialog while it is still open. The callback writes through
    // both pointers when the dialog closes, so the variables behind them must outlive the task.
    KanbanColorPalette *_open(std::optional<QString> *chosen, bool *done, const QString &initial)
    {
        TaskStarter::start(this, showKanbanColorPalette(_window, initial, QStringLiteral("Paleta de cores")),
                           [chosen, done](std::optional<QString> value) {
                               *chosen = value;
                               *done = true;
                           });
        // Relies on the task having made the dialog under the window before start() returned. The
        // window is new for each test, so no earlier dialog can be found.
        auto *dialog = _window->findChild<KanbanColorPalette *>();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        _window = new QWidget;
        _window->resize(600, 500);
        _window->show();
    }

    // Takes a dialog still open under the window with it, for example when a check failed halfway.
    void cleanup() { delete _window; }

    void anInvalidTextStaysUntilASwatchIsTapped()
    {
        std::optional<QString> chosen;
        bool done = false;
        KanbanColorPalette *dialog = _open(&chosen, &done, QStringLiteral("verde"));
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("verde")); // shown unchanged
        dialog->findChild<QPushButton *>("kanban-palette-save")->click();
        // Saving an invalid text must neither close the dialog nor complete the task.
        QVERIFY(!done);
        QVERIFY(dialog->errorText().contains(QStringLiteral("Indique uma cor válida.")));

        auto *swatch = dialog->findChild<QToolButton *>("kanban-palette-#008000");
        QVERIFY(swatch);
        swatch->click();
        QVERIFY(!done); // a tap only fills the field
        QCOMPARE(dialog->field()->text(), QStringLiteral("#008000"));
        dialog->findChild<QPushButton *>("kanban-palette-save")->click();
        // Waits on the event loop, since the task's callback need not have run when click()
        // returns.
        QTRY_VERIFY(done);
        QCOMPARE(chosen.value_or(QString()), QStringLiteral("#008000"));
    }

    void typedLowerCaseComesBackUpperCase()
    {
        std::optional<QString> chosen;
        bool done = false;
        KanbanColorPalette *dialog = _open(&chosen, &done, QStringLiteral("#000000"));
        dialog->field()->setText(QStringLiteral("#a1b2c3"));
        dialog->findChild<QPushButton *>("kanban-palette-save")->click();
        QTRY_VERIFY(done);
        QCOMPARE(chosen.value_or(QString()), QStringLiteral("#A1B2C3"));
    }

    void cancelGivesNothing()
    {
        // Filled beforehand, so that an empty value at the end proves that the cancel wrote it.
        std::optional<QString> chosen = QStringLiteral("x");
        bool done = false;
        KanbanColorPalette *dialog = _open(&chosen, &done, QStringLiteral("#000000"));
        dialog->findChild<QPushButton *>("kanban-palette-cancel")->click();
        QTRY_VERIFY(done);
        QVERIFY(!chosen);
    }
};

QTEST_MAIN(TestKanbanColorPalette)
#include "tst_kanban_color_palette.moc"
