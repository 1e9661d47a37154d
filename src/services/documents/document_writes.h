#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_service.h"

#include <QString>
#include <optional>

// The writes on a document: each one's request fields and, built from the
// same values, what the data read again must hold of it; and how each
// shows in what the editor reads again after it, recognised from what it
// sent: never from a count of rows or from any difference, which another
// user's change would also make.
namespace DocumentWrites {

// A line's identity in the document's lines.
QString lineKey(const Row &line);

// --- what each write sends ---------------------------------------------------

// "Document.Create" (blank fields left out) or "Document.Update" (every
// field): the save body. A creation holds the header fields and the lines it
// sent; an update the header fields, the emptied ones included.
DocumentWrite save(const Row &record, const RowList &lines, bool isNew);
// A document action's body. The close holds the header as sent, blanks
// included, and its state; the cancellation its reason and state; the
// payment its own inputs. The commands tell by their own rules below.
DocumentWrite action(DocumentAction action, const QString &number, const Row &record,
                     const std::optional<QString> &reason = std::nullopt);
// A line write: the document, for an update the line's id, the line's
// values with decimal points. An update, which sends no blank field, leaves
// such a field as `stored` (the line as the line query last gave it) holds it.
DocumentWrite line(const QString &number, const Row &line, bool create, const std::optional<Row> &stored = {});
DocumentWrite seal(const QString &number, const QString &seal);
DocumentWrite file(const QString &number, const DocumentAttachment &file);
// The bills: the document and every header value.
DocumentWrite duplicates(const QString &number, const Row &record);

// --- how each shows in the data read again --------------------------------

// In the lines as the line query gives them.
WriteOutcomes::Expected lineCreated(const DocumentWrite &write);
WriteOutcomes::Expected lineUpdated(const QString &id, const DocumentWrite &write);
WriteOutcomes::Expected lineDeleted(const Row &line);
// In the payments, seals and files read again.
WriteOutcomes::Expected paymentSaved(const DocumentWrite &write);
WriteOutcomes::Expected sealSaved(const DocumentWrite &write);
WriteOutcomes::Expected fileSaved(const DocumentWrite &write);
// The bills replaced as a whole: as many as asked, none of the earlier
// ones, adding up to the value asked for, due the days apart asked for
// from the start date, each protested the days asked for after it falls due.
WriteOutcomes::Expected duplicatesMade(const DocumentWrite &write, int quantity);
// Lines copied from another document: this read cannot tell them from
// lines someone else added; no new line shows they were not copied.
WriteOutcomes::Expected linesCopied();
// Every line removed: shown when none of the lines before is left.
WriteOutcomes::Expected linesDeleted();
// A discount over the header and the lines (the header first): the
// document as it was shows it not applied; any other change cannot tell.
WriteOutcomes::Expected discountApplied();

// A save, close or cancellation against the record as the last read left
// it (`shown`) and the header stored now, as the server gives it.
WriteOutcomes::Reread headerSaved(const DocumentWrite &write, const Row &shown, const std::optional<Row> &stored);

} // namespace DocumentWrites
