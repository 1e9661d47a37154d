/*
 * Asks the user for a path with a QFileDialog, for opening and for saving. Both public methods
 * start the same coroutine, with only the mode and the presets different. It is suspended while
 * the dialog is open, then gives the first selected path, or nullopt when the dialog was rejected
 * or destroyed meanwhile.
 */
#include "widgets/widget_file_chooser.h"

#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace {

// Where a file is saved unless the user goes elsewhere: the documents folder,
// else home (never the program's working folder).
QString _saveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QCoro::Task<std::optional<QString>> _choose(QFileDialog::AcceptMode mode, QString suggestedName, QStringList filters,
                                            QString title)
{
    // The active window owns the dialog and may be destroyed during the wait, taking the dialog
    // with it. The QPointer then turns null, which the check after the wait relies on.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (title.isEmpty())
        title = FervText::tr(mode == QFileDialog::AcceptOpen ? QStringLiteral("Escolher ficheiro")
                                                             : QStringLiteral("Guardar ficheiro"));
    dialog->setWindowTitle(title);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    // Set before the name is selected, so that a bare suggested name lands in this folder.
    if (mode == QFileDialog::AcceptSave)
        dialog->setDirectory(_saveFolder());
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    const int code = co_await openDialog(dialog);
    std::optional<QString> chosen;
    if (dialog) {
        const QStringList files = dialog->selectedFiles();
        if (code == QDialog::Accepted && !files.isEmpty())
            chosen = files.first();
        // Not deleted at once: the coroutine may be resumed from within one of the dialog's own
        // signals.
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace

QCoro::Task<std::optional<QString>> WidgetFileChooser::openFile(QStringList filters)
{
    return _choose(QFileDialog::AcceptOpen, QString(), std::move(filters), QString());
}

QCoro::Task<std::optional<QString>> WidgetFileChooser::saveFile(QString suggestedName, QStringList filters,
                                                                QString title)
{
    return _choose(QFileDialog::AcceptSave, std::move(suggestedName), std::move(filters), std::move(title));
}
