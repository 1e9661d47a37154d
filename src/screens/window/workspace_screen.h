#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QWidget>
#include <functional>
#include <memory>

class BrevantService;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QBoxLayout;
class WorkspaceCatalog;
class WorkspaceDocuments;
class WorkspaceSupplierImport;
class DocumentEditorView;
class ReadOnlyBvForm;
class PullToRefresh;
class ElidedLabel;
class WorkspaceController;
class WorkspaceCurrentAccount;
class WorkspaceDocumentSearch;
class WorkspaceDashboard;
class WorkspaceTable;
struct WorkspaceModule;
struct WorkspaceShortcut;

// The back-office main screen: rail, drawer, header and the body of the
// current module, over a WorkspaceController that holds the data side. The
// supplier-document copy runs the same screen with its own client.
class EntityEditorView;
class EntityListController;
class EntityListView;
class FinanceDocumentPrinter;

class WorkspaceScreen : public QWidget {
    Q_OBJECT
public:
    using SelectorFactory = std::function<QWidget *()>;
    using ForwardModule = std::function<void(int)>;

    WorkspaceScreen(std::shared_ptr<BrevantService> service, BrevantSession session, SelectorFactory companySelector,
                    bool supplierDocuments = false, ForwardModule forward = {}, QWidget *parent = nullptr);
    ~WorkspaceScreen() override;

    WorkspaceController *controller() const { return _controller; }
    EntityListController *entityList() const { return _entityList; }
    // The customer and supplier editor while one is open.
    EntityEditorView *entityEditor() const { return _entityEditor; }
    WorkspaceCatalog *catalog() const { return _catalog; }
    // The article or category editor while one is open.
    QWidget *recordEditor() const { return _recordEditor; }
    WorkspaceDocuments *documents() const { return _documents; }
    // The document editor while a document is open.
    DocumentEditorView *documentEditor() const { return _documentEditor; }
    WorkspaceSupplierImport *supplierImport() const { return _supplierImport; }
    bool drawerOpen() const;
    // The one document print of the workspace, for the finance lists.
    FinanceDocumentPrinter *financePrinter() const { return _financePrinter; }
    WorkspaceCurrentAccount *currentAccount() const { return _currentAccount; }
    WorkspaceDocumentSearch *documentSearch() const { return _documentSearch; }
    PullToRefresh *pullToRefresh() const { return _pull; }

    // Chooses a module as the drawer, the shortcuts and the buttons do.
    void select(int index, bool fromDrawer = false);
    void openDrawer();
    void closeDrawer();
    void logout(bool fromDrawer = false);

Q_SIGNALS:
    // The main workspace asks the company screen to close (sign-out, or the
    // session ended).
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _build();
    QWidget *_buildRail();
    QWidget *_buildHeader();
    QWidget *_buildBody();
    void _buildDrawer();
    void _retranslate();
    void _refresh();
    void _refreshHeader();
    void _refreshBody();
    void _showPaneBody(const WorkspaceModule &module);
    QWidget *_makeOwnBody(const WorkspaceModule &module);
    QWidget *_makeFiscalView();
    QWidget *_makeRepairView(const WorkspaceModule &module);
    QWidget *_makeDebtReceiptView();
    void _arrange();
    int _dashboardWidth() const;
    void _closePage();
    void _openPage(int module);
    void _pushUnavailable(const QString &title);
    void _openShortcut(const WorkspaceShortcut &shortcut);
    void _details(const Row &row);
    void _openEntity(const Row &record, bool isNew);
    bool _showEntityEditor(const WorkspaceModule &module);
    bool _showRecordEditor(const WorkspaceModule &module);
    bool _showDocumentEditor(const WorkspaceModule &module);
    bool _showReadOnlyCard(const WorkspaceModule &module);
    void _setDocumentRowAction(const WorkspaceModule &module);
    void _onSessionEnded();
    void _reload();

    WorkspaceController *_controller;
    SelectorFactory _selectorFactory;
    ForwardModule _forward;
    bool _supplierDocuments;
    // A page over it (the point of sale, a copy, a form) hid it: what was
    // done there may have changed the home figures.
    bool _covered = false;

    // Header.
    ElidedLabel *_title = nullptr;
    ElidedLabel *_drawerName = nullptr;
    QPushButton *_pos = nullptr;
    QPushButton *_ai = nullptr;
    QList<QPushButton *> _shortcuts;
    QWidget *_companyBlock = nullptr;
    QLabel *_companyLabel = nullptr;
    ElidedLabel *_userLabel = nullptr;
    QToolButton *_refreshButton = nullptr;
    QPushButton *_signOut = nullptr;
    // Rail and drawer.
    QToolButton *_railMenu = nullptr;
    QToolButton *_railSignOut = nullptr;
    QWidget *_backdrop = nullptr;
    QWidget *_drawer = nullptr;
    QBoxLayout *_drawerList = nullptr;
    QScrollArea *_drawerScroll = nullptr;
    // The drawer's module entries, by module number.
    QButtonGroup *_drawerEntries = nullptr;
    // Body: the list pane, or the current module's own body.
    QStackedWidget *_body = nullptr;
    // Pulling the body down from its top runs the module load.
    PullToRefresh *_pull = nullptr;
    QWidget *_listPage = nullptr;
    QWidget *_listPane = nullptr;
    QWidget *_paneInner = nullptr;
    QWidget *_filterPanel = nullptr;
    QLabel *_searchLabel = nullptr;
    QLineEdit *_search = nullptr;
    ElidedLabel *_searchHint = nullptr;
    QPushButton *_searchButton = nullptr;
    QProgressBar *_progress = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_errorCard = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retryLoad = nullptr;
    QLabel *_message = nullptr;
    WorkspaceTable *_table = nullptr;
    QScrollArea *_tableScroll = nullptr;
    QScrollArea *_dashboardScroll = nullptr;
    EntityListController *_entityList = nullptr;
    EntityListView *_entityListView = nullptr;
    EntityEditorView *_entityEditor = nullptr;
    WorkspaceDashboard *_dashboard = nullptr;
    QWidget *_ownBody = nullptr;
    FinanceDocumentPrinter *_financePrinter = nullptr;
    WorkspaceCurrentAccount *_currentAccount = nullptr;
    WorkspaceDocumentSearch *_documentSearch = nullptr;
    int _shownModule = -1;
    // The catalog and categories modules: their cards and the open editor.
    WorkspaceCatalog *_catalog = nullptr;
    QWidget *_catalogCard = nullptr;
    QWidget *_categoryCard = nullptr;
    QWidget *_recordEditor = nullptr;
    ReadOnlyBvForm *_readOnlyCard = nullptr;
    Row _readOnlyRow;
    int _recordEditorOpen = -1;
    // The documents module: its state, card and open editor, with the
    // identity of the document the editor was built for.
    WorkspaceDocuments *_documents = nullptr;
    QWidget *_documentCard = nullptr;
    WorkspaceSupplierImport *_supplierImport = nullptr;
    DocumentEditorView *_documentEditor = nullptr;
    QString _documentEditorKey;
};
