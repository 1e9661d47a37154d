#pragma once

#include "screens/workspace/workspace_cells.h"
#include "services/workspace/workspace_modules.h"
#include "models/row.h"
#include "support/latest_request.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The inputs of the workspace's filter panels and what they make a load
// send: the fields and query of each panel, the document search criteria,
// the current-account search kept for printing, and the rows a reply keeps.
// Every rule here goes by the module's panel, never by its number.
class WorkspaceFilters : public QObject {
    Q_OBJECT
public:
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
    // Inputs of the document search panel; the number is the search text.
    struct DocumentSearchFilters {
        QString startDate;
        QString endDate;
        QString currency = QStringLiteral("EUR");
        QString entity = QStringLiteral("%");
        QString documentType = QStringLiteral("%");
    };

    // The catalog shows at most this many rows, and asks for no more.
    static constexpr int catalogLimit = 20;

    explicit WorkspaceFilters(QObject *parent = nullptr);

    const QString &categoryFilter() const { return _categoryFilter; }
    void setCategoryFilter(QString filter) { _set(_categoryFilter, std::move(filter)); }
    const DocumentFilters &documentFilters() const { return _documentFilters; }
    void setDocumentFilters(DocumentFilters filters) { _set(_documentFilters, std::move(filters)); }
    const AccountFilters &accountFilters() const { return _accountFilters; }
    void setAccountFilters(AccountFilters filters) { _set(_accountFilters, std::move(filters)); }
    const DocumentSearchFilters &documentSearchFilters() const { return _documentSearchFilters; }
    void setDocumentSearchFilters(DocumentSearchFilters filters) { _set(_documentSearchFilters, std::move(filters)); }
    const QList<LookupEntry> &documentTypes() const { return _documentTypes; }
    void setDocumentTypes(QList<LookupEntry> types) { _set(_documentTypes, std::move(types)); }
    const QList<LookupEntry> &catalogCategories() const { return _catalogCategories; }
    void setCatalogCategories(QList<LookupEntry> categories) { _set(_catalogCategories, std::move(categories)); }

    // Document search: the criteria of the last search made in its module.
    bool documentSearchRun() const { return _documentSearchRun; }
    int documentSearchId() const { return int(_documentSearchId.latest()); }
    const std::optional<Row> &documentSearchFields() const { return _documentSearchFields; }
    // Marks the search run, advances its id and freezes the criteria.
    void beginDocumentSearch(Row fields);
    // The criteria the inputs show now (FormatException when a date does not
    // read); a new search sends these, never the frozen ones.
    Row documentSearchCriteria(const QString &searchText) const;

    // The fields of the last current-account load that gave rows.
    const std::optional<Row> &accountSearchFields() const { return _accountSearchFields; }

    // The module changes from `from` to `to` (quietly: the caller reports
    // the change and drops the loads still running).
    void moveModule(const WorkspaceModule &from, const WorkspaceModule &to);

    // What a load of the module needs and sends. `searchText` is the shared
    // search field.
    // The text that must not be empty (unless the module loads without one).
    QString requiredSearch(const WorkspaceModule &module, const QString &searchText) const;
    // Whether the panel's other inputs let a load go out.
    bool readyToLoad(const WorkspaceModule &module) const;
    // May throw FormatException (document search dates that do not read).
    Row fields(const WorkspaceModule &module, const QString &searchText) const;
    QString query(const WorkspaceModule &module, const QString &searchText) const;
    void loadStarts(const WorkspaceModule &module);
    // The rows of a reply that the list keeps; the current account's carry
    // their running balance (FormatException when an amount does not read).
    RowList keptRows(const WorkspaceModule &module, RowList reply) const;
    std::optional<int> rowLimit(const WorkspaceModule &module) const;
    // The total is the number of rows shown, whatever the reply announced.
    bool countsShownRows(const WorkspaceModule &module) const;
    void loadApplied(const WorkspaceModule &module, const RowList &rows, const Row &sentFields);

    static QString documentTypeCode(const QString &text);
    static bool documentRowMatchesType(const Row &row, const QString &filter);
    QString documentTypeDescription(const Row &row) const;

Q_SIGNALS:
    void changed();

private:
    QString _documentSearchQuery() const;
    template<typename T> void _set(T &input, T value)
    {
        input = std::move(value);
        Q_EMIT changed();
    }

    QString _categoryFilter;
    DocumentFilters _documentFilters;
    AccountFilters _accountFilters;
    DocumentSearchFilters _documentSearchFilters;
    QList<LookupEntry> _documentTypes;
    QList<LookupEntry> _catalogCategories;

    bool _documentSearchRun = false;
    LatestRequest _documentSearchId;
    std::optional<Row> _documentSearchFields;
    std::optional<Row> _accountSearchFields;
};
