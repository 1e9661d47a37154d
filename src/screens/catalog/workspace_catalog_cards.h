#pragma once

#include "screens/workspace/workspace_records.h"

#include <QWidget>

class BvValueList;
class QLabel;
class QPushButton;
class QToolButton;
class WorkspaceCatalog;
class WorkspaceController;
class WorkspaceSearchField;

// The catalog's filter card, one wrapping row: the workspace search field
// "Pesquisar catálogo", the category choice ("Todas" and the loaded
// categories) with its refresh button, "Pesquisar" and "NOVO".
class CatalogFilterCard : public QWidget {
    Q_OBJECT
public:
    CatalogFilterCard(WorkspaceController &workspace, WorkspaceCatalog &catalog, QWidget *parent = nullptr);
    BvValueList *categories() const { return _categories; }
    WorkspaceSearchField *searchField() const { return _searchField; }

private:
    void _refresh();

    WorkspaceController &_workspace;
    WorkspaceCatalog &_catalog;
    WorkspaceSearchField *_searchField;
    BvValueList *_categories;
    QWidget *_spinner;
    QToolButton *_reload;
    QPushButton *_search;
    QPushButton *_new;
};

// The categories' header card: what the list shows, and "NOVO".
class CategoryFilterCard : public QWidget {
    Q_OBJECT
public:
    CategoryFilterCard(WorkspaceCatalog &catalog, QWidget *parent = nullptr);

private:
    QLabel *_text;
};

// The editor of the open article or category, over the workspace's calls.
QWidget *makeCatalogRecordEditor(WorkspaceRecord kind, const OpenRecord &record, WorkspaceController &workspace,
                                 WorkspaceCatalog &catalog);
