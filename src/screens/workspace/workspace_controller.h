#pragma once

#include "screens/workspace/workspace_modules.h"
#include "services/brevant_session.h"
#include "services/row.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

class BrevantService;
class QTimer;

// A code and its description; value lists show the description and keep the
// code.
struct LookupValue {
    QString code;
    QString description;

    bool operator==(const LookupValue &other) const = default;
};

// The data side of the back-office workspace: the current module, its list
// and the loads that fill it, the search text with its debounce, the filter
// inputs of the module panels, the open records and the back-end callbacks
// the record editors use. No widgets: the shell binds to it and refreshes on
// changed().
class WorkspaceController : public QObject {
    Q_OBJECT
public:
    enum class EntityFilter { all, open, debt, overdue };

    // Inputs of the documents panel.
    struct DocumentFilters {
        QString entityCode;
        QString entityName = QStringLiteral("<Todos>");
        QString view = QStringLiteral("<Todos>");
        QString type = QStringLiteral("<Todos>");
    };
    // Inputs of the current-account panel; dates are "yyyy-MM-dd".
    struct AccountFilters {
        QString entityCode;
        QString startDate;
        QString endDate;
        QString currency = QStringLiteral("EUR");
        QString address = QStringLiteral("%");
        bool addressesLoading = false;
    };
    // Inputs of the debt-receipt panel.
    struct DebtFilters {
        QString startDate = QStringLiteral("1900-01-01");
        QString endDate;
        QString currency = QStringLiteral("EUR");
        QString view = QStringLiteral("Documentos");
        QString address = QStringLiteral("%");
    };
    // Inputs of the document search panel; the number is the search text.
    struct DocumentSearchFilters {
        QString startDate;
        QString endDate;
        QString currency = QStringLiteral("EUR");
        QString entity = QStringLiteral("%");
        QString documentType = QStringLiteral("%");
    };

    WorkspaceController(std::shared_ptr<BrevantService> service, BrevantSession session, bool supplierDocuments = false,
                        QObject *parent = nullptr);
    ~WorkspaceController() override;

    const std::shared_ptr<BrevantService> &service() const { return _service; }
    const BrevantSession &session() const { return _session; }
    bool supplierDocuments() const { return _supplierDocuments; }

