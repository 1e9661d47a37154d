#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class WorkspaceController;

// The back-end calls the workspace hands its record editors and views: they
// never reach the client themselves. Failures reach the caller, which shows
// them. Saves that change the list reload it when the workspace is still
// there.
class WorkspaceEditors {
public:
    explicit WorkspaceEditors(WorkspaceController &workspace);

    QCoro::Task<RowList> queryCallback(QString action, QString filter);
    QCoro::Task<RowList> executeCallback(QString action, QString query, Row fields);
    // After the entity editor's save: closes the record, says so and reloads
    // the list.
    QCoro::Task<> entitySaved(bool isNew);

private:
    QCoro::Task<RowList> _execute(QString action, QString query, Row fields, bool includeEmptyFields = false);
    QCoro::Task<RowList> _query(QString action, QString search);

    WorkspaceController &_workspace;
};
