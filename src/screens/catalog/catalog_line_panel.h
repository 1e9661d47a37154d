#pragma once

#include "models/row.h"
#include "screens/catalog/catalog_line_list.h"
#include "widgets/dialogs.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;

class CatalogLineController;

// The wiring every line-editing panel of the article editor shares between
// its list frame and its controller.
namespace CatalogLinePanel {

// The search, the page sizes and the page buttons go to the controller.
void bind(CatalogLineList *list, CatalogLineController *controller);
// The state of the list without its cells.
CatalogLineList::View view(const CatalogLineController &controller);
// A red line under a field, hidden until it has a message.
QLabel *errorLabel();
// The same line under a field the form checks, keeping its place while it
// has no message: a message that comes or goes never moves what is below.
QLabel *fieldMessage(const QString &name = {});

// Opens a line editor and completes with its result() once "Gravar" closed
// it, or nothing.
template<typename Editor> QCoro::Task<std::optional<Row>> editorResult(Editor *editor)
{
    QPointer<Editor> dialog = editor;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int code = co_await openDialog(dialog);
    std::optional<Row> result;
    if (dialog) {
        if (code == QDialog::Accepted)
            result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}

} // namespace CatalogLinePanel
