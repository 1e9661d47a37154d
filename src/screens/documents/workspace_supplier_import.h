#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class WorkspaceCatalog;
class WorkspaceController;
class WorkspaceDocuments;

// "Importar PDF/XML" of the supplier-document workspace: checks that the
// server offers the import, shows the import dialog and, when it created a
// document, reloads the list and opens that document. One at a time.
class WorkspaceSupplierImport : public QObject {
    Q_OBJECT
public:
    // A line without article: the new article's reference, or none.
    using NewArticle = std::function<QCoro::Task<std::optional<QString>>(QJsonObject)>;
    // Shows the import dialog; gives the created document's row, or none.
    using DialogOpener = std::function<QCoro::Task<std::optional<Row>>(NewArticle)>;
    // Shows the article editor for a new article with this description.
    using ArticleEditor = std::function<QCoro::Task<std::optional<QString>>(QString)>;

    WorkspaceSupplierImport(WorkspaceController &workspace, WorkspaceDocuments &documents, QObject *parent = nullptr);

    void setDialogOpener(DialogOpener opener) { _opener = std::move(opener); }
    void setArticleEditor(ArticleEditor editor) { _articleEditor = std::move(editor); }

    bool importing() const { return _importing; }
    // While the article editor of an import line is open.
    bool articleOpen() const { return _articleOpen; }

    QCoro::Task<> importSupplier();
    // The dialog's new-article action.
    QCoro::Task<std::optional<QString>> newArticle(QJsonObject line);

    // The article editor for a new article whose description is given, in a
    // window-filling dialog over `parent`: the saved article's reference, or
    // none when it was left without saving.
    static QCoro::Task<std::optional<QString>> editArticle(QWidget *parent, WorkspaceCatalog &catalog,
                                                           QString description);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _run();

    WorkspaceController &_workspace;
    WorkspaceDocuments &_documents;
    DialogOpener _opener;
    ArticleEditor _articleEditor;
    bool _importing = false;
    bool _articleOpen = false;
};
