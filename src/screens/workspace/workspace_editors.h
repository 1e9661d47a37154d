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
    QCoro::Task<RowList> articleLookup(QString action, QString filter);
    QCoro::Task<RowList> categoryLookup(QString action, QString filter);
    // `isNew` is the editor's: one that found its record after a lost reply
    // updates it instead of creating it again.
    QCoro::Task<> saveEntity(Row fields, bool isNew);

    // The e-invoice view's print query and the first print row of a row's
    // document.
    QCoro::Task<RowList> queryFiscalPrint(QString action, QString document);
    QCoro::Task<Row> fiscalPreviewRow(Row row);

private:
    QCoro::Task<RowList> _execute(QString action, QString query, Row fields, bool includeEmptyFields = false);
    QCoro::Task<RowList> _query(QString action, QString search);

    WorkspaceController &_workspace;
};
