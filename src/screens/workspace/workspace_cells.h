#pragma once

#include "services/workspace/workspace_modules.h"
#include "models/row.h"
#include "services/values/lookup_values.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class WorkspaceController;


// How the workspace's rows read: the text of each cell by the module's cell
// rules, the rows in display order (the sort of a sortable list), the
// details dialog of a row, and code-and-description lists for value lists.
class WorkspaceCells : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceCells(const WorkspaceController &workspace, QObject *parent = nullptr);

    // The text of a cell of the current module's list.
    QString tableValue(const Row &row, const WorkspaceColumn &column) const;
    // The current rows in display order: a sortable list by its sort column.
    RowList displayRows() const;

    // The sort of a sortable list, by column title; the sorted column again
    // flips the direction, another one sorts ascending.
    const std::optional<QString> &sortColumn() const { return _sortColumn; }
    bool sortAscending() const { return _sortAscending; }
    void setSort(QString columnTitle);

    // The details dialog of a row: its title and (label, value) entries.
    static QString detailsTitle(const Row &row);
    static QList<std::pair<QString, QString>> detailsFields(const Row &row);

    // Code-and-description values of reply rows: the first non-blank text of
    // the code keys and of the description keys; rows without a code are
    // left out.
    static QList<LookupEntry> lookupRows(const RowList &rows, const QStringList &codeKeys,
                                         const QStringList &descriptionKeys);
    // The values de-duplicated by code, with the current code added when
    // missing.
    static QList<LookupEntry> lookupWithCurrent(const QList<LookupEntry> &values, const QString &current);

Q_SIGNALS:
    void changed();

private:
    QString _categoryLabel(const Row &row) const;

    const WorkspaceController &_workspace;
    std::optional<QString> _sortColumn;
    bool _sortAscending = true;
};
