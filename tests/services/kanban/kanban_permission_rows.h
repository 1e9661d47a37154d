#pragma once

#include "models/row.h"
#include "services/kanban/kanban_permissions_service.h"

#include <QStringList>

// Permission rows as the back end sends them, for user "rui" on card "c-7".
namespace KanbanPermissionRows {

// Every permission off but the given columns, then `extra`.
inline Row permissionRow(const QStringList &on = {}, const Row &extra = {})
{
    Row row;
    for (const KanbanPermission &permission : KanbanPermission::all())
        row.insert(permission.column, on.contains(permission.column) ? "1" : "0");
    for (const auto &[key, value] : extra)
        row.insert(key, value);
    return row;
}

// What a confirmed write adds to the row: the confirmation, the card, the
// user and the echoes.
inline Row confirmation(const Row &echoes, const QString &user = "rui")
{
    Row extra{{"Confirmado", "1"}, {"IDRequest", "c-7"}, {"User", user}};
    for (const auto &[key, value] : echoes)
        extra.insert(key, value);
    return extra;
}

} // namespace KanbanPermissionRows
