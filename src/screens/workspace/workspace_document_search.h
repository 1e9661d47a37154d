#pragma once

#include <QCoroTask>
#include <QObject>

class WorkspaceController;

// The document search module's flows over the workspace's list: a search
// with its criteria frozen, and further server pages loaded in order only
// when the results grid asks for them.
class WorkspaceDocumentSearch : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceDocumentSearch(WorkspaceController &workspace, QObject *parent = nullptr);

    // Freezes the criteria (a number searches everywhere; dates in order,
    // written back to the fields) and loads the first page. Invalid dates
    // show their message and send nothing.
    QCoro::Task<> search();
    // Loads further pages until `count` rows are held (0: all of the total).
    // False when a page failed, added nothing, or the search changed.
    QCoro::Task<bool> requireRows(int count);

private:
    WorkspaceController &_workspace;
};
