#pragma once

#include "pos/models/classic_ticket_panel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class ClassicWorkspace;

// The close of an entry-only terminal: the entry is committed, its lines
// reviewed, and the next table chosen. A part of ClassicWorkspace, which
// owns it; it leaves the workspace alone once it went.
class ClassicEntryFinish {
public:
    explicit ClassicEntryFinish(ClassicWorkspace &workspace) : _workspace(workspace) { }

    // Nothing while busy, without lines or without a table.
    QCoro::Task<> finish();

    // The failure of a commit the server did not confirm (Portuguese source).
    static QString entryNotCommittedText();

private:
    // A guarded operation of the workspace.
    QCoro::Task<> _commitAndReview();
    QCoro::Task<QList<ClassicTicketLine>> _commit();

    ClassicWorkspace &_workspace;
};
