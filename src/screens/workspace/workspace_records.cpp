#include "screens/workspace/workspace_records.h"

#include <algorithm>

WorkspaceRecords::WorkspaceRecords(QObject *parent) : QObject(parent)
{ }

std::optional<Row> WorkspaceRecords::row(Kind kind) const
{
    const auto &record = at(kind);
    return record ? std::optional<Row>(record->row) : std::nullopt;
}

bool WorkspaceRecords::isNew(Kind kind) const
{
    const auto &record = at(kind);
    return record && record->isNew;
}

QString WorkspaceRecords::title(Kind kind) const
{
    const auto &record = at(kind);
    return record ? record->title : QString();
}

bool WorkspaceRecords::anyOpen() const
{
    return std::any_of(_slots.begin(), _slots.end(), [](const auto &record) { return record.has_value(); });
}

void WorkspaceRecords::open(Kind kind, Row row, bool isNew, QString title)
{
    _slots[_index(kind)] = OpenRecord{std::move(row), isNew, std::move(title)};
    Q_EMIT changed();
}

void WorkspaceRecords::close(Kind kind)
{
    _slots[_index(kind)].reset();
    Q_EMIT changed();
}

void WorkspaceRecords::closeAll()
{
    clear();
    Q_EMIT changed();
}

void WorkspaceRecords::clear()
{
    for (auto &record : _slots)
        record.reset();
}

void WorkspaceRecords::setDeletingDocument(std::optional<QString> document)
{
    _deletingDocument = std::move(document);
    Q_EMIT changed();
}
