#pragma once

#include <QWidget>

class BusyIndicator;
class BvValueList;
class WorkspaceDocuments;
class QPushButton;
class QToolButton;
class WorkspaceController;
class WorkspaceSearchField;
class WorkspaceSupplierImport;

// The documents module's filter card, one wrapping row: the workspace
// search field "Pesquisar", the customer list with its refresh, search and
// clear buttons, the document-type list with its refresh, the supplier
// import where it applies, and "NOVO".
class WorkspaceDocumentCard : public QWidget {
    Q_OBJECT
public:
    WorkspaceDocumentCard(WorkspaceController &workspace, WorkspaceDocuments &documents, QWidget *parent = nullptr);
    WorkspaceSearchField *searchField() const { return _searchField; }
    BvValueList *customers() const { return _customers; }
    BvValueList *types() const { return _types; }
    QPushButton *newButton() const { return _new; }
    // "Importar PDF/XML", shown in the supplier-document workspace only.
    QPushButton *importButton() const { return _import; }
    void setSupplierImport(WorkspaceSupplierImport *import);

private:
    void _refresh();

    WorkspaceController &_workspace;
    WorkspaceDocuments &_documents;
    WorkspaceSearchField *_searchField = nullptr;
    BvValueList *_customers;
    QToolButton *_reloadCustomers;
    BusyIndicator *_customersLoading;
    QToolButton *_pick;
    QToolButton *_clear;
    BvValueList *_types;
    QToolButton *_reloadTypes;
    BusyIndicator *_typesLoading;
    BusyIndicator *_importing;
    QPushButton *_import;
    QPushButton *_new;
    WorkspaceSupplierImport *_supplierImport = nullptr;
};
