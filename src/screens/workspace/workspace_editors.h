#pragma once

#include <QCoroTask>

class WorkspaceController;

// What the workspace does when one of its record editors has saved: the
// editors reach the back end through their areas' services.
class WorkspaceEditors {
public:
    explicit WorkspaceEditors(WorkspaceController &workspace);

    // After the entity editor's save: closes the record, says so and reloads
    // the list.
    QCoro::Task<> entitySaved(bool isNew);

private:
    WorkspaceController &_workspace;
};
