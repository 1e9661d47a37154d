/*
 * Runs a supplier import from start to finish: it asks the server whether the import is offered,
 * shows the dialog it was given, then reloads the workspace and opens the document the dialog
 * created. The dialog receives a callback that leads back to newArticle(), so a line can get its
 * article while the import is still running. Two flags, announced through changed(), tell the
 * screen which of these stages is open. An owner can go while a coroutine waits, so guarded
 * pointers are checked before its members are used again.
 */
#include "screens/documents/workspace_supplier_import.h"

#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_documents.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_text.h"

#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_form_dialog.h"
#include "screens/catalog/workspace_catalog.h"
#include "support/guarded_operation.h"
#include "widgets/dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {

// The answer for a callback that outlives its import: a task like the real one, giving no
// reference.
QCoro::Task<std::optional<QString>> _noArticle()
{
    co_return std::nullopt;
}

// A section saved: the list reloads, then the editor closes with the
// reference.
QCoro::Task<> _closeWithReference(QPointer<WorkspaceCatalog> catalog, Row saved, QPointer<QDialog> editor,
                                  std::shared_ptr<std::optional<QString>> reference)
{
    if (catalog)
        co_await catalog->articleSaved();
    // Looked at again after the reload: an editor closed meanwhile is left alone, and the
    // reference stays none.
    if (editor && editor->isVisible()) {
        *reference = saved.value(u"Referencia");
        // editArticle reads the reference once the dialog has closed, so it must be stored before
        // accept().
        editor->accept();
    }
}

} // namespace

WorkspaceSupplierImport::WorkspaceSupplierImport(WorkspaceController &workspace, WorkspaceDocuments &documents,
                                                 QObject *parent)
    : QObject(parent), _workspace(workspace), _documents(documents)
{ }

QCoro::Task<> WorkspaceSupplierImport::importSupplier()
{
    // A second call while one runs ends at once, without a message.
    if (_importing)
        co_return;
    QPointer<WorkspaceSupplierImport> self = this;
    _importing = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await _run();
    } catch (const BrevantException &error) {
        failure = error.rawMessage();
    } catch (...) {
        // A part that went meanwhile is no failure to show.
        if (!isOwnerGone(std::current_exception()))
            failure = SupplierImportText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // A user who left the supplier documents during the import gets no message about it.
    if (failure && _workspace.supplierDocuments())
        _workspace.showError(*failure);
    // Reached after success and failure alike, as the handlers above let nothing through; left
    // set, it would block the next import.
    _importing = false;
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceSupplierImport::_run()
{
    QPointer<WorkspaceSupplierImport> self = this;
    const std::shared_ptr<BrevantService> service = _workspace.service();
    BrevantExecuteOptions options;
    options.fields.insert(QStringLiteral("Operation"), QStringLiteral("Available"));
    options.readOnly = true;
    const RowList rows =
        co_await whileAlive(this, service->execute(_workspace.session(), SupplierImport::action, std::move(options)));
    // The module can change during the request; the dialog must not open over another one.
    if (!_workspace.supplierDocuments())
        co_return;
    // One row with "1" is enough; no rows, or only other values, mean not available.
    bool available = false;
    for (const Row &row : rows)
        available = available || row.value(u"Disponivel") == u"1";
    if (!available)
        throw BrevantException(
            QStringLiteral("A importação de fornecedor não está disponível nesta instalação. Atualize o servidor."),
            BrevantException::serviceError);
    if (!_opener)
        co_return;
    // The dialog holds this callback and may outlast the import, hence the guarded pointer instead
    // of `this`.
    NewArticle newArticle = [self](QJsonObject line) -> QCoro::Task<std::optional<QString>> {
        return self ? self->newArticle(std::move(line)) : _noArticle();
    };
    const std::optional<Row> created = co_await whileAlive(this, _opener(std::move(newArticle)));
    if (!created || !_workspace.supplierDocuments())
        co_return;
    // The list is reloaded before the new document opens over it.
    co_await whileAlive(this, _workspace.load());
    co_await _documents.openDocument(*created);
}

QCoro::Task<std::optional<QString>> WorkspaceSupplierImport::newArticle(QJsonObject line)
{
    if (!_articleEditor)
        co_return std::nullopt;
    QPointer<WorkspaceSupplierImport> self = this;
    _articleOpen = true;
    Q_EMIT changed();
    const QString description = SupplierImport::text(line, {QStringLiteral("descricao")});
    std::optional<QString> reference;
    try {
        // The flag has to fall on failure too, so the exception is caught, the flag cleared and
        // the exception passed on.
        reference = co_await _articleEditor(description);
    } catch (...) {
        if (self) {
            _articleOpen = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (self) {
        _articleOpen = false;
        Q_EMIT changed();
    }
    // The reference is a local, so the dialog still gets it when this object is gone.
    co_return reference;
}

QCoro::Task<std::optional<QString>> WorkspaceSupplierImport::editArticle(QWidget *parent, WorkspaceCatalog &catalog,
                                                                         QString description)
{
    const QPointer<WorkspaceCatalog> hooks(&catalog);
    QPointer<QDialog> editor = new QDialog(parent);
    editor->setObjectName(QStringLiteral("import-article-editor"));
    if (parent)
        editor->resize(parent->window()->size());
    // Shared between this coroutine and the save callback, so either may end first.
    auto reference = std::make_shared<std::optional<QString>>();
    CatalogFormController::Callbacks callbacks{
        [hooks, editor, reference](Row saved) -> QCoro::Task<> {
            return _closeWithReference(hooks, std::move(saved), editor, reference);
        },
        [editor] {
            if (editor)
                editor->reject();
        },
    };
    auto *form = new CatalogFormDialog(new CatalogFormController(Row{{QStringLiteral("Descricao"), description}}, true,
                                                                 QString(), catalog.articleService(),
                                                                 std::move(callbacks)));
    auto *layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    co_await openDialog(editor);
    // The parent may have deleted the editor along with itself during the wait.
    if (editor)
        editor->deleteLater();
    co_return *reference;
}
