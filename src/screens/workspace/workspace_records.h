#pragma once

#include "services/workspace/workspace_modules.h"
#include "models/row.h"

#include <QObject>
#include <QString>
#include <map>
#include <optional>

// A record open in the workspace's body: its row, whether it is new, and
// the title of a read-only card.
struct OpenRecord {
    Row row;
    bool isNew = false;
    QString title;
};

// The records open in the body, at most one per kind (document, read-only card,
// entity, article, category); while one is open the body shows it instead
// of the list. Also the document whose deletion is running.
class WorkspaceRecords : public QObject {
    Q_OBJECT
public:
    using Kind = WorkspaceRecord;

    explicit WorkspaceRecords(QObject *parent = nullptr);

    // The open record of a kind, or none.
    const OpenRecord *at(Kind kind) const;
    // The open record's row, or none.
    std::optional<Row> row(Kind kind) const;
    bool isNew(Kind kind) const;
    QString title(Kind kind) const;
    bool anyOpen() const;

    void open(Kind kind, Row row, bool isNew = false, QString title = {});
    void close(Kind kind);
    void closeAll();
    // Closes every record without telling anyone; for a caller that reports
    // its own change.
    void clear();

    const std::optional<QString> &deletingDocument() const { return _deletingDocument; }
    void setDeletingDocument(std::optional<QString> document);

Q_SIGNALS:
    void changed();

private:
    std::map<Kind, OpenRecord> _open;
    std::optional<QString> _deletingDocument;
};
