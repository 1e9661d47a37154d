#pragma once

#include "screens/workspace/workspace_records.h"

#include <QWidget>

class BvValueList;
class QLabel;
class QPushButton;
class QToolButton;
class WorkspaceCatalog;
class WorkspaceController;

// The catalog's filter card items under the search field: the category
// choice ("Todas" and the loaded categories) with its refresh button, and
// "NOVO".
class CatalogFilterCard : public QWidget {
    Q_OBJECT
public:
    CatalogFilterCard(WorkspaceController &workspace, WorkspaceCatalog &catalog, QWidget *parent = nullptr);
    BvValueList *categories() const { return _categories; }

private:
    void _refresh();

    WorkspaceController &_workspace;
    WorkspaceCatalog &_catalog;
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