    // The current list.
    int moduleIndex() const { return _moduleIndex; }
    const QList<WorkspaceColumn> &columns() const { return WorkspaceModules::columns(_moduleIndex); }
    int loadGeneration() const { return _loadGeneration; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const RowList &rows() const { return _rows; }
    int total() const { return _total; }
    int page() const { return _page; }
    bool canLoadMore() const { return _rows.size() < _total; }
    // The rows in display order (the catalog's sort column applied).
    RowList displayRows() const;

    // The shared search field.
    const QString &searchText() const { return _searchText; }
    bool searchPending() const;
    // At most 150 characters are kept. With `delayedReload` the list reloads
    // after the debounce (at once for a short entity search).
    void setSearchText(QString text, bool delayedReload = true);
    void clearSearch();
    void cancelPendingSearch();
    void setSearchDelay(std::chrono::milliseconds delay);
    const QString &categoryFilter() const { return _categoryFilter; }
    void setCategoryFilter(QString filter);

    // Filter inputs of the module panels.
    const DocumentFilters &documentFilters() const { return _documentFilters; }
    void setDocumentFilters(DocumentFilters filters);
    const AccountFilters &accountFilters() const { return _accountFilters; }
    void setAccountFilters(AccountFilters filters);
    const DebtFilters &debtFilters() const { return _debtFilters; }
    void setDebtFilters(DebtFilters filters);
    const DocumentSearchFilters &documentSearchFilters() const { return _documentSearchFilters; }
    void setDocumentSearchFilters(DocumentSearchFilters filters);
    const QList<LookupValue> &documentTypes() const { return _documentTypes; }
    void setDocumentTypes(QList<LookupValue> types);
    const QList<LookupValue> &catalogCategories() const { return _catalogCategories; }
    void setCatalogCategories(QList<LookupValue> categories);

    // Document search: the criteria of the last search made in module 9.
    bool documentSearchRun() const { return _documentSearchRun; }
    int documentSearchId() const { return _documentSearchId; }
    const std::optional<Row> &documentSearchFields() const { return _documentSearchFields; }
    // Closes a read-only record, marks the search run, advances its id and
    // freezes the criteria; the caller then loads.
    void beginDocumentSearch(Row fields);

    int catalogOpenRequest() const { return _catalogOpenRequest; }
    int nextCatalogOpenRequest();
    const std::optional<Row> &accountSearchFields() const { return _accountSearchFields; }
    bool entityListIncomplete() const { return _entityListIncomplete; }
    const std::optional<QString> &deletingDocument() const { return _deletingDocument; }
    void setDeletingDocument(std::optional<QString> document);

    // Open records; while one is open the body shows it instead of the list.
    const std::optional<Row> &entityRecord() const { return _entityRecord; }
    bool entityIsNew() const { return _entityIsNew; }
    void setEntityRecord(std::optional<Row> record, bool isNew = false);
    const std::optional<Row> &catalogRecord() const { return _catalogRecord; }
    bool catalogIsNew() const { return _catalogIsNew; }
    void setCatalogRecord(std::optional<Row> record, bool isNew = false);
    const std::optional<Row> &documentRecord() const { return _documentRecord; }
    bool documentIsNew() const { return _documentIsNew; }
    void setDocumentRecord(std::optional<Row> record, bool isNew = false);
    const std::optional<Row> &categoryRecord() const { return _categoryRecord; }
    bool categoryIsNew() const { return _categoryIsNew; }
    void setCategoryRecord(std::optional<Row> record, bool isNew = false);
    const std::optional<Row> &readOnlyRecord() const { return _readOnlyRecord; }
    const QString &readOnlyTitle() const { return _readOnlyTitle; }
    bool hasOpenRecord() const;
    void closeRecord();

    // Entity list filter and sort, and the catalog sort.
    EntityFilter entityFilter() const { return _entityFilter; }
    void setEntityFilter(EntityFilter filter);
    int entityOpenRequest() const { return _entityOpenRequest; }
    const std::optional<QString> &entitySortKey() const { return _entitySortKey; }
    bool entitySortAscending() const { return _entitySortAscending; }
    void setEntitySort(QString key);
    const std::optional<QString> &catalogSortColumn() const { return _catalogSortColumn; }
    bool catalogSortAscending() const { return _catalogSortAscending; }
    void setCatalogSort(QString columnTitle);

    // Loads the current module's list. Never throws: failures end in error().
    QCoro::Task<> load(bool more = false, bool refreshEntities = false);
    void selectModule(int index);
    void logout();

    // Request fields of the current module; module 9 may throw
    // FormatException for dates that do not read.
    Row moduleFields() const;
    static QString documentTypeCode(const QString &text);
    static bool documentRowMatchesType(const Row &row, const QString &filter);
    QString documentTypeDescription(const Row &row) const;
    static QList<LookupValue> lookupRows(const RowList &rows, const QStringList &codeKeys,
                                         const QStringList &descriptionKeys);
    static QList<LookupValue> lookupWithCurrent(const QList<LookupValue> &values, const QString &current);
    // The first value among the keys that is not blank, trimmed.
    static QString firstText(const Row &row, const QStringList &keys);
    QString tableValue(const Row &row, const WorkspaceColumn &column) const;

    // The details dialog of a row: its title and (label, value) entries.
    QString detailsTitle(const Row &row) const;
    QList<std::pair<QString, QString>> detailsFields(const Row &row) const;

    // Callbacks of the record editors; their failures reach the caller.
    QCoro::Task<RowList> queryCallback(QString action, QString filter);
    QCoro::Task<RowList> executeCallback(QString action, QString query, Row fields);
    QCoro::Task<RowList> documentExecuteCallback(QString action, QString query, Row fields);
    QCoro::Task<RowList> articleLookup(QString action, QString filter);
    QCoro::Task<RowList> categoryLookup(QString action, QString filter);
    // Saves the open document and gives the saved header.
    QCoro::Task<Row> saveDocument(Row fields);
    QCoro::Task<> saveEntity(Row fields);

    // The e-invoice view's print query and the first print row of a row's
    // document.
    QCoro::Task<RowList> queryFiscalPrint(QString action, QString document);
    QCoro::Task<Row> fiscalPreviewRow(Row row);

    // Opens a delivery row in the read-only card, read again from the server.
    QCoro::Task<> openReadOnly(Row row);

Q_SIGNALS:
    void changed();
    // Modules whose views load themselves (8, e-invoices, repair).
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
    void _applyFailure(std::exception_ptr failure, int module, int requestedPage);
    void _closeRecords();
    QString _documentSearchQuery() const;

    std::shared_ptr<BrevantService> _service;
    BrevantSession _session;
    bool _supplierDocuments = false;
    QTimer *_searchTimer = nullptr;

    int _moduleIndex = 0;
    int _loadGeneration = 0;
    bool _loading = true;
    std::optional<QString> _error;
    RowList _rows;
    int _total = 0;
    int _page = 0;
    QString _searchText;
    QString _categoryFilter;

    DocumentFilters _documentFilters;
    AccountFilters _accountFilters;
    DebtFilters _debtFilters;
    DocumentSearchFilters _documentSearchFilters;
    QList<LookupValue> _documentTypes;
    QList<LookupValue> _catalogCategories;

    bool _documentSearchRun = false;
    int _documentSearchId = 0;
    std::optional<Row> _documentSearchFields;
    int _catalogOpenRequest = 0;
    std::optional<Row> _accountSearchFields;
    bool _entityListIncomplete = false;
    std::optional<QString> _deletingDocument;

    std::optional<Row> _entityRecord;
    bool _entityIsNew = false;
    std::optional<Row> _catalogRecord;
    bool _catalogIsNew = false;
    std::optional<Row> _documentRecord;
    bool _documentIsNew = false;
    std::optional<Row> _categoryRecord;
    bool _categoryIsNew = false;
    std::optional<Row> _readOnlyRecord;
    QString _readOnlyTitle;

    EntityFilter _entityFilter = EntityFilter::all;
    int _entityOpenRequest = 0;
    std::optional<QString> _entitySortKey;
    bool _entitySortAscending = true;
    std::optional<QString> _catalogSortColumn;
    bool _catalogSortAscending = true;
};
