#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QString>
#include <functional>

// Deleting one document of the documents module. Only the back end decides
// whether it is allowed; the client sends the change stamp of the version the
// user saw and counts the deletion as done only when the reply confirms it.

// The first of Documento, Numero, Codigo that is not blank, trimmed; "" when none.
QString brevantDocumentId(const Row &row);

// The change stamp sent with a deletion: the row's Data_Alteracao, else the
// date and time of its Data to the second ("yyyy-MM-dd hh:mm:ss"); "" when neither.
QString documentDeleteStamp(const Row &row);

// (action, query, fields) → reply rows.
using DocumentDeleteExecute = std::function<QCoro::Task<RowList>(QString, QString, Row)>;

// Sends "Document.Delete" for the row. Throws BrevantException with the
// message "DOCUMENT_DELETE_INVALID" (nothing sent) for an id that is not a
// whole number without a leading zero, and "DOCUMENT_DELETE_NOT_CONFIRMED"
// (an unconfirmed write: it may have gone through) when no reply row
// confirms the id; a failed request passes through.
QCoro::Task<> deleteBrevantDocument(Row row, DocumentDeleteExecute execute);

// (action, key) → reply rows: a read.
using DocumentDeleteRead = std::function<QCoro::Task<RowList>(QString, QString)>;

// After a deletion of unknown outcome, reads the document ("Document.Read")
// again: gone, the deletion counts as done; still there, it did not happen.
QCoro::Task<WriteOutcomes::Reread> rereadDeletedDocument(Row row, DocumentDeleteRead read);
