#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the body of the workspace shows while a module is current. The first
// three sit in the list pane, under the filter panel; the others are bodies
// of their own that fill the whole body.
enum class WorkspaceBody {
    list, // the module's generic list
    dashboard, // the home key figures and charts
    entityList, // the entity list with its own filter and sort
    currentAccount, // the current-account grid (loaded by the workspace)
    documentSearch, // the document search grid (loaded by the workspace)
    debtReceipts, // the views below read their own data
    fiscal,
    repair,
};

// A page a module opens above the workspace in place of a body; the current
// module stays.
enum class WorkspacePage { none, pointOfSale, documentTypes, userSettings, supplierDocuments };

// How the workspace reads a module's list.
enum class WorkspaceRequest {
    query, // BrevantService::query with the search text
    execute, // BrevantService::execute with the panel's query and fields
    entitySearch, // the client's entity search with its session list
    byView, // the module's own body reads its data; a load asks it to reload
};

// The filter panel above the list; it decides what a load sends.
enum class WorkspacePanel {
    none,
    search, // the shared search field
    entitySearch, // the search field and a "Pesquisar" button
    documents,
    catalog,
    categories,
    currentAccount,
    documentSearch,
};

// The rules that turn a row into cell texts, beyond the first text of the
// column's keys.
enum class WorkspaceCellRules { plain, catalog, categories, currentAccount, documentSearch };

// What a tapped row opens: the details dialog, or a record of the body.
enum class WorkspaceRecord { details, document, readOnly, entity, catalog, category };

// One module of the workspace: its number is its place in the table. Every
// part of the workspace reads what a module does from its row, never from
// its number. A new module is a new row (with its columns and drawer place);
// a new kind of body is a WorkspaceBody value whose page WorkspaceScreen
// builds (_showPaneBody in the list pane, _makeOwnBody otherwise); a new page
// above the workspace is a WorkspacePage value opened in
// WorkspaceScreen::_openPage.
struct WorkspaceModule {
    QString title; // Portuguese, shown translated
    QString action; // the back-end action of its list or of its own screen
    QString icon; // an icon name under ":/assets/icons/"
    WorkspaceBody body = WorkspaceBody::list;
    WorkspacePage page = WorkspacePage::none;
    WorkspaceRequest request = WorkspaceRequest::query;
    WorkspacePanel panel = WorkspacePanel::search;
    WorkspaceCellRules cellRules = WorkspaceCellRules::plain;
    WorkspaceRecord record = WorkspaceRecord::details;
    // Loads with an empty search text (a list of everything, or the home
    // figures).
    bool loadsWithoutSearch = false;
    // Loads as soon as it is chosen; otherwise its results wait for the
    // panel's search.
    bool loadsOnEntry = true;
    // Accepts "%" as a search text.
    bool acceptsWildcard = false;
    // Shows every load failure; otherwise a server that does not offer the
    // module gives an empty list.
    bool showsEveryError = false;
    // The list sorts by a tapped header.
    bool sortable = false;
    bool showsAssistant = true;
    bool showsSignOut = true;
    // The action that reads a tapped row again for its read-only card.
    QString readAction;
    // Which screen of a body that several modules share (the repair view's
    // dashboard, repair list and service order).
    int bodyView = 0;

    bool bodyInListPane() const
    {
        return body == WorkspaceBody::list || body == WorkspaceBody::dashboard || body == WorkspaceBody::entityList;
    }
    bool opensPage() const { return page != WorkspacePage::none; }
};

// A drawer section: a title (Portuguese, shown translated) and its modules.
struct WorkspaceMenuSection {
    QString title;
    QList<int> modules;
};

// A button of the header's shortcut strip; one with a module selects it.
struct WorkspaceShortcut {
    QString title; // Portuguese, shown translated
    QString icon;
    std::optional<int> module;
};

// One column of a module list.
struct WorkspaceColumn {
    QString title; // Portuguese, shown translated; also the column's identity
    QStringList keys; // reply fields that may hold the value, in order
    std::optional<int> width;
    int flex = 1; // a column without a width is flex x 180 wide
    bool numeric = false;

    int pixelWidth() const { return width.value_or(flex * 180); }
};

// The fixed tables of the workspace.
namespace WorkspaceModules {

// The numbers of the modules that other code names.
enum Index {
    home = 0,
    pos = 1,
    documents = 2,
    deliveries = 3,
    entities = 4,
    catalog = 5,
    categories = 6,
    currentAccount = 7,
    debtReceipts = 8,
    documentSearch = 9,
    typesAndSeries = 10,
    user = 11,
    fiscal = 12,
    supplierDocuments = 13,
    repairHome = 14,
    repairs = 15,
    serviceOrder = 16,
};

const QList<WorkspaceModule> &modules();
const WorkspaceModule &module(int index);
const QList<WorkspaceMenuSection> &menuSections();
const QList<WorkspaceShortcut> &shortcuts();
// The columns of a module's list; modules without their own get the last set.
const QList<WorkspaceColumn> &columns(int index);
// The module whose action is "Fiscal.Query".
int fiscalModuleIndex();
// The first module that opens the page, or -1.
int moduleOpening(WorkspacePage page);

} // namespace WorkspaceModules
