/*
 * Keeps the open records in a map by kind, so opening a kind again replaces its record. Changes
 * are stored first and then announced through `changed`, except in `clear`, which stays silent.
 */
#include "screens/workspace/workspace_records.h"

WorkspaceRecords::WorkspaceRecords(QObject *parent) : QObject(parent)
{ }

// The pointer leads into the map: it ends with `close`, `closeAll` or `clear` for that kind, and a
// second `open` overwrites the record behind it.
const OpenRecord *WorkspaceRecords::at(Kind kind) const
{
    const auto found = _open.find(kind);
    return found == _open.end() ? nullptr : &found->second;
}

std::optional<Row> WorkspaceRecords::row(Kind kind) const
{
    const OpenRecord *record = at(kind);
    return record ? std::optional<Row>(record->row) : std::nullopt;
}

bool WorkspaceRecords::isNew(Kind kind) const
{
    const OpenRecord *record = at(kind);
    return record && record->isNew;
}

QString WorkspaceRecords::title(Kind kind) const
{
    const OpenRecord *record = at(kind);
    return record ? record->title : QString();
}

bool WorkspaceRecords::anyOpen() const
{
    return !_open.empty();
}

void WorkspaceRecords::open(Kind kind, Row row, bool isNew, QString title)
{
    _open.insert_or_assign(kind, OpenRecord{std::move(row), isNew, std::move(title)});
    Q_EMIT changed();
}

void WorkspaceRecords::close(Kind kind)
{
    // Closing a kind that is not open removes nothing, yet still signals.
    _open.erase(kind);
    Q_EMIT changed();
}

void WorkspaceRecords::closeAll()
{
    clear();
    Q_EMIT changed();
}

void WorkspaceRecords::clear()
{
    _open.clear();
}

void WorkspaceRecords::setDeletingDocument(std::optional<QString> document)
{
    _deletingDocument = std::move(document);
    Q_EMIT changed();
}
