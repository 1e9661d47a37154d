#pragma once

#include "screens/workspace/workspace_cells.h"
#include "screens/workspace/workspace_editors.h"
#include "screens/workspace/workspace_filters.h"
#include "services/workspace/workspace_modules.h"
#include "screens/workspace/workspace_records.h"
#include "models/brevant_session.h"
#include "models/row.h"
#include "services/workspace/workspace_service.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class BrevantService;
class QTimer;

// The data side of the back-office workspace: the current module and the
// loads that fill its list, the search text with its debounce, and what the
// body shows. What a module does comes from its row in the module table.
// Its parts: the panels' filters, the open records, the cell texts and the
// editors' callbacks. No widgets: the shell binds to it and refreshes on
// changed().
class WorkspaceController : public QObject {
    Q_OBJECT
public:
    // What the list pane shows below the filter panel: an error card, a
    // centred message, or the module's body (list, dashboard, entity list).
    struct PaneContent {
        enum Kind { error, message, body };
        Kind kind = body;
        QString text; // user text of an error or a message
    };

    WorkspaceController(std::shared_ptr<BrevantService> service, BrevantSession session, bool supplierDocuments = false,
                        QObject *parent = nullptr);
    ~WorkspaceController() override;

    const std::shared_ptr<BrevantService> &service() const { return _service; }
    // The workspace's own reads, over the same client.
    const WorkspaceService &workspaceService() const { return _workspaceService; }
    const BrevantSession &session() const { return _session; }
    bool supplierDocuments() const { return _supplierDocuments; }

    WorkspaceFilters &filters() { return *_filters; }
    const WorkspaceFilters &filters() const { return *_filters; }
    WorkspaceRecords &records() { return *_records; }
    const WorkspaceRecords &records() const { return *_records; }
    WorkspaceCells &cells() { return *_cells; }
    const WorkspaceCells &cells() const { return *_cells; }
    WorkspaceEditors &editors() { return _editors; }

    // The current module and its list.
    int moduleIndex() const { return _moduleIndex; }
    const WorkspaceModule &module() const { return WorkspaceModules::module(_moduleIndex); }
    const QList<WorkspaceColumn> &columns() const { return WorkspaceModules::columns(_moduleIndex); }
    int loadGeneration() const { return int(_loadGeneration.latest()); }
    bool loading() const { return _loading; }
    // A user text, shown as it is.
    const std::optional<QString> &error() const { return _error; }
    const RowList &rows() const { return _rows; }
    int total() const { return _total; }
    int page() const { return _page; }
    bool canLoadMore() const { return _paged && _rows.size() < _total; }
    // Whether the current list has pages beyond those shown.
    bool paged() const { return _paged; }
    bool entityListIncomplete() const { return _entityListIncomplete; }
    PaneContent paneContent() const;

    // The shared search field.
    const QString &searchText() const { return _searchText; }
    bool searchPending() const;
    // At most 150 characters are kept. With `delayedReload` the list reloads
    // after the debounce (at once for a short entity search).
    void setSearchText(QString text, bool delayedReload = true);
    void clearSearch();
    void cancelPendingSearch();
    void setSearchDelay(std::chrono::milliseconds delay);

    // Closes a read-only card and starts a document search with these
    // criteria; the caller then loads.
    void beginDocumentSearch(Row fields);
    // Request fields of the current module; the document search may throw
    // FormatException for dates that do not read.
    Row moduleFields() const;

    // Advanced on every module change, so that an article read still running
    // is dropped.
    int catalogOpenRequest() const { return int(_catalogOpenRequest.latest()); }
    int nextCatalogOpenRequest();

    // Shows a user text in place of the module's body, until the next load.
    void showError(QString text);
    // Forgets the results after a filter changed: a load still running is
    // dropped, a pending debounced one cancelled.
    void resetList();

    // Loads the current module's list. Never throws: failures end in error().
    QCoro::Task<> load(bool more = false, bool refreshEntities = false);
    void selectModule(int index);
    void logout();
    // Opens a row in the read-only card, read again from the server when the
    // module has a read action.
    QCoro::Task<> openReadOnly(Row row);

Q_SIGNALS:
    void changed();
    // Modules whose own bodies load themselves (debt receipts, e-invoices,
    // repair).
    void viewReloadRequested(int module);
    void sessionEnded();
    // Modules that open a page of their own; the current module stays.
    void pageRequested(int module);
    // The supplier-document copy hands other modules back to the main one.
    void forwardModule(int module);
    void closed();
    void notice(const QString &text);

private:
    void _delayedLoad();
    void _startLoad();
    void _clearList(std::optional<QString> error = std::nullopt);
    void _applyFailure(std::exception_ptr failure, const WorkspaceModule &module, int requestedPage);

    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    WorkspaceService _workspaceService;
    bool _supplierDocuments = false;
    QTimer *_searchTimer = nullptr;
    WorkspaceFilters *_filters;
    WorkspaceRecords *_records;
    WorkspaceCells *_cells;
    WorkspaceEditors _editors;

    int _moduleIndex = 0;
    LatestRequest _loadGeneration;
    bool _loading = true;
    std::optional<QString> _error;
    RowList _rows;
    int _total = 0;
    bool _paged = true; // further pages may be asked for
    int _page = 0;
    QString _searchText;
    LatestRequest _catalogOpenRequest;
    // Advanced by every read-only open, module change and sign-out: only the
    // latest open, in the module it started in, shows its card.
    LatestRequest _readOnlyRequest;
    bool _entityListIncomplete = false;
};
