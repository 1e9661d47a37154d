#pragma once

#include "models/row.h"
#include "services/catalog/catalog_service.h"
#include "services/catalog/category_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class WorkspaceController;

// What the workspace does for its catalog and categories modules: the
// catalog's preparation and its category choices, opening a new or an
// existing article or category (read again from the server first), the
// services its editors use, and what follows their saves (the list
// reloads). Failures of an open become the module's error; an article open
// answered after a newer open, a new article or a module change is dropped.
class WorkspaceCatalog : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceCatalog(WorkspaceController &workspace, QObject *parent = nullptr);

    // Loads the categories when none are loaded, drops a category filter
    // that is not among them, then reloads the list.
    QCoro::Task<> prepareCatalog();
    // The company's active categories, for the filter and the labels. A
    // failure leaves none, without a message.
    QCoro::Task<> loadCatalogCategories();
    bool loadingCategories() const { return _loadingCategories; }
    // Chooses a category in the filter ("" for all) and reloads the list.
    void chooseCategory(const QString &code);

    // Over the workspace's client and session.
    CatalogService articleService() const;
    CategoryService categoryService() const;

    void newCatalog();
    QCoro::Task<> openCatalog(Row row);
    // An article section saved: the list reloads.
    QCoro::Task<> articleSaved();
    // The country of the signed-in company, for a new article.
    QString defaultCountry() const;

    void newCategory();
    QCoro::Task<> openCategory(Row row, bool isNew);
    // A category saved: its editor closes and the list reloads.
    QCoro::Task<> categorySaved();

    // Advanced by every editor opened, so the screen knows to build a fresh
    // one.
    int openCount() const { return _openCount; }

Q_SIGNALS:
    void changed();

private:
    WorkspaceController &_workspace;
    bool _loadingCategories = false;
    int _openCount = 0;
};
